#pragma once
// The few things the recording model asks of the HL7 annotated-ECG document: creating, copying and deleting a
// document, a series and an annotation-set act, reaching the series' subjectOf and derivation elements, and the
// effective times of a series. Every call goes through here, so the model's classes only forward-declare the
// document's types. While the document library is not linked into the model, the objects are absent (null) and
// the recording keeps its start and end times itself.

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstddef>
#include <memory>

namespace Velt::Aecg {
class CAnnotatedECG;
class CSeries;
class CFdaAnnotationSet;
} // namespace Velt::Aecg

namespace Velt::AecgLink {

// True when the document library is linked and the functions below make real objects.
bool IsAvailable();

// Owners of document objects made here; they delete through the document library, where the types are complete.
struct SDeleter {
    void operator()(Aecg::CFdaAnnotationSet* set) const;
    void operator()(Aecg::CSeries* series) const;
    void operator()(Aecg::CAnnotatedECG* document) const;
};
using AnnotationSetPtr = std::unique_ptr<Aecg::CFdaAnnotationSet, SDeleter>;
using SeriesPtr = std::unique_ptr<Aecg::CSeries, SDeleter>;
using DocumentPtr = std::unique_ptr<Aecg::CAnnotatedECG, SDeleter>;

AnnotationSetPtr NewAnnotationSet();
void AssignAnnotationSet(Aecg::CFdaAnnotationSet* to, const Aecg::CFdaAnnotationSet* from);

SeriesPtr NewSeries();
void AssignSeries(Aecg::CSeries* to, const Aecg::CSeries* from);
// The annotation set of subjectOf element i, and the series of derivation element i (the lists grow to i).
Aecg::CFdaAnnotationSet* GetSubjectOfAnnotationSet(Aecg::CSeries* series, std::size_t index);
Aecg::CSeries* GetDerivationSeries(Aecg::CSeries* series, std::size_t index);
void SetSeriesEffectiveTime(Aecg::CSeries* series, const boost::posix_time::ptime& low,
                            const boost::posix_time::ptime& high);
// The series' start (effective time low); not-a-date-time when absent or unreadable.
boost::posix_time::ptime GetSeriesEffectiveStart(const Aecg::CSeries* series);

DocumentPtr NewDocument();
void AssignDocument(Aecg::CAnnotatedECG* to, const Aecg::CAnnotatedECG* from);
// Series start (effective time low) and end (high) of a document; not-a-date-time when absent.
boost::posix_time::ptime GetSeriesStartTime(const Aecg::CAnnotatedECG* document, std::size_t series);
boost::posix_time::ptime GetSeriesEndTime(const Aecg::CAnnotatedECG* document, std::size_t series);
void SetSeriesStartTime(Aecg::CAnnotatedECG* document, const boost::posix_time::ptime& time, std::size_t series);
void SetSeriesEndTime(Aecg::CAnnotatedECG* document, const boost::posix_time::ptime& time, std::size_t series);

} // namespace Velt::AecgLink
