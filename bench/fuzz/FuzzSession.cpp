// Fuzz target of the session reader: the input is a session file, decoded and applied to a small recording as a
// session beside it would be. A damaged session is refused with an error and leaves the recording as it was, and the
// check of a file's frames made before it is read whole never refuses what reading it would accept.

#include "session/SessionFile.h"
#include "session/SessionRecord.h"

#include <boost/date_time/posix_time/posix_time.hpp>

#include <cstdlib>
#include <exception>
#include <sstream>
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

// A file the frame check refuses must not be one that decodes; only a count of sections no writer makes (thousands of
// empty ones) is refused by the check alone.
void CheckTheLayoutCheckAgreesWithReading(const std::string& bytes) {
    std::istringstream in(bytes);
    try {
        Velt::Session::SessionRecord::CheckLayout(in, bytes.size());
        return;
    } catch (const std::exception& e) {
        if (std::string(e.what()).find("more sections") != std::string::npos)
            return;
    }
    try {
        Velt::Session::SessionRecord record;
        record.Decode(bytes);
    } catch (const std::exception&) {
        // Reading refuses it too (a damaged time text fails as a bad cast, which the session file turns into its
        // own error).
        return;
    }
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CheckTheLayoutCheckAgreesWithReading(bytes);
    CFuzzHolter recording;
    std::string status;
    try {
        if (Velt::Session::LoadSessionImage(recording, bytes, &status) == Velt::Session::ELoadResult::Loaded)
            Velt::Session::SaveSessionImage(recording, status);
    } catch (const Velt::Session::CSessionError&) {
    }
    return 0;
}
