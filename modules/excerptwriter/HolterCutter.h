#pragma once
// One time window of an opened recording presented as a recording of its own, so that a writer plug-in can store it
// as an excerpt: the source's document renamed for the excerpt (visit "<visit> - <label>", recorder id "Extraction
// from <id>", series times = the window), its sampling values, the annotations of the window counted from the
// window's start, and the window's samples read from the source as recorded (no display modifier). The source is
// never changed and must outlive the excerpt.

#include "model/Holter.h"

#include <boost/date_time/posix_time/posix_time_types.hpp>

#include <string>

namespace Velt::ExcerptWriter {

class CHolterCutter : public CHolter {
public:
    CHolterCutter(CHolter* source, const std::string& label, const boost::posix_time::ptime& start,
                  const boost::posix_time::ptime& end);
    ~CHolterCutter() override;

    // The excerpt's samples start .. start + count - 1, limited to the excerpt: excerpt sample k is source sample
    // GetStartOffset() + k.
    CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override;

    int GetStartOffset() const { return m_iStartOffset; }

private:
    CHolter* m_pSource;
    int m_iStartOffset = 0;
};

} // namespace Velt::ExcerptWriter
