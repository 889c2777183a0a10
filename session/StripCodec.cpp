#include "session/StripCodec.h"

#include "aecg/AnnotatedECG.h"
#include "aecg/aECG_IO.h"
#include "model/AecgLink.h"

namespace Velt::Session {

namespace {

std::string SeriesToXml(const CECG& ecg) {
    Aecg::CAnnotatedECG document;
    AecgLink::AssignSeries(&document.m_Component.GetAt(0).m_Series, ecg.GetSeries());
    std::string text;
    Aecg::CaECG_IO io(&document);
    io.WriteXML(&text);
    return text;
}

void XmlToSeries(const std::string& xml, CECG& ecg) {
    Aecg::CAnnotatedECG document;
    Aecg::CaECG_IO io(&document);
    if (io.ReadXMLFromMemory(xml) && ecg.GetSeries() != nullptr)
        AecgLink::AssignSeries(ecg.GetSeries(), &document.m_Component.GetAt(0).m_Series);
}

CStripCodec& Codec() {
    static CStripCodec codec{SeriesToXml, XmlToSeries};
    return codec;
}

} // namespace

void SetStripCodec(const CStripCodec& codec) {
    Codec().toXml = codec.toXml ? codec.toXml : SeriesToXml;
    Codec().fromXml = codec.fromXml ? codec.fromXml : XmlToSeries;
}

const CStripCodec& GetStripCodec() {
    return Codec();
}

} // namespace Velt::Session
