#include "tests/support/AnalysedDay.h"

#include <cmath>
#include <random>
#include <string>

namespace Velt::Testing {

using namespace AnnotationSpecification;

std::unique_ptr<CBeatsOnlyRecording> MakeAnalysedDay(int beats, unsigned rate) {
    auto recording = std::make_unique<CBeatsOnlyRecording>(rate);
    const boost::posix_time::ptime start(boost::gregorian::date(2026, 6, 1), boost::posix_time::hours(9));
    CECGAnnotationSet& set = recording->GetAnnotationSet();
    std::mt19937 random(11);
    std::normal_distribution<double> scatter(0, 25);
    auto episode = [&](ANNOTATION_TYPE type, double from, double seconds, int beatCount) {
        CECGAnnotationPtr e = set.AddAnnotationOfType(type);
        e->SetStart(from);
        e->SetEnd(from + seconds * rate);
        if (beatCount > 0)
            set.AddAnnotationOfTypeUnder(AT_NR_OF_BEATS, e)->SetValue(std::to_string(beatCount));
    };
    double t = 1000; // milliseconds from the start
    for (int i = 0; i < beats; ++i) {
        const double hour = t / 3600000.0;
        const int rr = static_cast<int>(820 + 180 * std::cos((hour - 3) / 24 * 2 * M_PI) + scatter(random));
        t += rr;
        const double position = t * rate / 1000;
        if (i % 2000 == 1000)
            episode(AT_AFIB, position, 60, 0);
        if (i % 3000 == 500)
            episode(AT_V_RUN, position, 3, 5);
        if (i % 7000 == 200)
            episode(AT_PAUSE, position, 2.5, 0);
        CECGAnnotationPtr beat = set.AddAnnotationOfType(i % 50 == 25 ? AT_BEAT_PVC : AT_BEAT_NORMAL);
        beat->SetStart(position);
        CECGAnnotationPtr value = set.AddAnnotationOfTypeUnder(AT_RR_VALUE, beat);
        value->SetStart(position);
        value->SetValue(std::to_string(rr));
        CECGAnnotationPtr heartRate = set.AddAnnotationOfTypeUnder(AT_HR, beat);
        heartRate->SetStart(position);
        heartRate->SetValue(std::to_string(60000 / rr));
    }
    recording->SetSamplesPerLead(static_cast<int>(t * rate / 1000) + rate);
    recording->SetStartTime(start);
    recording->SetEndTime(start + boost::posix_time::milliseconds(static_cast<long>(t) + 1000));
    return recording;
}

} // namespace Velt::Testing
