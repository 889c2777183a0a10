// Fuzz target of the session reader: the input is a session file, decoded and applied to a small recording as a
// session beside it would be. A damaged session is refused with an error and leaves the recording as it was.

#include "session/SessionFile.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <string>

namespace {

class CFuzzHolter : public Velt::CHolter {
public:
    CFuzzHolter() : CHolter("fuzz", "") {
        // The recording the seed sessions describe: one minute of two leads at 200 Hz, 200 counts per mV.
        SetSampleRate(200);
        SetResolution(200);
        SetNumberOfLeads(2);
        SetSamplesPerLead(200 * 60);
        SetStartTime(boost::posix_time::time_from_string("2024-01-15 08:00:00"));
        SetEndTime(GetStartTime() + boost::posix_time::minutes(1));
    }
    Velt::CHolterECGPtr GetChunck(unsigned startSample, unsigned sampleCount) override {
        return CreateChunk(startSample, sampleCount);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CFuzzHolter recording;
    std::string status;
    try {
        if (Velt::Session::LoadSessionImage(recording, std::string(reinterpret_cast<const char*>(data), size),
                                            &status) == Velt::Session::ELoadResult::Loaded)
            Velt::Session::SaveSessionImage(recording, status);
    } catch (const Velt::Session::CSessionError&) {
    }
    return 0;
}
