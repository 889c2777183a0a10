// A writer plug-in for the kernel tests: writes one line naming itself to the destination.

#include "plugins/kernel/PluginExport.h"

#include <fstream>
#include <stdexcept>

namespace {

class CTestWriter : public Velt::PluginSystem::CHolterOutPutInterface {
public:
    CTestWriter() : CHolterOutPutInterface("Test Writer", "test.out") {}
    void Save(Velt::CHolter* /*holter*/, std::string path) override {
        std::ofstream out(path);
        out << "written by " << GetName() << '\n';
        if (!out)
            throw std::runtime_error("Cannot write " + path);
    }
};

// The writer belongs to the library: the registry never deletes it, and it goes when the library is unloaded.
CTestWriter g_Writer;

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    auto& registry = kernel.GetOutputRegistry();
    VELT_LOG(kernel.GetLogger(), Velt::Logging::INFO, "Test Writer registration");
    return Velt::PluginSystem::RegisterIfRevision(
        registry, Velt::PluginSystem::RevisionFromMark(registry.kRevisionMark), &g_Writer);
}
VELT_PLUGIN_DESCRIPTION("Test writer plugin", "Writes a line naming the writer", "Velt tests")
