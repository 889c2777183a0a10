#pragma once
// The session a batch analysis saved beside a recording, as the window tests of edits on it read it: the beats' RR
// values and heart rates it holds, which the program keeps packed in the beats' nodes, and the checks of how many of
// them the program still holds so.

#include "session/SessionRecord.h"
#include "session/SessionTables.h"
#include "tests/support/GuiTest.h"
#include "tests/support/SessionCompare.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace Velt::TestSupport {

struct SAnalysedSession {
    std::filesystem::path file;
    Session::SessionRecord record;
    long rr = 0;
    long hr = 0;

    // Reads the session beside the recording; false when it cannot be read.
    bool Read(const std::filesystem::path& recording) {
        file = std::filesystem::path(recording).replace_extension("ovra");
        if (!record.ReadFromFile(file.string()))
            return false;
        rr = BeatLabelCount(record, Session::kLabelRR);
        hr = BeatLabelCount(record, Session::kLabelHR);
        return true;
    }
    // Whether the program holds every one of the values packed.
    bool AllPacked(const SProbe& p) const { return p.Count("packedBeatRR") == rr && p.Count("packedBeatHR") == hr; }
    // The program holds all of them packed but fewer than `unpacked` of each kind.
    void ExpectPackedBut(const SProbe& p, long unpacked, const std::string& step = {}) const {
        EXPECT_GT(p.Count("packedBeatRR"), rr - unpacked) << step;
        EXPECT_GT(p.Count("packedBeatHR"), hr - unpacked) << step;
    }
};

} // namespace Velt::TestSupport
