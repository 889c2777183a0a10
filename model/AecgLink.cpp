#include "model/AecgLink.h"

// The document library is not yet part of the model's link: every object is absent and every change is dropped.
// The recording base keeps start and end times of its own meanwhile.

namespace Velt::AecgLink {

bool IsAvailable() {
    return false;
}

Aecg::CFdaAnnotationSet* NewAnnotationSet() {
    return nullptr;
}
void DeleteAnnotationSet(Aecg::CFdaAnnotationSet*) {}
void AssignAnnotationSet(Aecg::CFdaAnnotationSet*, const Aecg::CFdaAnnotationSet*) {}

Aecg::CSeries* NewSeries() {
    return nullptr;
}
void DeleteSeries(Aecg::CSeries*) {}
void AssignSeries(Aecg::CSeries*, const Aecg::CSeries*) {}
Aecg::CFdaAnnotationSet* GetSubjectOfAnnotationSet(Aecg::CSeries*, std::size_t) {
    return nullptr;
}
Aecg::CSeries* GetDerivationSeries(Aecg::CSeries*, std::size_t) {
    return nullptr;
}
void SetSeriesEffectiveTime(Aecg::CSeries*, const boost::posix_time::ptime&, const boost::posix_time::ptime&) {}

Aecg::CAnnotatedECG* NewDocument() {
    return nullptr;
}
void DeleteDocument(Aecg::CAnnotatedECG*) {}
void AssignDocument(Aecg::CAnnotatedECG*, const Aecg::CAnnotatedECG*) {}
boost::posix_time::ptime GetSeriesStartTime(const Aecg::CAnnotatedECG*, std::size_t) {
    return boost::posix_time::not_a_date_time;
}
boost::posix_time::ptime GetSeriesEndTime(const Aecg::CAnnotatedECG*, std::size_t) {
    return boost::posix_time::not_a_date_time;
}
void SetSeriesStartTime(Aecg::CAnnotatedECG*, const boost::posix_time::ptime&, std::size_t) {}
void SetSeriesEndTime(Aecg::CAnnotatedECG*, const boost::posix_time::ptime&, std::size_t) {}

} // namespace Velt::AecgLink
