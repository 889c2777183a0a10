#include "plugins/xmlexport/OvraXmlInterface.h"

#include "aecg/AnnotatedECG.h"
#include "plugins/kernel/PluginExport.h"

#include <stdexcept>

namespace Velt::PluginSystem {

namespace {

using AnnotationSpecification::AM_NUMERIC;
using AnnotationSpecification::AM_TIME_PERIOD;

std::string ValueText(const CECGAnnotationSet& set, const char* label) {
    const CECGAnnotationPtr found = FindCustomAnnotation(set, AM_NUMERIC, label);
    return found ? found->GetValueText() : std::string();
}

std::string Creator() {
    return std::string(kOvraXmlWriterName) + " " + kPluginSystemVersion;
}

Session::CSessionSource SourceOf(CHolter& holter) {
    Session::CSessionSource source;
    source.recording = &holter;
    source.annotations = &holter.GetAnnotationSet();
    source.templates = &holter.GetTemplates();
    source.protocolData = &holter.GetProtocolData();
    source.families = &holter.GetFamiliesGroups();
    return source;
}

} // namespace

CECGAnnotationPtr FindCustomAnnotation(const CECGAnnotationSet& set, AnnotationSpecification::ANNOTATION_MODE mode,
                                       const std::string& label, int templateNumber) {
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotationPtr& annotation = *it;
        if (!annotation || annotation->GetTemplateNumber() != templateNumber)
            continue;
        const CAnnotationID& id = annotation->GetAnnotationID();
        if (id.IsCustom() && id.GetMode() == mode && id.GetLabel() == label)
            return annotation;
    }
    return nullptr;
}

XmlExport::CFixedSections COVRAXMLInterface::CollectFixedSections(CHolter& holter) {
    const CECGAnnotationSet& set = holter.GetAnnotationSet();
    XmlExport::CFixedSections sections;
    sections.rrMean = ValueText(set, "RRmean");
    sections.sdnn = ValueText(set, "SDNN");
    sections.rmssd = ValueText(set, "RMSSD");
    sections.pnn50 = ValueText(set, "PNN50");
    if (const CECGAnnotationPtr questionable = FindCustomAnnotation(set, AM_TIME_PERIOD, "Questionable Record"))
        sections.questionable = XmlExport::CQuestionableRecord{questionable->GetStart(), questionable->GetEnd()};
    if (const CECGAnnotationPtr settings = FindCustomAnnotation(set, AM_NUMERIC, "DravekSettings")) {
        XmlExport::CAdditionalInfo info;
        info.hrMean = ValueText(set, "HRmean");
        info.hrMax = ValueText(set, "HRMax");
        info.hrMin = ValueText(set, "HRMin");
        info.analyzedTime = ValueText(set, "AnalyzedTime");
        info.totalDuration = XmlExport::DurationText(holter.GetPeriod().length());
        if (Aecg::CAnnotatedECG* document = holter.GetAnnotatedECG())
            info.comments =
                Aecg::GetControlVariableText(*document, Aecg::MakeControlVariableCode("ADDITIONAL_NOTES", ""), "");
        info.settings = settings->GetValueText();
        sections.additionalInfo = std::move(info);
    }
    return sections;
}

std::string COVRAXMLInterface::BuildDocument(CHolter& holter) {
    Session::SessionRecord record;
    Session::BuildSessionRecord(record, Creator(), SourceOf(holter));
    std::string document = XmlExport::BuildAnnotationXml(record);
    XmlExport::InsertFixedSections(document, CollectFixedSections(holter));
    return document;
}

void COVRAXMLInterface::Save(CHolter* holter, std::string path) {
    if (!holter)
        throw std::runtime_error("No recording to write");
    // The document is complete in memory before the file is touched, and it reaches the path only by renaming a
    // finished temporary file over it.
    const std::string document = BuildDocument(*holter);
    Session::ReplaceFileContents(path, document);
}

bool SaveAnnotationXmlFile(const std::string& path, const std::string& creator, const Session::CSessionSource& source) {
    Session::SessionRecord record;
    Session::BuildSessionRecord(record, creator, source);
    const std::string document = XmlExport::BuildAnnotationXml(record);
    try {
        Session::ReplaceFileContents(path, document);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

} // namespace Velt::PluginSystem
