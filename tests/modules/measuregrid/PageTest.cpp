// The measures page as the program shows it: Quorvel opened on a generated recording with its beat list, measured
// with --runQT, loads MeasureGrid.so as a floating page, and the page's table lists the families with their measures.

#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "framework/GraphicModule.h"
#include "framework/SharedObjects.h"
#include "framework/Tab.h"
#include "model/AnnotationTypes.h"
#include "model/FamiliesGroup.h"
#include "model/FamilyMeasuresManager.h"
#include "model/Holter.h"
#include "model/editing/ChangedDataDetails.h"
#include "model/editing/HolterStatus.h"
#include "modules/measuregrid/MeasuresTable.h"
#include "platform/os/UserPrompt.h"
#include "platform/ui/ModalAnswerer.h"
#include "platform/ui/Snapshot.h"
#include "plugins/kernel/ui/FolderBrowser.h"
#include "tests/modules/beatbybeat/ReviewDialogSteps.h"

#include "tests/app/ShownProgram.h"
#include "tests/support/BeatList.h"
#include "tests/support/ProgramRun.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QTableWidget>

#include <gtest/gtest.h>

namespace {

namespace AS = Velt::AnnotationSpecification;

// Tells the page of an edit, as another module does, changes the recording's status, and keeps the edits the page
// sends (sender, families listed).
class CEditProbe : public Velt::Framework::CModule {
public:
    CEditProbe() : CModule("05_EditProbe") {}
    void OnRegister() override {}
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int id, boost::any& data) override {
        if (id != Velt::Framework::DataIds::kDataEdited)
            return;
        Velt::Editing::CChangedDataDetails* details = nullptr;
        Velt::Framework::CastData(data, details);
        edits.emplace_back(sender, details ? details->m_vFamilies.size() : 0);
    }
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void Tell(const std::string& page, Velt::Editing::CChangedDataDetails* edit) {
        SendData(Velt::Framework::DataIds::kDataEdited, edit, page);
    }
    Velt::Editing::CHolterStatus Status() {
        Velt::Editing::CHolterStatus status;
        AskData(Velt::Framework::DataIds::kDataStatus, &status, Velt::Framework::ModuleNames::kStatusModuleName);
        return status;
    }
    void SetStatus(Velt::Editing::CHolterStatus status) {
        SendData(Velt::Framework::DataIds::kDataStatus, &status, Velt::Framework::ModuleNames::kStatusModuleName);
    }
    std::vector<std::pair<std::string, std::size_t>> edits;
};

class MeasureGridPageTest : public Velt::TestSupport::CShownProgramTest {
protected:
    void SetUp() override {
        SetUpProgram("measuregrid-page");
        if (IsSkipped())
            return;
        if (!std::filesystem::exists(m_Bin / "MeasureGrid.so") || !std::filesystem::exists(m_Bin / "BeatByBeat.so"))
            GTEST_SKIP() << "the measures page or the beat measures are not built";
    }
    CEditProbe m_Probe;
};

} // namespace

TEST_F(MeasureGridPageTest, TheProgramShowsTheMeasuredFamilies) {
    Velt::TestSupport::SSyntheticHolterOptions options = DefaultRecording();
    options.durationSeconds = 120;
    options.mix = Velt::TestSupport::SEventMix::None();
    Velt::TestSupport::WriteBeatList(Velt::TestSupport::CSyntheticHolter(options), RecordingPath());
    ASSERT_NO_FATAL_FAILURE(Start(nullptr, {"--runQT"}, options));
    Velt::Framework::CGraphicModule* page = LoadedPage("Measures Table");
    ASSERT_NE(page, nullptr) << "the program did not load the measures page into a pane";
    m_pFrame->SetTabSelected("Measures Table");
    QWidget* widget = page->PageWidget();
    widget->resize(900, 400);
    // The table is filled when the page paints.
    const QImage picture = widget->grab().toImage();
    // Two tables side by side: the three fixed columns, and the rest that scrolls.
    const QList<QTableWidget*> tables = widget->findChildren<QTableWidget*>();
    ASSERT_EQ(tables.size(), 2);
    QTableWidget* fixed = tables[0]->columnCount() == 3 ? tables[0] : tables[1];
    QTableWidget* rest = fixed == tables[0] ? tables[1] : tables[0];
    ASSERT_EQ(fixed->columnCount(), 3);
    EXPECT_LE(fixed->geometry().right(), rest->geometry().left()) << "the fixed columns lie beside the others";
    ASSERT_GE(rest->columnCount(), 2);
    EXPECT_EQ(fixed->horizontalHeaderItem(0)->text().toStdString(), "#");
    EXPECT_EQ(fixed->horizontalHeaderItem(2)->text().toStdString(), "# Beats");
    EXPECT_EQ(rest->horizontalHeaderItem(0)->text().toStdString(), "RR");
    EXPECT_TRUE(rest->horizontalHeaderItem(1)->text().startsWith("QT ("));
    ASSERT_GE(fixed->rowCount(), 3);
    EXPECT_EQ(fixed->item(0, 0)->text().toStdString(), "1");
    EXPECT_GT(rest->item(0, 0)->text().toDouble(), 300.0);
    // Odd rows shaded; hints on the fixed cells (their text) and on the measure headings.
    EXPECT_EQ(rest->item(1, 1)->background().color(), QColor(220, 220, 220));
    EXPECT_EQ(rest->item(0, 1)->background().style(), Qt::NoBrush);
    EXPECT_EQ(fixed->item(1, 1)->toolTip(), fixed->item(1, 1)->text());
    EXPECT_EQ(rest->horizontalHeaderItem(1)->toolTip(), rest->horizontalHeaderItem(1)->text());
    EXPECT_TRUE(rest->item(1, 1)->toolTip().isEmpty());

    CEditProbe& probe = m_Probe;
    AddProbe(probe);
    // A click (released) on "# Beats" of the second row selects that row's RR: it and the fixed cells take the
    // selection colour with white text, and the review of the group's families opens on the second family, every
    // lead shown. Cancel sends nothing.
    const int families = fixed->rowCount();
    std::vector<std::string> information;
    std::vector<bool> locked;
    Velt::Platform::CScopedDialogAnswerer review([&](Velt::Platform::CDialog& shown) {
        auto* dialog = dynamic_cast<Velt::StripEditor::CDlgBeatEditing*>(&shown);
        ASSERT_NE(dialog, nullptr) << shown.GetWindowText();
        information.push_back(dialog->InformationLine().GetWindowText());
        locked.push_back(dialog->Adjustment().ReadOnly());
        if (information.size() == 2) {
            // The QT cell of the first row: the T offset of its lead moved, then OK.
            EXPECT_TRUE(Velt::Testing::MoveFirstMarker(*dialog, AS::AT_TOFF, 4));
            Velt::Platform::SaveSnapshot(shown, "MeasureGridFamilyReview");
            shown.ClickButton(Velt::Platform::IDOK);
            return;
        }
        shown.ClickButton(Velt::Platform::IDCANCEL);
    });
    const auto click = [](QTableWidget* table, int row, int column) {
        const QPoint at = table->visualItemRect(table->item(row, column)).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent event(type, at, table->viewport()->mapToGlobal(at), Qt::LeftButton,
                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(table->viewport(), &event);
        }
    };
    click(fixed, 1, 2);
    ASSERT_EQ(information.size(), 1u);
    EXPECT_EQ(information[0].rfind("Current Family 2 of " + std::to_string(families) + " ", 0), 0u) << information[0];
    EXPECT_FALSE(locked[0]);
    EXPECT_TRUE(probe.edits.empty());
    const QColor selected = rest->item(1, 0)->background().color();
    EXPECT_NE(selected, QColor(220, 220, 220));
    EXPECT_EQ(rest->item(1, 0)->foreground().color(), QColor(Qt::white));
    EXPECT_EQ(fixed->item(1, 0)->background().color(), selected);
    EXPECT_EQ(rest->item(1, 1)->background().color(), QColor(220, 220, 220)) << "other measures keep the shade";
    Velt::Platform::SaveSnapshot(widget->grab().toImage(), "MeasureGridSelectedCell");

    auto* manager = &m_App->Manager();
    auto* measures =
        manager->FindSharedObject(Velt::Framework::SharedObjects::kFamiliesMeasuresManager).value_or(nullptr);
    ASSERT_NE(measures, nullptr);

    // The QT cell of the first row: a T offset moved in the review and kept with OK goes to every module with the
    // family listed; the beat measures measure it again and the row shows the new value.
    const Velt::CSingleFamilyMeasures measuredBefore = (*measures)[0].Tables()[0];
    click(rest, 0, 1);
    ASSERT_EQ(information.size(), 2u);
    EXPECT_EQ(information[1].rfind("Current Family 1 of ", 0), 0u) << information[1];
    ASSERT_EQ(probe.edits.size(), 1u);
    EXPECT_EQ(probe.edits[0], (std::pair<std::string, std::size_t>("Measures Table", 1)));
    EXPECT_NE((*measures)[0].Tables()[0], measuredBefore);
    std::string qt;
    for (const auto& [lead, values] : (*measures)[0].Tables()[0])
        for (const auto& [id, value] : values)
            if (id.GetLabel() == "QT" &&
                rest->horizontalHeaderItem(1)->text().toStdString() == "QT (" + lead.GetLabel() + ")")
                qt = Velt::MeasureGrid::FormatMeasure(value);
    EXPECT_EQ(rest->item(0, 1)->text().toStdString(), qt);

    // A confirmed recording: the review opens locked.
    const Velt::Editing::CHolterStatus status = probe.Status();
    Velt::Editing::CHolterStatus confirmed = status;
    confirmed.m_eStatus = Velt::Editing::CONFIRMED;
    probe.SetStatus(confirmed);
    click(rest, 1, 0);
    ASSERT_EQ(locked.size(), 3u);
    EXPECT_TRUE(locked[2]);
    probe.SetStatus(status);
    probe.edits.clear();

    // An edit of one family, told to the page: its row is written again, and the selection stays (no refill).
    auto& firstFamily = (*measures)[0].Tables()[0];
    for (auto& [lead, values] : firstFamily)
        for (auto& [id, value] : values)
            if (id.GetLabel() == "RR")
                value = 1234.0;
    const auto& group = *m_App->CurrentRecording()->GetFamiliesGroups()[0];
    Velt::Editing::CChangedDataDetails edit;
    edit.m_vFamilies.push_back({{}, group.GetFamilies().begin()->first, group.GetName()});
    const std::string before = rest->item(2, 0)->text().toStdString();
    probe.Tell(page->Name(), &edit);
    widget->grab();
    EXPECT_EQ(rest->item(0, 0)->text().toStdString(), "1234");
    EXPECT_EQ(rest->item(2, 0)->text().toStdString(), before);
    EXPECT_EQ(rest->item(1, 0)->background().color(), selected);
    // An edit without a list of families refills the grid, which clears the selection.
    Velt::Editing::CChangedDataDetails wide;
    probe.Tell(page->Name(), &wide);
    widget->grab();
    EXPECT_EQ(rest->item(1, 0)->background().color(), QColor(220, 220, 220));
    Velt::Platform::SaveSnapshot(widget->grab().toImage(), "MeasureGridProgramPage");

    // The menu command exports into the folder the user picks; a second export asks before replacing the files.
    QAction* command = Item("Beat Measures", "Export Measures");
    ASSERT_NE(command, nullptr);
    m_pFrame->UpdateCommandUI();
    EXPECT_TRUE(command->isEnabled());
    const std::filesystem::path out = m_Folder / "csv";
    std::filesystem::create_directories(out);
    std::vector<std::string> startFolders;
    Velt::PluginSystem::CScopedFolderBrowserAnswerer folder([&](const Velt::PluginSystem::CFolderBrowser& browser) {
        startFolders.push_back(browser.GetInitialFolder());
        return std::optional<Velt::PluginSystem::CFolderChoice>(Velt::PluginSystem::CFolderChoice{out.string(), false});
    });
    std::vector<std::string> boxes;
    Velt::Platform::CScopedAnswerer answers([&](const std::string& text, const std::string&, unsigned) {
        boxes.push_back(text);
        return Velt::Platform::IDNO;
    });
    command->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Measures exported successfully"});
    const auto files = std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator());
    EXPECT_GE(files, 1);
    boxes.clear();
    command->trigger();
    EXPECT_EQ(boxes, std::vector<std::string>{"Some files will be overridden, do you want to proceed anyway?"});

    // The folder chosen is kept in MeasureGrid.txt, and the next export starts there, also in a new run.
    const std::string stored = Velt::TestSupport::ReadFileBytes(m_Folder / "cfg" / "MeasureGrid.txt");
    EXPECT_NE(stored.find("<LasUsedDir>" + out.string() + "</LasUsedDir>"), std::string::npos) << stored;
    ASSERT_EQ(startFolders.size(), 2u);
    EXPECT_EQ(startFolders[1].rfind(out.string(), 0), 0u) << startFolders[1];
    Velt::MeasureGrid::CTableViewOptions read;
    ASSERT_TRUE(read.Load((m_Folder / "cfg" / "MeasureGrid.txt").string()));
    EXPECT_EQ(read.LasUsedDir, out.string());
}
