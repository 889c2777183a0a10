#pragma once
// Comparing the recording's top-level annotations before and after an editing step with the step's record.

#include "model/editing/ChangedDataDetails.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <set>
#include <tuple>

namespace Velt::StripEditor::Testing {

using namespace Velt::AnnotationSpecification;

// One top-level annotation as (type, mode, start, end) for comparing trees; NaN ends read as -1. A beat inside a
// noise region counts as the beat it was: the region holds it unconfirmed, and taking the region away confirms it.
using Key = std::tuple<int, int, double, double>;

inline Key KeyOf(const CECGAnnotation& a) {
    CAnnotationID id = a.GetAnnotationID();
    if (id.GetMode() == AM_UNCONFIRMED_BEAT)
        id.ConfirmBeat();
    return {int(id.GetType()), int(id.GetMode()), a.GetStart(), std::isnan(a.GetEnd()) ? -1.0 : a.GetEnd()};
}

inline std::multiset<Key> TopLevel(const CECGAnnotationSet& set) {
    std::multiset<Key> out;
    for (auto it = set.BeginTop(); it != set.EndTop(); ++it)
        out.insert(KeyOf(**it));
    return out;
}

inline std::multiset<Key> Minus(const std::multiset<Key>& a, const std::multiset<Key>& b) {
    std::multiset<Key> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

// Every top-level annotation that the step took away is in the record as deleted or as the earlier state of a
// change, and every one it brought is there as added or as a later state: what undo needs to restore the tree.
inline void ExpectRecordExplains(const Editing::CChangedDataDetails& record, const std::multiset<Key>& before,
                                 const std::multiset<Key>& after) {
    std::multiset<Key> gone, come;
    for (const auto& entry : record.m_vDeleted)
        gone.insert(KeyOf(entry.m_Annotation));
    for (const auto& entry : record.m_vModified) {
        gone.insert(KeyOf(entry.m_PreviousAnnotation));
        come.insert(KeyOf(entry.m_Annotation));
    }
    for (const auto& entry : record.m_vAdded)
        come.insert(KeyOf(entry.m_Annotation));
    for (const Key& key : Minus(before, after))
        EXPECT_TRUE(gone.count(key)) << "not recorded as removed: type " << std::get<0>(key) << " at "
                                     << std::get<2>(key);
    for (const Key& key : Minus(after, before))
        EXPECT_TRUE(come.count(key)) << "not recorded as added: type " << std::get<0>(key) << " at "
                                     << std::get<2>(key);
}

} // namespace Velt::StripEditor::Testing
