/*
 * Checks how the input and output registries choose a plug-in, first with fakes and then with
 * built libraries. The input tests share a fixture whose registry owns the fake readers, while raw
 * pointers kept by the tests read their counters after Open has run. Writers, by contrast, stay
 * the property of whoever registers them. The last test loads plug-ins from a temporary folder, so
 * Open and Save run code inside shared libraries, and the recording must be released before its
 * library goes.
 */
#include "TestFolders.h"

#include "plugins/kernel/Kernel.h"

#include <gtest/gtest.h>

#include <fstream>
#include <stdexcept>

namespace Velt::PluginSystem {
namespace {

using Test::CTempFolder;

// A reader whose answers the test sets; it counts how often it is asked.
class CFakeReader : public CHolterManager {
public:
    // The destroyed counter is optional and not owned; when given, it must outlive the reader,
    // because the destructor writes to it.
    CFakeReader(std::string format, bool accepts, int* destroyed = nullptr)
        : m_Format(std::move(format)), m_bAccepts(accepts), m_pDestroyed(destroyed) {}
    ~CFakeReader() override {
        if (m_pDestroyed)
            ++*m_pDestroyed;
    }
    bool CanRead(const std::string&) override {
        ++m_iAsked;
        return m_bAccepts;
    }
    std::unique_ptr<CHolter> Open(const std::string&) override {
        ++m_iOpened;
        return nullptr;
    }
    const char* GetFileExtension() const override { return "fake"; }
    const char* GetFormatName() const override { return m_Format.c_str(); }

    std::string m_Format;
    bool m_bAccepts;
    int* m_pDestroyed;
    int m_iAsked = 0;
    int m_iOpened = 0;
};

class CFakeWriter : public CHolterOutPutInterface {
public:
    explicit CFakeWriter(std::string name) : CHolterOutPutInterface(std::move(name), "fake.out") {}
    // Records the path and ignores the recording, which is why the tests can pass a null one.
    void Save(CHolter*, std::string path) override { m_Paths.push_back(path); }
    std::list<std::string> m_Paths;
};

// Gives the message of the runtime_error that Open throws, or an empty string when Open succeeds.
// Another kind of exception passes through and fails the test.
std::string OpenError(CInputPluginRegistry& registry, const std::string& path) {
    try {
        registry.Open(path);
    } catch (const std::runtime_error& error) {
        return error.what();
    }
    return {};
}

class InputRegistryTest : public ::testing::Test {
protected:
    // The returned pointer does not own the reader. It is valid only while the registry holds that
    // reader, so adding the same format again would leave it dangling.
    CFakeReader* Add(const std::string& format, bool accepts) {
        auto reader = std::make_unique<CFakeReader>(format, accepts);
        CFakeReader* kept = reader.get();
        m_Registry.Register(std::move(reader));
        return kept;
    }

    CTempFolder m_Folder;
    CInputPluginRegistry m_Registry;
};

TEST_F(InputRegistryTest, RefusesPathsNoReaderCanUse) {
    const std::string file = m_Folder.AddFile("record.ecg", "data");
    const std::string folder = m_Folder.Path().string();
    // With no reader registered, even an existing file ends as unsupported.
    EXPECT_EQ(OpenError(m_Registry, file), "Unsupported file: " + file);

    // This reader accepts any path, so the two errors below can come only from the checks on the
    // path itself.
    CFakeReader* reader = Add("Any", true);
    EXPECT_EQ(OpenError(m_Registry, folder), "Path '" + folder + "' is a directory.");
    EXPECT_EQ(OpenError(m_Registry, file + ".gone"), "File '" + file + ".gone' not found.");
    EXPECT_EQ(reader->m_iAsked, 0) << "path errors come before any reader is asked";
}

TEST_F(InputRegistryTest, TheFirstAcceptingReaderInByteOrderOpens) {
    const std::string file = m_Folder.AddFile("record.ecg", "data");
    // Registered as Alpha, lower, Upper but asked as Alpha, Upper, lower: 'U' is 0x55 and 'l' is
    // 0x6C. Registration order or a case-blind sort would let "lower" open the file.
    CFakeReader* refusing = Add("Alpha", false);
    CFakeReader* lower = Add("lower", true);
    CFakeReader* upper = Add("Upper", true);

    EXPECT_EQ(m_Registry.Open(file), nullptr) << "a null recording is passed on, not a reason to ask further";

    EXPECT_EQ(refusing->m_iAsked, 1);
    EXPECT_EQ(refusing->m_iOpened, 0);
    EXPECT_EQ(upper->m_iOpened, 1) << "an upper-case initial sorts before a lower-case one";
    EXPECT_EQ(lower->m_iAsked, 0);
    EXPECT_EQ(lower->m_iOpened, 0);
}

TEST_F(InputRegistryTest, ListsExtensionsAndNamesInOneOrderWithoutAccumulating) {
    Add("b", false);
    Add("A", false);
    // The stale entries and the second call both show that the lists are cleared before they are
    // filled.
    std::list<std::string> names{"stale"}, extensions{"stale"};
    for (int call = 0; call < 2; ++call) {
        m_Registry.GetFormatNames(names);
        m_Registry.GetExtensions(extensions);
    }
    EXPECT_EQ(names, (std::list<std::string>{"A", "b"}));
    // Two readers with one extension give two entries, so this list stays parallel to the names.
    EXPECT_EQ(extensions, (std::list<std::string>{"fake", "fake"}));
}

TEST_F(InputRegistryTest, ASecondReaderOfAFormatReplacesTheFirst) {
    int destroyed = 0;
    std::list<CHolterManager*> announced;
    m_Registry.Registered.connect([&](CHolterManager* reader) { announced.push_back(reader); });
    m_Registry.Register(std::make_unique<CFakeReader>("Same", false, &destroyed));
    // The second reader gets no counter: it lives until the fixture's registry is destroyed, after
    // this test's local variables are gone.
    auto second = std::make_unique<CFakeReader>("Same", true);
    CFakeReader* kept = second.get();
    m_Registry.Register(std::move(second));

    EXPECT_EQ(destroyed, 1) << "the registry owns its readers";
    EXPECT_EQ(m_Registry.GetReaderCount(), 1u);
    // A replacement is announced just like a first registration.
    EXPECT_EQ(announced.size(), 2u);
    EXPECT_EQ(announced.back(), kept);
}

TEST(OutputRegistryTest, SavesThroughTheWriterOfThatName) {
    COutputPluginRegistry registry;
    // These writers live on the stack, so the registry must keep plain pointers and never delete
    // them.
    CFakeWriter first("Packed"), second("Packed"), other("Xml");
    registry.Register(&first);
    registry.Register(&second);
    registry.Register(&other);
    // A null writer is ignored; the name list below has no entry for it.
    registry.Register(nullptr);

    std::list<std::string> names{"stale"};
    registry.GetNames(names);
    EXPECT_EQ(names, (std::list<std::string>{"Packed", "Xml"}));
    EXPECT_EQ(registry.Find("Packed"), &second);

    registry.Save(nullptr, "Packed", "/tmp/out.QZecg");
    EXPECT_EQ(second.m_Paths, std::list<std::string>{"/tmp/out.QZecg"});
    EXPECT_TRUE(first.m_Paths.empty());
    try {
        registry.Save(nullptr, "packed", "/tmp/out");
        ADD_FAILURE() << "a name is matched exactly";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "Output format packed is not supported");
    }
}

TEST(PluginDispatchTest, LoadedPluginsReadAndWriteThroughTheKernel) {
    CTempFolder plugins, data;
    plugins.AddPlugin("KernelTestReaderLower");
    plugins.AddPlugin("KernelTestReader");
    plugins.AddPlugin("KernelTestWriter");
    // Declared after the folders, so the kernel is destroyed before the folder its plug-ins were
    // loaded from.
    CKernel kernel;
    kernel.LoadPluginsFromFolder(plugins.Path().string(), ".so", false);

    const std::string ours = data.AddFile("record.tst", "VELTTEST\n");
    // Same extension as the file above, but its first line is not "VELTTEST", so CanRead turns it
    // down on content.
    const std::string foreign = data.AddFile("other.tst", "something else\n");
    std::unique_ptr<CHolter> holter = kernel.GetInputRegistry().Open(ours);
    ASSERT_TRUE(holter);
    EXPECT_EQ(holter->GetName(), "TestFormat") << "both readers accept; the upper-case format name sorts first";
    EXPECT_EQ(holter->GetFilePath(), ours);
    const auto& annotations = holter->GetAnnotationSet();
    ASSERT_EQ(annotations.TopLevelCount(), 2u);
    // The test recording adds its beats at 200 and then 100, so a set kept in insertion order
    // would start with 200.
    EXPECT_EQ((*annotations.BeginTop())->GetStart(), 100.0) << "annotations come back in time order";
    holter.reset(); // the recording's code lives in the plug-in: release it while the plug-in is loaded
    EXPECT_EQ(OpenError(kernel.GetInputRegistry(), foreign), "Unsupported file: " + foreign);

    const std::string out = data.Key("written.out");
    // The test writer does not use the recording, and its stream is closed when Save returns, so
    // the line can be read back at once.
    kernel.GetOutputRegistry().Save(nullptr, "Test Writer", out);
    std::ifstream in(out);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "written by Test Writer");
}

} // namespace
} // namespace Velt::PluginSystem
