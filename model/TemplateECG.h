#pragma once
// A beat template: a representative-beat ECG holding the averaged waveform of beats of one type and shape, with its
// number, beat type, rank among the templates of its type and the positions of its beats in start order.

#include "model/ECGAnnotationSet.h"
#include "model/MedianECG.h"

#include <map>
#include <memory>
#include <vector>

namespace Velt {

class CTemplateECG : public CMedianECG {
public:
    using BeatPosition = CECGAnnotationSet::iterator;

    CTemplateECG(int templateNumber, int beatType);
    ~CTemplateECG() override = default;

    // "CTemplateECG::GetAnnotation index out of boundary" at or past the beat count.
    BeatPosition GetAnnotation(unsigned index) const;
    // Adds the beat in start order and returns its index; a beat already there keeps its index. "Beat type do not
    // match template type" and "Beat annotation has an invalid start sample" refuse it.
    unsigned AddBeat(BeatPosition beat);
    // Removes the beat and returns the index it had; -1 when the beat is not in the template.
    int RemoveBeat(BeatPosition beat);

    int m_nTemplateNumber;
    int m_nBeatType;
    int m_nRank = 0;
    int m_nBeatCount = 0;
    std::vector<BeatPosition> m_vBeats;
};

using CTemplateECGPtr = std::shared_ptr<CTemplateECG>;

// The recording's templates by number (ascending).
class CTemplatesContainer : public std::map<unsigned, CTemplateECGPtr> {
public:
    // The template at a rank in number order; "CTemplatesContainer::GetTemplateByPos - Pos out of boundary".
    CTemplateECG* GetTemplateByPos(unsigned position) const;
    // The template of a number; null when none (also for -1).
    CTemplateECG* GetTemplate(int templateNumber) const;
    // The templates of a beat type, most beats first; equal counts in descending number order.
    std::vector<CTemplateECG*> GetTemplatesOfGroup(int beatType) const;
    // The distinct beat types in order of first appearance by number.
    std::vector<int> GetTemplateTypes() const;
};

} // namespace Velt
