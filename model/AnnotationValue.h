#pragma once
// The two optional parts of an annotation: its extent (end and a second interval) and its value (a number with a
// unit, or a free text). The extent costs one null pointer until it is first written; the value is held in place
// (a day of beats gives every beat an RR value, so a value of its own on the heap would cost an allocation each),
// and only a free text goes to the heap. Copies are deep.

#include "model/StringHolder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Velt {

// Counts every change of an annotation's start or extent anywhere in the process, so that position summaries built
// from annotation trees (the chunk reader's window index) know when to rebuild.
std::atomic<std::uint64_t>& AnnotationPositionGeneration();
inline void NotePositionChange() {
    AnnotationPositionGeneration().fetch_add(1, std::memory_order_relaxed);
}

class CAnnotationExtent {
public:
    CAnnotationExtent() = default;
    CAnnotationExtent(const CAnnotationExtent& other);
    CAnnotationExtent& operator=(const CAnnotationExtent& other);
    ~CAnnotationExtent();

    void SetEnd(double position);
    void SetSecondStart(double position);
    void SetSecondEnd(double position);
    // NaN when there is no extent or the position was never set.
    double GetEnd() const;
    double GetSecondStart() const;
    double GetSecondEnd() const;
    bool HasExtent() const { return m_pData != nullptr; }
    void Clear();
    // Both absent, or all three positions equal within half a sample (NaN equals NaN only).
    bool operator==(const CAnnotationExtent& other) const;
    bool operator!=(const CAnnotationExtent& other) const { return !(*this == other); }

private:
    struct Data {
        double end, secondStart, secondEnd;
    };
    Data& Make();
    std::unique_ptr<Data> m_pData;
};

struct ValueAndUnit {
    float number = 0;
    std::string unit;
};

struct CAnnotationValueData {
    Model::CStringHolder text;
    float number;
    std::uint8_t unit = 0;
    CAnnotationValueData();
    std::string GetUnitName() const;
};

class CAnnotationValue {
public:
    CAnnotationValue() = default;
    CAnnotationValue(const CAnnotationValue& other);
    CAnnotationValue& operator=(const CAnnotationValue& other);
    ~CAnnotationValue();

    // "72 bpm" becomes the number 72 with the unit bpm; a text that is not a number with a known unit is kept as
    // text. Never throws.
    void SetText(const char* text);
    void SetText(const std::string& text) { SetText(text.c_str()); }
    // What SetText gives for the integer written in decimal, followed by a space and the unit when there is one
    // ("72 bpm", "5"), without writing and parsing the text.
    void SetInteger(int value, const char* unit = "");
    // The number (parsed from a textual value); "Error while casting annotation value" without a value.
    double GetNumber() const;
    // The number GetNumber gives; nothing without a value or when its text holds no number (a damaged file).
    std::optional<double> FindNumber() const;
    // The unit word (parsed from a textual value); "Error while casting annotation unit" without a value.
    std::string GetUnit() const;
    // "" without a value; "72 bpm", "120" or the stored text.
    std::string ToString() const;
    bool HasValue() const { return m_bHasValue; }
    // True for a numeric value (number not NaN).
    bool IsNumeric() const;
    void Clear();
    const CAnnotationValueData* GetData() const { return m_bHasValue ? &m_Data : nullptr; }

    bool operator==(const CAnnotationValue& other) const;
    bool operator!=(const CAnnotationValue& other) const { return !(*this == other); }

    // A number prefix and a unit of at most 6 characters; "Invalid Numeric" without a number, an empty message for
    // a unit that is too long.
    static ValueAndUnit ParseText(const std::string& text);
    // Writes a float as a text stream does by default: six significant digits, general format.
    static std::string FormatNumber(float number);

private:
    // Starts afresh: a value with no number, unit or text.
    CAnnotationValueData& Make();

    // Without a value, the data is as a fresh one is (no text held). The flag takes the data's tail padding, so
    // the whole value is as large as the data.
    [[no_unique_address]] CAnnotationValueData m_Data;
    bool m_bHasValue = false;
};

} // namespace Velt
