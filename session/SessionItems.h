#pragma once
// The items of a session file's sections: plain value types with their defaults, an encoder that appends the item
// to a section's payload and a decoder that reads one item and checks it.

#include "session/ByteStream.h"
#include "session/SessionTables.h"

#include <boost/date_time/posix_time/ptime.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Velt::Session {

// A record field, demographics text or a label attached to another item. Only code 20 carries a name of its own,
// stored before the separator "$#$".
struct LabelItem {
    std::string text;
    std::int16_t code = kLabelUndef;

    LabelItem() = default;
    LabelItem(std::int16_t labelCode, const std::string& value, const std::string& name = std::string())
        : code(labelCode) {
        Set(value, name);
    }
    // "Invalid label" for a name on any code but 20.
    void Set(const std::string& value, const std::string& name);
    std::string GetValue() const;
    std::string GetName() const;

    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const LabelItem&) const = default;
};

inline constexpr const char* kLabelSeparator = "$#$";
// The name of the record labels (code 20) that keep the reader's messages about a recording that may be damaged.
inline constexpr const char* kReadingProcessLabelName = "Reading process information";

struct NoiseItem {
    std::uint16_t code = 300;
    double start = -9.0;
    double end = -9.0;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const NoiseItem&) const = default;
};

struct BeatItem {
    std::uint16_t code = 100;
    double position = -9.0;
    std::vector<LabelItem> labels;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const BeatItem&) const = default;
};

struct RhythmItem {
    std::uint16_t code = 228;
    double start = -9.0;
    double end = -9.0;
    std::vector<LabelItem> labels;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const RhythmItem&) const = default;
};

struct EventStripItem {
    std::string text;
    double start = 0.0;
    double end = 0.0;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const EventStripItem&) const = default;
};

struct RRItem {
    // Every item takes as many bytes in a file.
    static constexpr std::size_t kWrittenBytes = sizeof(double) + sizeof(std::int32_t);
    double position = -9.0;
    std::int32_t value = -9;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const RRItem&) const = default;
};

struct AlarmItem {
    std::uint16_t code = 500;
    std::string text;
    double start = -9.0;
    double end = -9.0;
    std::string secondText; // from version 1.2
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const AlarmItem&) const = default;
};

struct AnalysisWindowItem {
    boost::posix_time::ptime startTime;
    std::int32_t duration = 0; // whole seconds, never 0 when stored
    std::string name;
    std::string secondText;
    std::string thirdText; // the window's ECG strip: base64 of an aECG document
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const AnalysisWindowItem&) const = default;
};

struct TimePointWindowItem {
    boost::posix_time::ptime startTime;
    std::int32_t duration = 0; // whole seconds, never 0 when stored
    std::string name;
    std::string secondText; // from version 1.1
    std::int32_t value = 0;
    std::vector<AnalysisWindowItem> windows; // from version 1.1
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const TimePointWindowItem&) const = default;
};

struct ProtocolEventItem {
    boost::posix_time::ptime time;
    std::string name; // never empty when stored
    std::string secondText;
    void Write(CByteWriter& out) const;
    void Read(CByteReader& in);
    bool operator==(const ProtocolEventItem&) const = default;
};

} // namespace Velt::Session
