#pragma once
// Small recordings for the conversion tests and a flat view of annotation sets that compares what a round trip must
// keep: identifier, positions, levels, lead, value, template number and the annotation each one sits below. Sibling
// order and the container the reader puts interpretation statements in are not compared.

#include "aecg/AnnotatedECG.h"
#include "aecg/aECG_IO.h"
#include "aecg/convert/InputCommonFdaFunctions.h"
#include "aecg/convert/OutputCommonFdaFunctions.h"
#include "model/MedianECG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

namespace Velt::Aecg::Test {

using namespace Velt::AnnotationSpecification;
using namespace Velt::LeadSpecification;

struct FlatAnnotation {
    int type = 0;
    int mode = 0;
    std::string label;
    double start = 0, end = 0, secondStart = 0, secondEnd = 0;
    std::string lead;
    std::string value;
    int templateNumber = 0;
    std::string parent; // "top", or the type, label and start of the annotation above

    std::string Describe() const {
        std::ostringstream text;
        text << type << "/" << mode << " '" << label << "' " << start << ".." << end << " [" << secondStart << ","
             << secondEnd << "] lead " << lead << " value '" << value << "' template " << templateNumber << " below "
             << parent;
        return text.str();
    }
};

inline bool IsStatementContainer(const CECGAnnotation& a) {
    return a.GetAnnotationID().IsCustom() && a.GetMode() == AM_CONTAINER;
}

// The annotation above, passing over the container the reader keeps interpretation statements in.
inline std::string ParentKey(const CECGAnnotationSet& set, const CECGAnnotation& a) {
    const CECGAnnotationSet::Node* node = set.FindNode(&a).node->parent;
    while (node != nullptr && IsStatementContainer(*node->data))
        node = node->parent;
    if (node == nullptr)
        return "top";
    char start[32];
    std::snprintf(start, sizeof start, "%.1f", node->data->GetStart());
    return std::to_string(int(node->data->GetType())) + " '" + node->data->GetAnnotationID().GetLabel() + "' at " +
           start;
}

inline bool Near(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-3;
}

// Every annotation but the containers the reader keeps around interpretation statements, ordered by the annotation
// above, type and start.
inline std::vector<FlatAnnotation> Flatten(const CECGAnnotationSet& set) {
    std::vector<FlatAnnotation> flat;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        if (IsStatementContainer(a))
            continue;
        flat.push_back({int(a.GetType()), int(a.GetMode()), a.GetAnnotationID().GetLabel(), a.GetStart(), a.GetEnd(),
                        a.GetExtent().GetSecondStart(), a.GetExtent().GetSecondEnd(),
                        std::to_string(int(a.GetLeadID().GetSpec())) + ":" + a.GetLeadID().GetLabel(), a.GetValueText(),
                        a.GetTemplateNumber(), ParentKey(set, a)});
    }
    // Undefined starts sort last, then by value, so measures without a position keep one order.
    auto key = [](const FlatAnnotation& a) {
        return std::make_tuple(a.parent, a.type, a.label, std::isnan(a.start) ? 1e300 : a.start, a.value,
                               std::isnan(a.end) ? 1e300 : a.end);
    };
    std::sort(flat.begin(), flat.end(),
              [&](const FlatAnnotation& a, const FlatAnnotation& b) { return key(a) < key(b); });
    return flat;
}

inline void ExpectSameAnnotations(const CECGAnnotationSet& expected, const CECGAnnotationSet& actual,
                                  const std::string& where) {
    const auto want = Flatten(expected);
    const auto got = Flatten(actual);
    ASSERT_EQ(want.size(), got.size()) << where;
    for (std::size_t i = 0; i < want.size(); ++i) {
        const bool same = want[i].type == got[i].type && want[i].mode == got[i].mode && want[i].label == got[i].label &&
                          Near(want[i].start, got[i].start) && Near(want[i].end, got[i].end) &&
                          Near(want[i].secondStart, got[i].secondStart) && Near(want[i].secondEnd, got[i].secondEnd) &&
                          want[i].lead == got[i].lead && want[i].value == got[i].value &&
                          want[i].templateNumber == got[i].templateNumber && want[i].parent == got[i].parent;
        EXPECT_TRUE(same) << where << "\n  wrote " << want[i].Describe() << "\n  read  " << got[i].Describe();
    }
}

inline CECGAnnotationPtr Add(CECGAnnotationSet& set, ANNOTATION_TYPE type, double start, double end = NAN,
                             LEAD_SPECIFICATION lead = LEAD_NOT_PRESENT) {
    CECGAnnotationPtr a = set.AddAnnotationOfType(type);
    a->SetStart(start);
    if (!std::isnan(end))
        a->SetEnd(end);
    if (lead != LEAD_NOT_PRESENT)
        a->SetLeadID(CLeadID(lead, ""));
    return a;
}

// An annotation below another one, with its level when one is given.
inline CECGAnnotationPtr AddBelow(CECGAnnotationSet& set, const CECGAnnotationPtr& parent, ANNOTATION_TYPE type,
                                  double start, LEAD_SPECIFICATION lead = LEAD_NOT_PRESENT, double level = NAN) {
    CECGAnnotationPtr a = set.AddAnnotationOfTypeUnder(type, parent);
    a->SetStart(start);
    if (lead != LEAD_NOT_PRESENT)
        a->SetLeadID(CLeadID(lead, ""));
    if (!std::isnan(level))
        a->GetExtent().SetSecondStart(level);
    return a;
}

inline void FillChannel(CShortDataChannel& channel, int count, int seed) {
    for (int i = 0; i < count; ++i)
        channel.push_back(std::int16_t((i * 37 + seed * 11) % 4000 - 2000));
}

// A rhythm ECG with leads I, II and V7 in step, V1 starting a few samples late, a missing sample, and one annotation
// of every kind the document keeps: beats, a rhythm, a noise region, intervals, fiducial points (with levels and
// template numbers, the iso-electric point among them), an amplitude, measured values and an interpretation
// statement; beats hold their fiducial points and measures, the rhythm its values.
inline void BuildRecording(CECG& ecg, int rate, unsigned short resolution, int count = 64) {
    for (auto lead : {LEAD_I, LEAD_II, LEAD_V7})
        FillChannel(*ecg.AddChannel(lead, resolution, rate, 0), count, lead);
    CShortDataChannel& late = *ecg.AddChannel(LEAD_V1, resolution, rate, 0);
    FillChannel(late, count - 7, 3);
    late.SetOffset(7);
    CShortDataChannel& first = *ecg.front();
    first[5] = first.GetInvalidSample();
    first[6] = 32767;
    first[7] = -32767;

    CECGAnnotationSet& set = *ecg.AddAnnotationSet();
    CECGAnnotationPtr normal = Add(set, AT_BEAT_NORMAL, 10);
    normal->SetTemplateNumber(2);
    AddBelow(set, normal, AT_RMAX, 10, LEAD_II, 850)->SetTemplateNumber(2);
    AddBelow(set, normal, AT_QON, 8, LEAD_II, -15)->SetTemplateNumber(2);
    AddBelow(set, normal, AT_ISO, 7, LEAD_II, -3)->SetTemplateNumber(2);
    CECGAnnotationPtr pvc = Add(set, AT_BEAT_PVC, 31);
    pvc->SetTemplateNumber(5);
    AddBelow(set, pvc, AT_RMAX, 30, LEAD_V1, 1201)->SetTemplateNumber(5);
    AddBelow(set, pvc, AT_RR_VALUE, NAN)->SetValue("84 ms");
    CECGAnnotationPtr rr = AddBelow(set, pvc, AT_RR, 10, LEAD_II);
    rr->SetEnd(31);
    AddBelow(set, rr, AT_PMAX, 12, LEAD_II)->SetTemplateNumber(7); // a point below a measure below a beat
    CECGAnnotationPtr afib = Add(set, AT_AFIB, 12, 40);
    AddBelow(set, afib, AT_HR, NAN)->SetValue("118 /min");
    set.AddAnnotationUnder(CAnnotationID(AM_NUMERIC, "Irregularity"), afib)->SetValue("31 %");
    CECGAnnotationPtr noise = set.AddAnnotation(NoiseRegionAnnotationID());
    noise->SetStart(41);
    noise->SetEnd(47);
    Add(set, AT_PR, 20, 25, LEAD_II);
    Add(set, AT_QT, 25, 45, LEAD_II);
    Add(set, AT_RR, 10, 31, LEAD_II);
    Add(set, AT_JT, 27, 44, LEAD_II);
    Add(set, AT_PON, 20, NAN, LEAD_V1)->SetTemplateNumber(4);
    Add(set, AT_TOFF, 50, NAN, LEAD_II)->GetExtent().SetSecondStart(40);
    Add(set, AT_ISO, 52, NAN, LEAD_I);
    Add(set, AT_RMAX, 30, NAN, LEAD_II);
    CECGAnnotationPtr amplitude = Add(set, AT_RAMP, 26, 30, LEAD_II);
    amplitude->GetExtent().SetSecondStart(-12);
    amplitude->GetExtent().SetSecondEnd(1001);
    Add(set, AT_QTcB, NAN)->SetValue("420 ms");
    Add(set, AT_QT_VALUE, NAN)->SetValue("400 ms");
    Add(set, AT_HR, NAN)->SetValue("72 /min");
    Add(set, AT_INTERPRETATION_STATEMENT, NAN)->SetValue("Sinus rhythm with one PVC");
    CECGAnnotationPtr custom = set.AddAnnotation(CAnnotationID(AM_NUMERIC, "Pulse pressure"));
    custom->SetValue("40 mmHg");
}

inline std::string WriteXml(CAnnotatedECG& doc) {
    std::string xml;
    EXPECT_TRUE(CaECG_IO(&doc).WriteXML(&xml));
    return xml;
}

// The ECG written into the first series of a document (with the given start time), as XML.
inline std::string WriteEcgDocument(CECG& ecg, const char* start = "20240102030405.000") {
    CAnnotatedECG doc;
    CSeries& series = doc.m_Component.GetAt(0).m_Series;
    series.m_EffectiveTime.m_Low.m_Value.SetString(start);
    WriteFdaEcg(&ecg, &series, true, "", {}, {}, nullptr);
    return WriteXml(doc);
}

// Reads the XML and converts its first series into the ECG.
inline void ReadEcgDocument(const std::string& xml, CECG& ecg, CAnnotatedECG& doc) {
    CaECG_IO io(&doc);
    ASSERT_TRUE(io.ReadXMLFromMemory(xml)) << io.GetLastError();
    VocabularyManagement::CCodeSystemCollection standard, priv;
    ReadFdaEcg(doc.m_Component.GetAt(0).m_Series, ecg, standard, priv, nullptr);
}

} // namespace Velt::Aecg::Test
