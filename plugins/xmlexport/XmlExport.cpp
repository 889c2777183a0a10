// The XmlExport plug-in: registers the annotation XML writer in the kernel's output registry.

#include "plugins/kernel/PluginExport.h"
#include "plugins/xmlexport/OvraXmlInterface.h"

namespace {

constexpr const char* kBuiltForRevision = "1.6";

// The writer belongs to the library: the registry never deletes it.
Velt::PluginSystem::COVRAXMLInterface g_Writer;

} // namespace

VELT_PLUGIN_EXPORT bool RegisterPlugin(Velt::PluginSystem::CKernel& kernel) {
    kernel.GetLogger()->Log(Velt::Logging::INFO, "OvraXmlWriter", 11,
                            "VELT Continuous ECG Annotation Output plugin Registration");
    return Velt::PluginSystem::RegisterIfRevision(kernel.GetOutputRegistry(), kBuiltForRevision, &g_Writer);
}
VELT_PLUGIN_DESCRIPTION("VELT Continuous ECG Annotation XML output plugin",
                        "This is plugin allow to write VELT Continuous ECG Annotation XML file", "Velt")
