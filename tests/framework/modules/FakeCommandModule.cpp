// A command module library for the framework tests: a menu item with a toolbar button, named after the library's
// file name. Executing it announces the library's name to every module (data identifier 200); its item is enabled
// unless the program publishes the shared object kFakeCommandDisabled as true. A copy of the library whose name ends
// in "Multi" holds an array of two such commands instead, and one whose name ends in "Modules" an array of two
// plain modules.

#include "tests/framework/modules/FakeCommandModule.h"

#include "framework/CommandModule.h"
#include "platform/os/SharedLibrary.h"

#include <QPainter>

#include <filesystem>

using namespace Velt::Framework;

namespace {

std::string LibraryStem() {
    const std::filesystem::path file =
        Velt::Platform::CSharedLibrary::PathOfAddress(reinterpret_cast<const void*>(&LibraryStem));
    return file.empty() ? "Unknown" : file.stem().string();
}

bool EndsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

class CFakeCommand : public CCommandModule {
public:
    explicit CFakeCommand(const std::string& suffix = "") : CCommandModule(("30_" + LibraryStem() + suffix).c_str()) {
        m_sMenuName = "Tools";
        m_iMenuPosition = -2;
        m_sMenuItemName = "Run " + LibraryStem() + suffix;
        m_sMenuItemSeparatorString = "Fake tools";
        m_uiToolbarButtonPosition = 0;
        QImage image(16, 16, QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            painter.setBrush(QColor(30, 120, 200));
            painter.setPen(Qt::NoPen);
            painter.drawEllipse(2, 2, 12, 12);
        }
        m_bmpToolbarButton.Attach(image);
    }
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
    void Execute() override { SendData(200, LibraryStem()); }
    void UpdateUI(CCmdUI* pCmdUI) override {
        bool disabled = false;
        if (CommMngr() && CommMngr()->HasProperty(Test::kFakeCommandDisabled.Name()))
            GetSharedObject(Test::kFakeCommandDisabled, disabled);
        pCmdUI->Enable(!disabled);
    }
};

class CFakeMultiCommand : public CMultiCommandModule {
public:
    CFakeMultiCommand() : m_First(" 1"), m_Second(" 2") {
        Add(&m_First);
        Add(nullptr); // arrays may hold gaps; every user skips them
        Add(&m_Second);
    }

private:
    CFakeCommand m_First;
    CFakeCommand m_Second;
};

class CFakePlainModule : public CModule {
public:
    explicit CFakePlainModule(const std::string& name) : CModule(name.c_str()) {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char*, unsigned, boost::any&) override {}
    void ProvideData(const char*, unsigned, boost::any&) override {}
};

class CFakeModules : public CDllMultiModule {
public:
    CFakeModules() : m_First("40_" + LibraryStem() + "A"), m_Second("40_" + LibraryStem() + "B") {
        Add(&m_Second);
        Add(&m_First);
    }

private:
    CFakePlainModule m_First;
    CFakePlainModule m_Second;
};

CObject* CreateMainObject() {
    const std::string stem = LibraryStem();
    if (EndsWith(stem, "Multi"))
        return new CFakeMultiCommand();
    if (EndsWith(stem, "Modules"))
        return new CFakeModules();
    return new CFakeCommand();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const CRuntimeClass* GetExportedClass() {
    static const CRuntimeClass runtimeClass{"CFakeCommand", &CreateMainObject};
    return &runtimeClass;
}
