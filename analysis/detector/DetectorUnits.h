#pragma once
// The units of the beat detector's quantities, named in the types of its fields and arguments: amplitudes in
// detector units of 10 µV (100 per millivolt) times the input's gain (a power of two that brings every recording to
// about the same QRS amplitude, 1 for most), durations in samples at the internal rate (90 to 128 per second),
// positions as values of the sample counter at the internal rate or as samples of the source at its own rate, and the
// durations the rules use, fixed in internal samples when an analysis starts.

#include <cstdint>

namespace Velt::Sordel {

using Units10uV = int;              // an amplitude, or a difference of samples: 10 µV each, 100 per millivolt
using InternalSamples = int;        // a duration in samples at the internal rate
using InternalTime = std::int64_t;  // a position: a value of the sample counter, in samples at the internal rate
using SourceSamples = std::int64_t; // a position in samples of the source, at its own rate
using SamplesPerSecond = int;       // a sample rate

// The durations the rules name in milliseconds, as samples at the internal rate: ms(N) = round(N x rate / 1000).
struct SDurations {
    static InternalSamples Ms(int milliseconds, SamplesPerSecond rate) { return (milliseconds * rate + 500) / 1000; }

    explicit SDurations(SamplesPerSecond internalRate = 100)
        : rate(internalRate), ms25(Ms(25, internalRate)), ms40(Ms(40, internalRate)), ms42(Ms(42, internalRate)),
          ms50(Ms(50, internalRate)), ms75(Ms(75, internalRate)), ms100(Ms(100, internalRate)),
          ms110(Ms(110, internalRate)), ms117(Ms(117, internalRate)), ms200(Ms(200, internalRate)),
          ms250(Ms(250, internalRate)), ms300(Ms(300, internalRate)), ms350(Ms(350, internalRate)),
          ms367(Ms(367, internalRate)), ms400(Ms(400, internalRate)), ms600(Ms(600, internalRate)),
          ms670(Ms(670, internalRate)), ms850(Ms(850, internalRate)), twoSeconds(2 * internalRate),
          threeSeconds(3 * internalRate) {}

    SamplesPerSecond rate;
    InternalSamples ms25, ms40, ms42, ms50, ms75, ms100, ms110, ms117, ms200, ms250, ms300, ms350, ms367, ms400, ms600,
        ms670, ms850, twoSeconds, threeSeconds;
};

} // namespace Velt::Sordel
