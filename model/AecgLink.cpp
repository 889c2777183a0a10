#include "model/AecgLink.h"

#include "aecg/AnnotatedECG.h"

namespace Velt::AecgLink {

bool IsAvailable() {
    return true;
}

void SDeleter::operator()(Aecg::CFdaAnnotationSet* set) const {
    delete set;
}

void SDeleter::operator()(Aecg::CSeries* series) const {
    delete series;
}

void SDeleter::operator()(Aecg::CAnnotatedECG* document) const {
    delete document;
}

AnnotationSetPtr NewAnnotationSet() {
    return AnnotationSetPtr(new Aecg::CFdaAnnotationSet("annotationSet"));
}

void AssignAnnotationSet(Aecg::CFdaAnnotationSet* to, const Aecg::CFdaAnnotationSet* from) {
    if (!to || to == from)
        return;
    to->Clear();
    if (from)
        *to = *from;
}

SeriesPtr NewSeries() {
    return SeriesPtr(new Aecg::CSeries("series"));
}

void AssignSeries(Aecg::CSeries* to, const Aecg::CSeries* from) {
    if (!to || to == from)
        return;
    to->Clear();
    if (from)
        *to = *from;
}

Aecg::CFdaAnnotationSet* GetSubjectOfAnnotationSet(Aecg::CSeries* series, std::size_t index) {
    return series ? &series->m_SubjectOf.GetAt(int(index)).m_AnnotationSet : nullptr;
}

Aecg::CSeries* GetDerivationSeries(Aecg::CSeries* series, std::size_t index) {
    return series ? &series->m_Derivation.GetAt(int(index)).m_DerivedSeries : nullptr;
}

void SetSeriesEffectiveTime(Aecg::CSeries* series, const boost::posix_time::ptime& low,
                            const boost::posix_time::ptime& high) {
    if (!series)
        return;
    series->m_EffectiveTime.m_Low.m_Value.SetString(Aecg::CFdaDateTime(low).Format("%FDA"));
    series->m_EffectiveTime.m_High.m_Value.SetString(Aecg::CFdaDateTime(high).Format("%FDA"));
}

DocumentPtr NewDocument() {
    return DocumentPtr(new Aecg::CAnnotatedECG());
}

void AssignDocument(Aecg::CAnnotatedECG* to, const Aecg::CAnnotatedECG* from) {
    if (to && from && to != from)
        *to = *from;
}

namespace {

// The series' time text without growing the document (a read must not add series).
const std::string* SeriesTimeText(const Aecg::CAnnotatedECG* document, std::size_t series, bool low) {
    if (!document || int(series) >= document->m_Component.size())
        return nullptr;
    const Aecg::CSeries& s = document->m_Component[int(series)].m_Series;
    return &(low ? s.m_EffectiveTime.m_Low : s.m_EffectiveTime.m_High).m_Value.Get();
}

// Every time and sample conversion of a recording reads its start time, so the last decoded text of each kind is
// remembered (per thread) instead of being parsed again.
boost::posix_time::ptime ReadTime(const std::string* text, bool low) {
    if (!text || text->empty())
        return boost::posix_time::not_a_date_time;
    struct Cache {
        std::string text;
        boost::posix_time::ptime time;
    };
    thread_local Cache caches[2];
    Cache& cache = caches[low ? 0 : 1];
    if (cache.text == *text)
        return cache.time;
    boost::posix_time::ptime time(boost::posix_time::not_a_date_time);
    try {
        time = Aecg::CFdaDateTime(text->c_str()).GetTime();
    } catch (const std::runtime_error&) {
        // A time the document does not hold in HL7 form counts as none.
    }
    cache = {*text, time};
    return time;
}

} // namespace

boost::posix_time::ptime GetSeriesEffectiveStart(const Aecg::CSeries* series) {
    return series ? ReadTime(&series->m_EffectiveTime.m_Low.m_Value.Get(), true) : boost::posix_time::ptime();
}

boost::posix_time::ptime GetSeriesStartTime(const Aecg::CAnnotatedECG* document, std::size_t series) {
    return ReadTime(SeriesTimeText(document, series, true), true);
}

boost::posix_time::ptime GetSeriesEndTime(const Aecg::CAnnotatedECG* document, std::size_t series) {
    return ReadTime(SeriesTimeText(document, series, false), false);
}

void SetSeriesStartTime(Aecg::CAnnotatedECG* document, const boost::posix_time::ptime& time, std::size_t series) {
    if (document)
        Aecg::SetSeriesStartTime(*document, time, int(series));
}

void SetSeriesEndTime(Aecg::CAnnotatedECG* document, const boost::posix_time::ptime& time, std::size_t series) {
    if (document)
        Aecg::SetSeriesEndTime(*document, time, int(series));
}

} // namespace Velt::AecgLink
