// A reader plug-in for the kernel tests. It accepts files with its extension whose first line is "VELTTEST"; the
// format name, extension and plug-in name come from the build so that one source gives several readers.

#include "plugins/kernel/PluginExport.h"

#include <fstream>

namespace {

// A recording of the test format: no signal, and two beats in the file's order, the later one first.
class CTestRecording : public Velt::CHolter {
public:
    explicit CTestRecording(const std::string& path) : CHolter(TEST_READER_FORMAT, path) {
        for (double start : {200.0, 100.0})
            GetAnnotationSet().AddAnnotationOfType(Velt::AnnotationSpecification::AT_BEAT_NORMAL)->SetStart(start);
    }
    Velt::CHolterECGPtr GetChunck(unsigned start, unsigned count) override { return CreateChunk(start, count); }
};

class CTestReader : public Velt::CHolterManager {
public:
    bool CanRead(const std::string& path) override {
        const std::string extension = std::string(".") + TEST_READER_EXTENSION;
        if (path.size() < extension.size() || path.compare(path.size() - extension.size(), extension.size(), extension))
            return false;
        std::ifstream in(path);
        std::string line;
        return std::getline(in, line) && line == "VELTTEST";
    }
    std::unique_ptr<Velt::CHolter> Open(const std::string& path) override {
        return std::make_unique<CTestRecording>(path);
    }
    const char* GetFileExtension() const override { return TEST_READER_EXTENSION; }
    const char* GetFormatName() const override { return TEST_READER_FORMAT; }
};

constexpr const char* kBuiltForRevision = "1.4";

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    return Velt::PluginSystem::RegisterIfRevision(kernel.GetInputRegistry(), kBuiltForRevision,
                                                  std::make_unique<CTestReader>());
}
VELT_PLUGIN_EXPORT const char* GetPluginVersion() {
    return "$Revision: 1.2 $";
}
VELT_PLUGIN_EXPORT const char* GetPluginName() {
    return TEST_READER_PLUGIN_NAME;
}
VELT_PLUGIN_EXPORT const char* GetPluginInfo() {
    return "Reads the kernel tests' own files";
}
VELT_PLUGIN_EXPORT const char* GetPluginAuthor() {
    return "Velt tests";
}
