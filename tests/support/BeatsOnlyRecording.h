#pragma once
// A recording that holds annotations and no signal: every window reads as empty channels. Benchmarks and tests of
// the annotation-side work (rhythm analysis, editing, sessions) fill its annotation set and never look at samples.

#include "model/Holter.h"

namespace Velt::Testing {

class CBeatsOnlyRecording : public CHolter {
public:
    explicit CBeatsOnlyRecording(unsigned rate, int leads = 2) : CHolter("BENCH", "") {
        SetSampleRate(rate);
        SetResolution(5);
        SetNumberOfLeads(leads);
    }
    CHolterECGPtr GetChunck(unsigned start, unsigned count) override { return CreateChunk(start, count); }
};

} // namespace Velt::Testing
