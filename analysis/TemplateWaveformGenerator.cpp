/*
 * Groups beats into templates, gives each template an averaged waveform and merges templates whose
 * waveforms are alike. GenerateTemplates runs the full path: it empties the container, sorts the
 * source beats into templates, computes the waveforms and then merges type by type. Waveforms have
 * to come before merging, since templates without channels are not compared. The editing methods
 * change which beats a template holds, or where they lie, then recompute the templates affected
 * and can record each change with the annotation as it was. Progress, stage and status text are
 * kept in atomics and behind a mutex, so they can be read while a run is going on.
 */
#include "analysis/TemplateWaveformGenerator.h"

#include "logging/Logger.h"
#include "model/Rounding.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <unordered_map>

namespace Velt::Sordel {

namespace AS = AnnotationSpecification;

namespace {

constexpr const char* kSourceName = "TemplateGenerator";
constexpr const char* kMergingOff = "Auto Merging is tourned OFF: templates not merged ";

// Limits a value to -32767..32767, so 40000 becomes 32767 and -32768 becomes -32767.
std::int16_t ToSample(std::int64_t value) {
    return std::int16_t(std::clamp<std::int64_t>(value, std::numeric_limits<std::int16_t>::min() + 1,
                                                 std::numeric_limits<std::int16_t>::max()));
}

// Takes beats out of their templates as CTemplatesModifier::RemoveBeat does one after the other, but makes each
// template's list anew once at the end: taken one by one out of a day's template, each beat cost a search and a move
// of all the beats after it. Until Finish the templates stand as they were; Remove answers as though they did not.
class CBeatRemoval {
public:
    using BeatPosition = CTemplatesModifier::BeatPosition;

    explicit CBeatRemoval(CTemplatesModifier& modifier) : m_Modifier(modifier) {}
    // Whether the beat's template still exists once the beat is taken out of it (false for a beat without one).
    bool Remove(BeatPosition beat) {
        if (!beat.node || !(*beat)->HasTemplate())
            return false;
        // The number is read from the beat itself, so a caller that renumbers beats has to call
        // Remove before it sets the new number.
        const int number = (*beat)->GetTemplateNumber();
        auto found = m_Pending.find(number);
        if (found == m_Pending.end()) {
            CTemplateECG* templ = m_Modifier.GetTemplatesContainer()->GetTemplate(number);
            if (!templ)
                return false;
            found = m_Pending.emplace(number, SPending{templ, {}, 0, false}).first;
        }
        SPending& pending = found->second;
        // Once its last beat is spoken for, a template counts as gone for the rest of the batch
        // although it still stands in the container.
        if (pending.erased)
            return false;
        m_bRank = true;
        // Example with a template of beats A, B and C: asking for A, A, B makes three asks, but
        // Taken finds two beats and the template stays; asking for C then finds all three, and it
        // is marked erased.
        ++pending.asked[beat.node];
        // A beat the template does not hold leaves its count as it is, so the template can lose its last beat only
        // once it has been asked for as many as it counts: only then is it looked through.
        if (++pending.asks >= pending.templ->m_nBeatCount && Taken(pending, false) == pending.templ->m_nBeatCount)
            pending.erased = true;
        return !pending.erased;
    }
    // Each beat taken leaves its template's list where it stood first; an emptied template is erased.
    void Finish() {
        // From here on the templates really change. An erased template goes as a whole, so its
        // list is not worked through; the others lose their beats and as many from their count.
        for (auto& [number, pending] : m_Pending) {
            if (pending.erased)
                m_Modifier.GetTemplatesContainer()->erase(unsigned(number));
            else
                pending.templ->m_nBeatCount -= Taken(pending, true);
        }
        m_Pending.clear();
        // One ranking after all lists and counts are final replaces one per beat; it is left out
        // when no ask reached an existing template.
        if (m_bRank)
            m_Modifier.RenumberTemplates();
        m_bRank = false;
    }

private:
    // What has been asked of one template so far. The pointer is kept across calls, which holds
    // because this class erases nothing before Finish.
    struct SPending {
        CTemplateECG* templ;
        // How often each beat was asked for, and in all; the template's count stands as it was until Finish.
        std::unordered_map<const void*, int> asked;
        // Counts repeated beats and beats missing from the list too, so it is at least as large as
        // what Taken can find.
        int asks;
        // Set when the asks cover every beat of the template; Finish then erases it.
        bool erased;
    };
    // How many of the beats asked for the template holds (each asked for as often as it stands in its list at
    // most); with `take`, the list loses them, each where it stands first.
    static int Taken(SPending& pending, bool take) {
        // Works on a copy, so a trial count leaves the asks intact for the run in Finish.
        std::unordered_map<const void*, int> left = pending.asked;
        int taken = 0;
        // Each call uses up one ask, so it must run once per list entry. It captures by reference
        // because remove_if takes its predicate by value, and the copies have to share the same
        // counters.
        auto holds = [&](const BeatPosition& b) {
            const auto found = left.find(b.node);
            if (found == left.end() || found->second == 0)
                return false;
            // A beat asked for once but listed twice loses one entry and keeps the other.
            --found->second;
            ++taken;
            return true;
        };
        std::vector<BeatPosition>& beats = pending.templ->m_vBeats;
        if (take)
            beats.erase(std::remove_if(beats.begin(), beats.end(), holds), beats.end());
        else
            for (const BeatPosition& b : beats)
                holds(b);
        return taken;
    }

    CTemplatesModifier& m_Modifier;
    // Keyed by template number; an entry lives from the first ask for that template until Finish.
    std::map<int, SPending> m_Pending;
    bool m_bRank = false;
};

// The caller has to copy the annotation before altering it, since the new state is read from the
// altered beat.
Editing::CChangesObject Change(const CECGAnnotation& after, const CECGAnnotation& before) {
    Editing::CChangesObject change(after);
    change.m_PreviousAnnotation = before;
    return change;
}

} // namespace

// Runs as the argument of the base constructor, before any member is set up, so it must not touch
// members.
CTemplatesContainer* CTemplateWaveformGenerator::CheckedTemplates(CHolter* holter, CTemplatesContainer* templates) {
    // The missing recording is the caller's fault to report, before the base refuses the missing container.
    if (!holter)
        throw std::runtime_error("CTemplateWaveformGenerator: pHolterDoc is NULL");
    return templates;
}

// A null recording is passed on with null parts instead of being dereferenced, so that
// CheckedTemplates can throw its own message.
CTemplateWaveformGenerator::CTemplateWaveformGenerator(CHolter* holter, CVeltBeatDetectorOptions* options,
                                                       Logging::CLogger* logger)
    : CTemplateWaveformGenerator(holter, holter ? &holter->GetAnnotationSet() : nullptr,
                                 holter ? &holter->GetTemplates() : nullptr, options, logger) {}

// Options and logger may be null. Without options a run uses up to 300 beats per template, lead
// mask 3, threshold 940, no lag and merging switched on; without a logger nothing is logged.
CTemplateWaveformGenerator::CTemplateWaveformGenerator(CHolter* holter, CECGAnnotationSet* beatSource,
                                                       CTemplatesContainer* templates,
                                                       CVeltBeatDetectorOptions* options, Logging::CLogger* logger)
    : CTemplatesModifier(CheckedTemplates(holter, templates)), m_pOptions(options), m_pLogger(logger),
      m_pHolter(holter), m_pBeatSource(beatSource) {}

void CTemplateWaveformGenerator::SetStatusText(const std::string& text) {
    std::lock_guard lock(m_StatusMutex);
    m_StatusText = text;
}

// The copy is made while the lock is held, so a caller does not see a text that is half replaced.
std::string CTemplateWaveformGenerator::GetStatusText() const {
    std::lock_guard lock(m_StatusMutex);
    return m_StatusText;
}

// The shares say how much of the whole bar each stage takes. A negative waveform or merging share
// tells the stage that no caller has set one, and it then sets its own.
void CTemplateWaveformGenerator::SetShares(int adding, int waveform, int merging) {
    m_nAddingShare.store(adding);
    m_nWaveformShare.store(waveform);
    m_nMergingShare.store(merging);
}

// Adds the full shares of the earlier stages to the finished part of the current one. With shares
// 0, 35 and 65 and merging at 40, the result is 65 * 0.4 + 35 = 61. Negative shares count as 0.
int CTemplateWaveformGenerator::GetProgress() const {
    const double adding = std::max(0, m_nAddingShare.load());
    const double waveform = std::max(0, m_nWaveformShare.load());
    const double merging = std::max(0, m_nMergingShare.load());
    switch (m_nStage.load()) {
    case 1:
        return int(std::lround(adding * m_fAddingProgress.load() / 100));
    case 2:
        return int(std::lround(waveform * m_fWaveformProgress.load() / 100 + adding));
    case 3:
        return int(std::lround(merging * m_fMergingProgress.load() / 100 + waveform + adding));
    default:
        return 0;
    }
}

void CTemplateWaveformGenerator::Log(const std::string& message, int line) const {
    if (m_pLogger)
        m_pLogger->Log(Logging::INFO, kSourceName, line, message);
}

// Looks at the annotations rather than the container, and includes unconfirmed beats so that their
// numbers are not handed out again. The -1 for no numbered beat makes the first new number 0.
int CTemplateWaveformGenerator::HighestTemplateNumber() const {
    int highest = -1;
    if (!m_pBeatSource)
        return highest;
    for (auto it = m_pBeatSource->begin(); it != m_pBeatSource->end(); ++it) {
        const CECGAnnotation& a = **it;
        if ((a.GetMode() == AS::AM_BEAT || a.GetMode() == AS::AM_UNCONFIRMED_BEAT) && a.GetTemplateNumber() != -1)
            highest = std::max(highest, a.GetTemplateNumber());
    }
    return highest;
}

void CTemplateWaveformGenerator::EmptyTemplates() {
    m_pTemplates->clear();
}

// Spreads the choice over the whole list instead of taking the first beats. For n = 10 and
// maxBeats = 7 the step is 2: the first pass takes 0, 2, 4, 6, 8, the second starts at 1 + 2 and
// takes 3 and 5, which makes seven. The result is therefore not in ascending order.
std::vector<int> CTemplateWaveformGenerator::SelectBeats(int n, int maxBeats) {
    std::vector<int> chosen;
    if (n <= 0)
        return chosen;
    // Rounded up, so one pass does not exceed maxBeats: 10 beats with a limit of 4 give step 3 and
    // the indices 0, 3, 6, 9. With no more beats than the limit the step is 1 and every beat is
    // taken.
    int step = maxBeats >= 1 ? (n + maxBeats - 1) / maxBeats : 1;
    int idx = 0, divisor = 1, used = 0;
    while (used < maxBeats && used != n) {
        chosen.push_back(idx);
        ++used;
        // At the end of a pass the next pass starts in the middle of the gaps the previous one left.
        if (step >= 1 && idx + step >= n) {
            // The divisor grows with each pass, so later passes use smaller steps.
            step = step / divisor;
            ++divisor;
            idx = step / 2;
        }
        idx += step;
        if (idx >= n)
            break;
    }
    return chosen;
}

// Cuts a window around each chosen beat, from 0.4 s before its start to 0.8 s after it, and
// averages the windows sample by sample for each lead in the mask. At 250 samples per second that
// is 100 samples before the start in a window of 300. With templates switched off the old waveform
// is left as it was.
void CTemplateWaveformGenerator::ComputeTemplateWaveform(CTemplateECG* templ) {
    if (!m_pHolter || !templ || (m_pOptions && m_pOptions->GetDoTemplates() == 0))
        return;
    // Shared by all templates: it describes the leads of the template computed last, in the order
    // of its channels.
    m_vUsedLeads.clear();
    templ->clear();

    const int maxBeats = m_pOptions ? m_pOptions->GetMaxNumOfBeats() : 300;
    const int mask = m_pOptions ? m_pOptions->GetChnlMaskTemplates() : 3;
    const std::vector<int> chosen = SelectBeats(int(templ->m_vBeats.size()), maxBeats);
    const double f = m_pHolter->GetSampleRate();
    const std::int64_t pre = std::int64_t(0.4 * f);
    const std::int64_t length = std::int64_t(1.2 * f);
    const std::int64_t total = m_pHolter->GetSamplesPerLead();
    const bool single = templ->m_vBeats.size() == 1;

    // 64-bit sums: up to 100,000 beats of 16-bit samples are added into one entry.
    std::vector<std::vector<std::int64_t>> sums;
    std::vector<CShortDataChannel*> channels;
    bool first = true;
    for (int index : chosen) {
        const double beatStart = (*templ->m_vBeats[std::size_t(index)])->GetStart();
        std::int64_t from = std::int64_t(beatStart) - pre;
        std::int64_t pad = 0;
        // A window that begins before the recording is shifted, not shortened: with beatStart 60
        // and pre 100 it would begin at -40, so reading starts at 0 and the sums at column 40.
        // Sample 60 then still lands in column 100 like the start of the other beats.
        if (from < 0) {
            pad = -from;
            from = 0;
        }
        // Cuts the window at the end of the recording; a beat starting too far beyond it gives 0
        // instead of a negative count.
        const std::int64_t count = std::max<std::int64_t>(0, std::min(length, total - from));
        CHolterECGPtr ecg = m_pHolter->GetChunck(unsigned(from), unsigned(count));
        if (!ecg)
            continue;
        for (std::size_t lead = 0; lead < ecg->size(); ++lead) {
            // The mask has 32 bits, and shifting by 32 or more is undefined.
            if (lead >= 32 || !(mask & (1 << lead)))
                continue;
            const CShortDataChannel& source = *(*ecg)[lead];
            // The first chunk that can be read decides which channels exist; the later ones just
            // add to them.
            if (first) {
                m_vUsedLeads.push_back(int(lead));
                channels.push_back(
                    templ->AddChannel(source.GetLeadID(), m_pHolter->GetResolution(), int(f), std::size_t(length)));
                sums.emplace_back(std::size_t(length), 0);
            }
            // Position of the lead among the used ones, which indexes channels and sums alike:
            // with mask 5, lead 2 has k = 1. A lead the first chunk did not have gives the size of
            // the list and is skipped.
            const std::size_t k =
                std::size_t(std::find(m_vUsedLeads.begin(), m_vUsedLeads.end(), int(lead)) - m_vUsedLeads.begin());
            if (k >= channels.size())
                continue;
            const std::int64_t usable = std::min<std::int64_t>(count, std::int64_t(source.size())) - pad;
            for (std::int64_t j = 0; j < usable; ++j) {
                if (single)
                    channels[k]->push_back(source[std::size_t(j)]);
                else if (j + pad < length)
                    sums[k][std::size_t(j + pad)] += source[std::size_t(j)];
            }
        }
        first = false;
    }
    // The sum is divided by the number of chosen beats, so wherever a window reached beyond the
    // recording that beat counts as zero.
    if (!single && !chosen.empty())
        for (std::size_t k = 0; k < channels.size(); ++k)
            for (std::int64_t sum : sums[k])
                channels[k]->push_back(ToSample(RoundToIntChecked(double(sum) / double(chosen.size()))));

    if (templ->GetAnnotationSetCount() == 0)
        templ->AddAnnotationSet();
    CECGAnnotationSet* set = templ->GetAnnotationSet(0);
    // The set is reused on each recomputation; without this the markers would pile up.
    set->Clear();
    // No channel was made, because the mask selects no lead of the recording or no chunk could be
    // read. The exception goes to the caller, and the template keeps neither waveform nor marker.
    if (templ->empty())
        throw std::out_of_range("Requested lead is not available");
    CECGAnnotationPtr fiducial = set->AddAnnotationOfType(AS::ANNOTATION_TYPE(templ->m_nBeatType));
    // Marks the beat start at the same 0.4 s that every window begins ahead of it, column 100 at
    // 250 samples per second.
    fiducial->SetStart(0.4 * (*templ)[0]->GetSampleRate());
}

void CTemplateWaveformGenerator::DeleteBeatsFromTemplates(const std::vector<BeatPosition>& beats) {
    std::set<int> touched;
    CBeatRemoval removal(*this);
    for (const BeatPosition& beat : beats) {
        if ((*beat)->GetMode() != AS::AM_BEAT || !(*beat)->HasTemplate())
            continue;
        const int number = (*beat)->GetTemplateNumber();
        if (removal.Remove(beat))
            touched.insert(number);
    }
    // Must come before the waveforms are computed: until then the lists still hold the beats to be
    // taken out.
    removal.Finish();
    // A number noted early may belong to a template that a later beat of the batch emptied, hence
    // the new lookup.
    for (int number : touched)
        if (CTemplateECG* templ = m_pTemplates->GetTemplate(number))
            ComputeTemplateWaveform(templ);
}

// Beats that already carry a template number join that template; the others each start a new one,
// which is at once offered for merging. A stop request empties the whole container, not just what
// this call added.
void CTemplateWaveformGenerator::AddBeatsToTemplates(const std::vector<BeatPosition>& beats) {
    const int highest = HighestTemplateNumber();
    std::set<int> noted;
    m_nStage.store(1);
    for (const BeatPosition& beat : beats) {
        if (IsStopRequested()) {
            EmptyTemplates();
            return;
        }
        CECGAnnotation& annotation = **beat;
        if (annotation.GetMode() != AS::AM_BEAT)
            continue;
        const bool hadTemplate = annotation.HasTemplate();
        if (!hadTemplate) {
            int number = highest + 1;
            // Steps over numbers taken by templates made earlier in this loop; a number freed by a
            // merge can be used again.
            while (m_pTemplates->GetTemplate(number))
                ++number;
            annotation.SetTemplateNumber(number);
        }
        CTemplateECG* templ = GetOrCreateTemplate(annotation.GetTemplateNumber(), int(annotation.GetType()));
        AddBeat(beat);
        // A new template needs its waveform right away, since merging compares waveforms.
        // Templates that were named beforehand are noted and computed once after the loop, however
        // many beats they gained.
        if (!hadTemplate) {
            ComputeTemplateWaveform(templ);
            AutoMergeTemplate(templ);
        } else {
            noted.insert(annotation.GetTemplateNumber());
        }
        // Adding beats makes up 80 of the stage's 100 and recomputing 18; with 5 beats each step
        // is 16.
        m_fAddingProgress.store(m_fAddingProgress.load() + 80.0f / float(beats.size()));
    }
    for (int number : noted) {
        if (IsStopRequested()) {
            EmptyTemplates();
            return;
        }
        // The template may have been absorbed by a merge in the loop above.
        if (CTemplateECG* templ = m_pTemplates->GetTemplate(number))
            ComputeTemplateWaveform(templ);
        m_fAddingProgress.store(m_fAddingProgress.load() + 18.0f / float(noted.size()));
    }
}

// Beats that shared an old template share a new one: with 9 as the highest number, beats from
// templates 3, 5 and 3 get 10, 11 and 10. newType just decides whether new numbers are given; the
// type itself is read from each annotation when the template is created, so it has to be set
// before.
void CTemplateWaveformGenerator::MoveBeatsToNewTemplates(const std::vector<BeatPosition>& beats,
                                                         AS::ANNOTATION_TYPE newType) {
    if (beats.empty() || !m_pHolter)
        return;
    int next = HighestTemplateNumber() + 1;
    std::set<int> oldTemplates;
    std::map<int, int> newNumbers; // old template number -> new one
    std::vector<int> order;        // new numbers in the order of first appearance
    if (AS::GetAnnotationMode(newType) == AS::AM_BEAT) {
        CBeatRemoval removal(*this);
        for (const BeatPosition& beat : beats) {
            CECGAnnotation& annotation = **beat;
            if (annotation.GetMode() != AS::AM_BEAT || !annotation.HasTemplate())
                continue;
            const int old = annotation.GetTemplateNumber();
            // Comes before SetTemplateNumber below, because Remove finds the old template through
            // the number the beat still carries.
            if (removal.Remove(beat))
                oldTemplates.insert(old);
            auto [it, inserted] = newNumbers.emplace(old, next);
            if (inserted) {
                order.push_back(next);
                ++next;
            }
            annotation.SetTemplateNumber(it->second);
        }
        // Takes the beats out of their old lists before those waveforms are recomputed and before
        // the beats are added again.
        removal.Finish();
    }
    for (int number : oldTemplates)
        if (CTemplateECG* templ = m_pTemplates->GetTemplate(number))
            ComputeTemplateWaveform(templ);
    // The moved beats carry numbers by now, so this call computes their templates but does not
    // offer them for merging; the loop below does that.
    AddBeatsToTemplates(beats);
    // Offered for merging in the order of the old template numbers they came from.
    for (const auto& [old, number] : newNumbers)
        if (CTemplateECG* templ = m_pTemplates->GetTemplate(number))
            AutoMergeTemplate(templ);
}

// Hands out the numbers first, first + 1 and so on: three beats from 12 on become templates 12, 13
// and 14. The caller has to see that these are free, as an entry already under such a number is
// replaced.
void CTemplateWaveformGenerator::ExplodeTemplate(CTemplateECG* templ, int first, ChangeList* changes) {
    if (!templ)
        return;
    // The template's beats leave it together, each made a template of its own: taken out one by one, each beat
    // cost a search of the list, a move of the beats after it and a ranking of every template made so far.
    const std::vector<BeatPosition> beats = std::move(templ->m_vBeats);
    // From here on templ may no longer exist; its beats live on in the local list.
    m_pTemplates->erase(unsigned(templ->m_nTemplateNumber));
    int next = first;
    for (const BeatPosition& beat : beats) {
        const CECGAnnotation before = **beat;
        (*beat)->SetTemplateNumber(next);
        auto single = std::make_shared<CTemplateECG>(next, int((*beat)->GetType()));
        (*m_pTemplates)[unsigned(next)] = single;
        single->AddBeat(beat);
        ComputeTemplateWaveform(single.get());
        if (changes)
            changes->push_back(Change(**beat, before));
        ++next;
    }
    // Once at the end, when all the single templates are in place.
    RenumberTemplates();
}

// A zero shift returns before anything is recorded, so it leaves no entry in the changes.
void CTemplateWaveformGenerator::ShiftBeat(BeatPosition beat, double shift, ChangeList* changes) {
    if (!beat.node || (*beat)->GetMode() != AS::AM_BEAT || shift == 0)
        return;
    const CECGAnnotation before = **beat;
    (*beat)->Shift(shift);
    if (changes)
        changes->push_back(Change(**beat, before));
    // A beat that belongs to no existing template is shifted all the same; there is just no
    // waveform to renew.
    if (CTemplateECG* templ = m_pTemplates->GetTemplate((*beat)->GetTemplateNumber()))
        ComputeTemplateWaveform(templ);
}

// All beats move by the same amount, so their order in the list is kept. The waveform is computed
// once after the loop, not after each beat.
void CTemplateWaveformGenerator::ShiftTemplateBeats(CTemplateECG* templ, double shift, ChangeList* changes) {
    if (!templ)
        return;
    for (unsigned i = 0; i < templ->m_vBeats.size(); ++i) {
        const BeatPosition beat = templ->GetAnnotation(i);
        const CECGAnnotation before = **beat;
        (*beat)->Shift(shift);
        if (changes)
            changes->push_back(Change(**beat, before));
    }
    ComputeTemplateWaveform(templ);
}

// Folds the given templates into the one with the most beats; on a tie the one named first wins,
// so counts 5, 9, 9 choose the second. Templates of another beat type are left alone. The pointers
// of absorbed templates must not be used afterwards.
void CTemplateWaveformGenerator::MergeTemplates(const std::vector<CTemplateECG*>& templates, bool recompute,
                                                ChangeList* changes) {
    CTemplateECG* target = nullptr;
    for (CTemplateECG* templ : templates)
        if (templ && (!target || templ->m_nBeatCount > target->m_nBeatCount))
            target = templ;
    if (!target)
        return;
    bool merged = false;
    for (CTemplateECG* templ : templates) {
        if (!templ || templ == target || templ->m_nBeatType != target->m_nBeatType)
            continue;
        const int number = templ->m_nTemplateNumber;
        for (const BeatPosition& beat : templ->m_vBeats) {
            const CECGAnnotation before = **beat;
            (*beat)->SetTemplateNumber(target->m_nTemplateNumber);
            if (changes)
                changes->push_back(Change(**beat, before));
        }
        // Both lists are in start order: one merge instead of an ordered insert per beat, which costs the square of
        // the beat count when two templates of a day's normal beats come together.
        std::vector<BeatPosition> beats;
        beats.reserve(target->m_vBeats.size() + templ->m_vBeats.size());
        // Both lists must be sorted by start for this to work. For equal starts the target's beats
        // come first.
        std::merge(target->m_vBeats.begin(), target->m_vBeats.end(), templ->m_vBeats.begin(), templ->m_vBeats.end(),
                   std::back_inserter(beats),
                   [](const BeatPosition& a, const BeatPosition& b) { return (*a)->GetStart() < (*b)->GetStart(); });
        target->m_vBeats = std::move(beats);
        // The count is set by hand because the list is replaced as a whole rather than through
        // AddBeat.
        target->m_nBeatCount = int(target->m_vBeats.size());
        DeleteTemplate(number);
        merged = true;
    }
    RenumberTemplates();
    // A caller that merges many pairs passes recompute as false and renews the waveform once at
    // the end, as MergeTemplatesOfType does.
    if (recompute && merged)
        ComputeTemplateWaveform(target);
}

// Gives the best correlation over lags from -maxLag to maxLag, between -1 and 1. For x = 0, 1, 0
// and y = 0, 0, 1, lag 0 gives -0.5 and lag 1, which compares x[j] with y[j + 1], gives 0.83.
// Means and divisor come from the whole segments, so a lag that leaves fewer overlapping samples
// tends to score lower.
double CTemplateWaveformGenerator::NormalizedCrossCorrelation(const std::vector<double>& x,
                                                              const std::vector<double>& y, int maxLag) {
    const std::size_t n = std::min(x.size(), y.size());
    if (n == 0)
        return -1;
    double mx = 0, my = 0;
    for (std::size_t j = 0; j < n; ++j) {
        mx += x[j];
        my += y[j];
    }
    mx /= double(n);
    my /= double(n);
    double sx = 0, sy = 0;
    for (std::size_t j = 0; j < n; ++j) {
        sx += (x[j] - mx) * (x[j] - mx);
        sy += (y[j] - my) * (y[j] - my);
    }
    const double c0 = std::sqrt(sx * sy);
    // A flat segment has no shape to compare: it correlates with nothing.
    if (c0 == 0)
        return -1;
    double best = -1;
    for (int k = -maxLag; k <= maxLag; ++k) {
        double s = 0;
        for (std::int64_t j = 0; j < std::int64_t(n); ++j) {
            const std::int64_t m = j + k;
            if (m >= 0 && m < std::int64_t(n))
                s += (x[std::size_t(j)] - mx) * (y[std::size_t(m)] - my);
        }
        best = std::max(best, s / c0);
    }
    return best;
}

// Merges two templates of one type when more than half of a's leads correlate above the threshold.
// After true one of the two is gone, and the caller has to find out which by its number.
bool CTemplateWaveformGenerator::TryMergeTemplates(CTemplateECG* a, CTemplateECG* b, bool recompute) {
    if (!a || !b || a->m_nBeatType != b->m_nBeatType || a->m_nTemplateNumber == b->m_nTemplateNumber)
        return false;
    try {
        if (a->empty() || b->empty() || a->GetLead(0)->size() != b->GetLead(0)->size())
            return false;
        const double f = a->GetSampleRate();
        // Compares the stretch from 0.35 s to 0.5 s of the waveform, around the beat start at 0.4
        // s. At 200 samples per second that is 30 samples from 70 on.
        const std::size_t from = std::size_t(0.35 * f);
        const std::size_t count = std::size_t(0.5 * f - 0.35 * f);
        const int threshold = m_pOptions ? m_pOptions->GetCrossCorrThreshold() : 940;
        const int delay = m_pOptions ? m_pOptions->GetCrossCorrDelay() : 0;
        // Turns the lag from milliseconds into samples: 20 ms at 200 samples per second are 4.
        const int maxLag = RoundToInt(delay / 1000.0 * f);
        const double leads = double(a->size());
        // More than half in whole leads: 1 of 1, 2 of 2, 2 of 3, 7 of 12.
        const double required = leads * 0.5 + 0.5;
        int matches = 0;
        for (std::size_t i = 0; i < a->size(); ++i) {
            const CShortDataChannel* x = a->GetLead(unsigned(i));
            // Matched by lead ID, not by position; a lead that b does not have counts as a miss.
            const CShortDataChannel* y = b->FindLead(x->GetLeadID());
            if (y) {
                std::vector<double> xs(count), ys(count);
                for (std::size_t j = 0; j < count; ++j) {
                    xs[j] = x->At(from + j);
                    ys[j] = y->At(from + j);
                }
                if (threshold / 1000.0 < NormalizedCrossCorrelation(xs, ys, maxLag))
                    ++matches;
            }
            if (matches >= 1 && matches >= required) {
                MergeTemplates({a, b}, recompute, nullptr);
                return true;
            }
            // Gives up as soon as the misses so far exceed what the rule allows. With 3 leads 2
            // are required and 1 miss is allowed, so two misses at the start end the comparison
            // before the third lead.
            if (!(leads - required >= double(int(i) - matches + 1)))
                return false;
        }
    } catch (const std::exception& e) {
        // Two templates that cannot be compared stay apart; the merging goes on with the others.
        if (m_pLogger)
            m_pLogger->Log(Logging::WARNING, __FILE__, __LINE__, std::string("Templates left unmerged: ") + e.what());
    }
    return false;
}

// Stops at the first merge, because templ may have been the one absorbed. The older template is
// passed first, so it stays when both hold equally many beats. The list can contain templ itself,
// which TryMergeTemplates refuses by its number.
void CTemplateWaveformGenerator::AutoMergeTemplate(CTemplateECG* templ) {
    if (!templ)
        return;
    for (CTemplateECG* other : m_pTemplates->GetTemplatesOfGroup(templ->m_nBeatType))
        if (TryMergeTemplates(other, templ, true))
            return;
}

// False means the run was stopped and the container emptied; with templates switched off it
// returns true without touching them.
bool CTemplateWaveformGenerator::GenerateTemplates() {
    SetStatusText("Generating Templates");
    const int doTemplates = m_pOptions ? m_pOptions->GetDoTemplates() : 1;
    const bool autoMerge = m_pOptions ? m_pOptions->GetAutoMerge() != 0 : true;
    if (doTemplates == 0)
        return true;
    Log("Start computing templates", __LINE__);
    // A negative share means the run stands alone: it drops an old stop request and divides the
    // bar itself. The merging share set here also keeps MergeTemplatesOfTypes from clearing a stop
    // request that arrives in between.
    if (m_nWaveformShare.load() < 0) {
        ClearStopRequest();
        SetShares(0, 100, 0);
        if (doTemplates != 999)
            SetShares(0, autoMerge ? 35 : 100, autoMerge ? 65 : 0);
    }
    m_fWaveformProgress.store(0);
    m_nStage.store(2);
    EmptyTemplates();
    AddBeats(m_pBeatSource);
    bool stopped = IsStopRequested();
    if (!stopped) {
        // Each template gets an equal part, 25 for four of them; an empty container would
        // otherwise divide by zero.
        const float share = m_pTemplates->empty() ? 0.0f : 100.0f / float(m_pTemplates->size());
        std::vector<CTemplateECG*> all;
        for (const auto& entry : *m_pTemplates)
            all.push_back(entry.second.get());
        for (CTemplateECG* templ : all) {
            ComputeTemplateWaveform(templ);
            m_fWaveformProgress.store(m_fWaveformProgress.load() + share);
            if (IsStopRequested()) {
                stopped = true;
                break;
            }
        }
    }
    if (!stopped) {
        m_fWaveformProgress.store(100);
        if (MergeTemplatesOfTypes()) {
            Log("End computing templates", __LINE__);
            return true;
        }
    }
    EmptyTemplates();
    return false;
}

// Gives each type a part of the bar by its number of templates, counted before that type is
// merged: 30 of 40 templates get 75.
bool CTemplateWaveformGenerator::MergeTemplatesOfTypes() {
    if (m_pOptions && m_pOptions->GetAutoMerge() == 0) {
        Log(kMergingOff, __LINE__);
        return true;
    }
    if (m_nMergingShare.load() < 0) {
        ClearStopRequest();
        SetShares(0, 0, 100);
    }
    SetStatusText("Merging Templates");
    m_fMergingProgress.store(0);
    m_nStage.store(3);
    const std::vector<int> types = m_pTemplates->GetTemplateTypes();
    const float total = float(m_pTemplates->size());
    for (int type : types) {
        const float share = float(m_pTemplates->GetTemplatesOfGroup(type).size()) * 100.0f / total;
        const float before = m_fMergingProgress.load();
        MergeTemplatesOfType(type, before + share);
        // Set to the exact end of the part, whatever the single comparisons added up to.
        m_fMergingProgress.store(before + share);
        // Looked at between types, so a type already begun is merged to its end before the run
        // stops.
        if (IsStopRequested()) {
            EmptyTemplates();
            return false;
        }
    }
    return true;
}

// Compares each pair of templates of one type and repeats the pass until one merges nothing.
// Waveforms are not renewed in between; a template that absorbed others is compared by the
// waveform it had at the start.
void CTemplateWaveformGenerator::MergeTemplatesOfType(int beatType, float progressEnd) {
    Log("Start Auto Merging Templates", __LINE__);
    if (m_pOptions && m_pOptions->GetAutoMerge() == 0) {
        Log(kMergingOff, __LINE__);
        return;
    }
    const std::string label = AS::GetAnnotationTypeLabel(unsigned(beatType));
    SetStatusText("Merging Templates " + label);
    const std::size_t initial = m_pTemplates->GetTemplatesOfGroup(beatType).size();
    const float step = initial ? (progressEnd - m_fMergingProgress.load()) / float(initial) : 0.0f;
    std::set<int> grown; // templates that absorbed others, by number
    for (int pass = 1;; ++pass) {
        std::vector<CTemplateECG*> list = m_pTemplates->GetTemplatesOfGroup(beatType);
        if (list.empty())
            return;
        const std::size_t before = list.size();
        std::ostringstream text;
        text << "Number of Templates for type " << label << " before merging: " << before << "\n"
             << "The following leads will be used for cross correlation computation: ";
        for (const CDataChannelPtr& lead : *list.front())
            text << lead->GetLeadID().GetLabel() << " ";
        text << "\n";
        for (std::size_t k = 0; k < list.size(); ++k) {
            // Has no step of its own: after a merge the next template has moved up to place j.
            for (std::size_t j = k + 1; j < list.size();) {
                // Noted beforehand, because the merge may delete either of the two objects.
                const int kNumber = list[k]->m_nTemplateNumber, jNumber = list[j]->m_nTemplateNumber;
                const bool merged = TryMergeTemplates(list[k], list[j], false);
                // Later passes move the bar in larger steps, and the cap keeps it within this
                // type's part.
                m_fMergingProgress.store(std::min(progressEnd, m_fMergingProgress.load() + float(pass) * step));
                if (!merged) {
                    ++j;
                    continue;
                }
                // The smaller of the two was absorbed by the larger one; it leaves the list.
                const bool kRemains = m_pTemplates->GetTemplate(kNumber) != nullptr;
                grown.insert(kRemains ? kNumber : jNumber);
                if (kRemains) {
                    list.erase(list.begin() + std::ptrdiff_t(j));
                } else {
                    // The larger template takes over place k before its old entry goes. The
                    // templates between k and j were compared with the absorbed one, not with this
                    // one; the next pass makes up for that.
                    list[k] = list[j];
                    list.erase(list.begin() + std::ptrdiff_t(j));
                }
            }
        }
        text << "\n"
             << "Number of Templates for type " << label << " after merging: " << list.size() << "\n";
        Log(text.str(), __LINE__);
        // Nothing merged in this pass, so a further one would find the same pairs and waveforms.
        if (list.size() == before)
            break;
    }
    // A template that absorbed others shows the average of all its beats, not only of those it started with.
    for (int number : grown)
        if (CTemplateECG* templ = m_pTemplates->GetTemplate(number))
            ComputeTemplateWaveform(templ);
    Log("End Auto Merging Templates", __LINE__);
}

} // namespace Velt::Sordel
