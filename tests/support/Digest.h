#pragma once
// A digest (64-bit FNV-1a) of what a run produced, for the tests and benchmarks that pin a result: the same result
// gives the same value, any change of it another.

#include "model/ECGAnnotationSet.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Velt::TestSupport {

class CDigest {
public:
    void Mix(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < size; ++i)
            m_nValue = (m_nValue ^ bytes[i]) * 1099511628211ULL;
    }
    template <typename T> void MixValue(const T& value) { Mix(&value, sizeof value); }
    // A text with its length first, so that the texts "ab", "c" and "a", "bc" differ.
    void MixText(const std::string& text) {
        MixValue(text.size());
        Mix(text.data(), text.size());
    }
    std::uint64_t Value() const { return m_nValue; }

private:
    std::uint64_t m_nValue = 1469598103934665603ULL;
};

// Every annotation of the set in pre-order: its depth, start, end, type and mode, with templateNumbers its template
// number, then its value text and label.
inline void MixAnnotations(CDigest& digest, const CECGAnnotationSet& set, bool templateNumbers) {
    for (auto it = set.begin(); it != set.end(); ++it) {
        int depth = 0;
        for (auto* n = it.node->parent; n; n = n->parent)
            ++depth;
        digest.MixValue(depth);
        digest.MixValue((*it)->GetStart());
        digest.MixValue((*it)->GetEnd());
        digest.MixValue(int((*it)->GetType()));
        digest.MixValue(int((*it)->GetMode()));
        if (templateNumbers)
            digest.MixValue(int((*it)->GetTemplateNumber()));
        const std::string value = (*it)->GetValueText() + "|" + (*it)->GetAnnotationID().GetLabel();
        digest.Mix(value.data(), value.size());
    }
}

} // namespace Velt::TestSupport
