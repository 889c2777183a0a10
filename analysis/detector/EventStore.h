#pragma once
// What the beat detector finds, as events in time order: beats (code = template identity 1 to 32767), noise
// starts and ends, calibration pulses and the end of data. Each minute of the analysed range ends as one compact
// block of 4-byte events (16-bit position difference to the previous event, 16-bit code); the minute being written
// and the next one are open rings in which an event arriving out of order is inserted at its place.

#include "analysis/detector/DetectorUnits.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Velt::Sordel {

class CEventStore {
public:
    static constexpr std::uint16_t kFiller = 0x8000;
    static constexpr std::uint16_t kNoiseEnd = 0x8001;
    static constexpr std::uint16_t kNoiseStart = 0x8002;
    static constexpr std::uint16_t kCalibration = 0x8003;
    static constexpr std::uint16_t kEndOfData = 0x8004;

    struct SEvent {
        InternalTime position = 0; // internal samples from the first analysed sample
        std::uint16_t code = 0;
        bool operator==(const SEvent&) const = default;
    };

    // Minutes [0, minuteCount) of samplesPerMinute positions each; forgets every earlier event.
    void Reset(int minuteCount, InternalSamples samplesPerMinute);
    // Positions count samples from the first analysed sample; negative ones are recorded at 0.
    void Record(InternalTime position, std::uint16_t code);
    // Replaces every beat code through the map (index = old tid); codes beyond the map stay.
    void RemapBeats(const std::vector<std::uint16_t>& map);
    // Closes the open rings; afterwards every event is in a block.
    void CloseAll();
    // Every event in time order (closed blocks, then the open rings).
    void ForEach(const std::function<void(const SEvent&)>& visit) const;
    std::vector<SEvent> Events() const;

private:
    void CloseOldest();

    InternalSamples m_nSamplesPerMinute = 1;
    std::vector<std::vector<std::uint32_t>> m_Blocks; // code in the high half, difference in the low half
    InternalTime m_nLastClosedPosition = 0;           // position of the last event in a closed block
    int m_nOpenMinute = 0;                            // the minute of the first open ring
    std::vector<SEvent> m_Rings[2];
};

} // namespace Velt::Sordel
