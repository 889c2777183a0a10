#pragma once
// Small recordings for the conversion tests and a flat view of annotation sets that compares what a round trip must
// keep (identifier, positions, levels, lead, value) and nothing it may rearrange (tree shape, template numbers).

#include "aecg/AnnotatedECG.h"
#include "aecg/aECG_IO.h"
#include "aecg/convert/InputCommonFdaFunctions.h"
#include "aecg/convert/OutputCommonFdaFunctions.h"
#include "model/MedianECG.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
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

    std::string Describe() const {
        std::ostringstream text;
        text << type << "/" << mode << " '" << label << "' " << start << ".." << end << " [" << secondStart << ","
             << secondEnd << "] lead " << lead << " value '" << value << "'";
        return text.str();
    }
};

inline bool Near(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-3;
}

// Every annotation but the containers the reader keeps around interpretation statements, ordered by type and start.
inline std::vector<FlatAnnotation> Flatten(const CECGAnnotationSet& set) {
    std::vector<FlatAnnotation> flat;
    for (auto it = set.begin(); it != set.end(); ++it) {
        const CECGAnnotation& a = **it;
        if (a.GetAnnotationID().IsCustom() && a.GetMode() == AM_CONTAINER)
            continue;
        flat.push_back({int(a.GetType()), int(a.GetMode()), a.GetAnnotationID().GetLabel(), a.GetStart(), a.GetEnd(),
                        a.GetExtent().GetSecondStart(), a.GetExtent().GetSecondEnd(),
                        std::to_string(int(a.GetLeadID().GetSpec())) + ":" + a.GetLeadID().GetLabel(),
                        a.GetValueText()});
    }
    // Undefined starts sort last, then by value, so measures without a position keep one order.
    auto key = [](const FlatAnnotation& a) {
        return std::make_tuple(a.type, a.label, std::isnan(a.start) ? 1e300 : a.start, a.value,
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
                          want[i].lead == got[i].lead && want[i].value == got[i].value;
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

inline void FillChannel(CShortDataChannel& channel, int count, int seed) {
    for (int i = 0; i < count; ++i)
        channel.push_back(std::int16_t((i * 37 + seed * 11) % 4000 - 2000));
}

// A rhythm ECG with leads I, II and V7 in step, V1 starting a few samples late, and one annotation of every kind
// the document keeps: beats, a rhythm, a noise region, intervals, fiducial points, an amplitude, measured values and
// an interpretation statement.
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
    Add(set, AT_BEAT_NORMAL, 10);
    Add(set, AT_BEAT_PVC, 31);
    Add(set, AT_AFIB, 12, 40);
    CECGAnnotationPtr noise = set.AddAnnotation(NoiseRegionAnnotationID());
    noise->SetStart(41);
    noise->SetEnd(47);
    Add(set, AT_PR, 20, 25, LEAD_II);
    Add(set, AT_QT, 25, 45, LEAD_II);
    Add(set, AT_RR, 10, 31, LEAD_II);
    Add(set, AT_JT, 27, 44, LEAD_II);
    Add(set, AT_PON, 20, NAN, LEAD_V1);
    Add(set, AT_TOFF, 50, NAN, LEAD_II);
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
