#pragma once
// The writer of annotation XML documents in the output registry: builds the session record of a recording, turns
// it into the document with its fixed sections, and replaces the destination only with a complete document.

#include "model/Holter.h"
#include "plugins/kernel/HolterOutPutInterface.h"
#include "plugins/xmlexport/AnnotationXml.h"
#include "session/SessionWriter.h"

#include <string>
#include <vector>

namespace Velt::PluginSystem {

inline constexpr const char* kOvraXmlWriterName = "VELT Continuous ECG Annotation";
inline constexpr const char* kOvraXmlDefaultFileName = "ovra.xml";

class COVRAXMLInterface : public CHolterOutPutInterface {
public:
    COVRAXMLInterface() : CHolterOutPutInterface(kOvraXmlWriterName, kOvraXmlDefaultFileName) {}
    ~COVRAXMLInterface() = default;

    // Writes the document of the recording to the path. An item that cannot be written or a file that cannot be
    // written raises runtime_error; the destination then keeps what it held before (or stays absent).
    void Save(CHolter* holter, std::string path) override;

    // The whole document of the recording, fixed sections included.
    static std::string BuildDocument(CHolter& holter);
    // The fixed sections' values found in the recording's main annotation set and aECG document.
    static XmlExport::CFixedSections CollectFixedSections(CHolter& holter);
};

// The first annotation of the whole set whose id is the custom id of that mode and exact label and whose template
// number is the one asked; null when there is none.
CECGAnnotationPtr FindCustomAnnotation(const CECGAnnotationSet& set, AnnotationSpecification::ANNOTATION_MODE mode,
                                       const std::string& label, int templateNumber = 1);

// Builds the record from the source and replaces the file with its document (without fixed sections). False when
// the file cannot be written; items that cannot be written raise runtime_error before the file is touched.
bool SaveAnnotationXmlFile(const std::string& path, const std::string& creator, const Session::CSessionSource& source);

} // namespace Velt::PluginSystem
