/*
 * Scores the beat and rhythm analysis of the program on annotated WFDB recordings. For one record
 * and variant, AnalyseRealEcg writes the scaled signal as an ISHNE file, runs the program on it,
 * reads back the session it saved and compares beats and atrial fibrillation with the reference
 * annotations. AnalyseRealEcgs spreads such jobs over threads that share just a job counter and a
 * result list sized in advance. The remaining functions add up the counts per variant and print
 * them as a table. A failed job carries its reason in the score's error text, which the sums and
 * the table pass on.
 */
#include "tests/support/RealEcg.h"

#include "model/AnnotationTypes.h"
#include "session/CodeMaps.h"
#include "session/SessionRecord.h"
#include "tests/support/IshneWriter.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/WfdbRecord.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <limits>
#include <map>
#include <thread>

namespace Velt::TestSupport {

namespace fs = std::filesystem;

namespace {

// The start of a recording that is left out of the score. At 360 samples per second scoring begins
// at sample 108000; the comparison still receives the earlier beats, together with this limit.
constexpr int kUnscoredSeconds = 300;

// The ISHNE lead code of a lead name (II, V1 ... V6); 1 (generic) for the others.
std::int16_t LeadCode(const std::string& name) {
    static const std::map<std::string, std::int16_t> codes = {{"MLII", 6},  {"II", 6},  {"MLI", 5}, {"I", 5},
                                                              {"MLIII", 7}, {"III", 7}, {"V1", 11}, {"V2", 12},
                                                              {"V3", 13},   {"V4", 14}, {"V5", 15}, {"V6", 16}};
    const auto it = codes.find(name);
    return it == codes.end() ? std::int16_t(1) : it->second;
}

// Writes the record as the program's input file, with the samples multiplied by the variant's
// factor and, for the first-lead variant, with one lead.
void WriteVariant(const SWfdbRecord& record, ERealEcgVariant variant, const fs::path& path) {
    const int leads = variant == ERealEcgVariant::FirstLead ? 1 : int(record.signals.size());
    const double factor = RealEcgVariantGain(variant);
    SIshneHeader header;
    header.leads = leads;
    header.samplingRate = record.samplingRate;
    // The gain is in counts per millivolt, and a millivolt is 1e6 nV: a gain of 200 gives 5000 nV
    // per count. The variant's factor is left out on purpose of this value, since a resolution
    // that made up for it would undo the change in amplitude.
    header.resolutionNanovolts = int(std::lround(1e6 / record.signals[0].gain));
    header.leadCodes.clear();
    for (int l = 0; l < leads; ++l)
        header.leadCodes.push_back(LeadCode(record.signals[std::size_t(l)].description));
    CIshneWriter writer(path, header);
    std::vector<std::int16_t> block;
    constexpr std::size_t kFrames = 65536;
    // Works in blocks of whole frames, as WriteSamples demands, so that the interleaved copy stays
    // small. A length of 650000 gives nine full blocks and a last one of 60176 frames.
    for (std::size_t from = 0; from < std::size_t(record.length); from += kFrames) {
        const std::size_t to = std::min(std::size_t(record.length), from + kFrames);
        block.clear();
        for (std::size_t i = from; i < to; ++i)
            for (int l = 0; l < leads; ++l)
                block.push_back(std::int16_t(std::lround(record.samples[std::size_t(l)][i] * factor)));
        writer.WriteSamples(block);
    }
    // Closed here and not left to the destructor, which swallows errors: a file that could not be
    // completed must not reach the analysis.
    writer.Close();
}

// The nearest reference annotation of any kind (beat, noise, rhythm) to a sample, as "code@ms".
std::string NearestAnnotation(const std::vector<SWfdbAnnotation>& annotations, std::int64_t sample, int rate) {
    // The binary search needs the annotations in sample order. The nearest one is then either the
    // first at or after the sample or the one just before it.
    const auto it = std::lower_bound(annotations.begin(), annotations.end(), sample,
                                     [](const SWfdbAnnotation& a, std::int64_t s) { return a.sample < s; });
    const SWfdbAnnotation* best = nullptr;
    if (it != annotations.end())
        best = &*it;
    // The strict comparison lets the later annotation win when both are equally far away.
    if (it != annotations.begin() && (!best || sample - std::prev(it)->sample < best->sample - sample))
        best = &*std::prev(it);
    if (!best)
        return "-";
    // The time is relative to the sample and negative for an earlier annotation: 36 samples before
    // it at 360 per second gives -100.
    return std::to_string(best->code) + (best->aux.empty() ? "" : best->aux) + "@" +
           std::to_string((best->sample - sample) * 1000 / rate);
}

// For finding what the analysis gets wrong (VELT_REALECG_DETAIL names a folder): a line per false detection, per
// beat typed with another class than the reference's and per missed reference beat in the scored part, with its
// time, class, the nearest reference annotation (false ones) and the distance to the analysis's nearest noise region
// (0 inside one, -1 when there is none).
void WriteDetail(const fs::path& path, const SWfdbRecord& record, const std::vector<SWfdbAnnotation>& annotations,
                 const Velt::Session::SessionRecord& session, const std::vector<SEc57Beat>& reference,
                 const std::vector<SEc57Beat>& detected, std::int64_t scoredFrom) {
    const int rate = record.samplingRate;
    const auto noiseDistance = [&](std::int64_t s) {
        if (session.m_Noise.items.empty())
            return -1LL; // no region at all
        double best = 1e18;
        // Distance to the nearer edge, or 0 inside. For a region from 1000 to 2000, sample 2360 is
        // 360 samples away, which is 1000 ms at 360 per second.
        for (const auto& n : session.m_Noise.items)
            best = std::min(best, s < n.start ? n.start - double(s) : s > n.end ? double(s) - n.end : 0.0);
        return (long long)std::llround(best * 1000 / rate);
    };
    // For each detection the index of the reference beat paired with it, negative when it has
    // none.
    const std::vector<std::ptrdiff_t> partner = Ec57Pairs(reference, detected, rate);
    std::vector<bool> used(reference.size(), false);
    std::FILE* out = std::fopen(path.string().c_str(), "w");
    // The detail is an extra: when its file cannot be opened it is given up without an error, and
    // the score stands.
    if (!out)
        return;
    // Indexed by the numeric value of the beat class, so the letters must keep the order of
    // EEc57Class.
    static const char kClass[] = "NSVFQ";
    for (std::size_t d = 0; d < detected.size(); ++d) {
        if (partner[d] >= 0) {
            const SEc57Beat& r = reference[std::size_t(partner[d])];
            // Marked before the class and the time are looked at, so that the loop over missed
            // beats below finds just those without a partner.
            used[std::size_t(partner[d])] = true;
            // A pair belongs to the scored part by the time of its reference beat; a false
            // detection, having none, goes by its own time.
            if (r.cls != detected[d].cls && r.sample >= scoredFrom)
                std::fprintf(out, "typed  %9lld %8.2f s %c as %c noise %lld ms\n", (long long)r.sample,
                             double(r.sample) / rate, kClass[int(r.cls)], kClass[int(detected[d].cls)],
                             noiseDistance(r.sample));
        } else if (detected[d].sample >= scoredFrom)
            std::fprintf(out, "false  %9lld %8.2f s %c near %s noise %lld ms\n", (long long)detected[d].sample,
                         double(detected[d].sample) / rate, kClass[int(detected[d].cls)],
                         NearestAnnotation(annotations, detected[d].sample, rate).c_str(),
                         noiseDistance(detected[d].sample));
    }
    // The detections the analysis typed as no beat, for the missed beats that lie on one.
    std::vector<std::int64_t> unreported;
    for (const auto& item : session.m_Beats.items)
        if (!Ec57IsReportedBeat(Velt::Session::BeatCodeToType(item.code)))
            unreported.push_back(std::llround(item.position));
    // The distance function below searches this list by halving, so it has to be in order.
    std::sort(unreported.begin(), unreported.end());
    const auto unreportedDistance = [&](std::int64_t s) {
        // The largest value stands for "none found" and becomes -1 at the end, which happens when
        // the list is empty.
        std::int64_t best = std::numeric_limits<std::int64_t>::max();
        const auto it = std::lower_bound(unreported.begin(), unreported.end(), s);
        if (it != unreported.end())
            best = *it - s;
        if (it != unreported.begin())
            best = std::min(best, s - *std::prev(it));
        return best == std::numeric_limits<std::int64_t>::max() ? -1LL : (long long)(best * 1000 / rate);
    };
    for (std::size_t r = 0; r < reference.size(); ++r)
        if (!used[r] && reference[r].sample >= scoredFrom)
            std::fprintf(out, "missed %9lld %8.2f s %c noise %lld ms, typed no beat %lld ms\n",
                         (long long)reference[r].sample, double(reference[r].sample) / rate,
                         kClass[int(reference[r].cls)], noiseDistance(reference[r].sample),
                         unreportedDistance(reference[r].sample));
    // The noise regions close the list without regard to scoredFrom, so the distances printed
    // above can be checked against them.
    for (const auto& n : session.m_Noise.items)
        std::fprintf(out, "noise  %9.0f %8.2f s to %8.2f s\n", n.start, n.start / rate, n.end / rate);
    std::fclose(out);
}

// Fixed to six characters so that the table's columns line up: 0.9987 becomes " 99.87".
std::string Percent(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%6.2f", 100.0 * value);
    return text;
}

// Each variant's name and the factor of its samples, in the order of the variants.
struct SVariantOf {
    const char* name;
    double gain;
};
// Indexed by the variant's numeric value. The assertion below compares just the lengths, so the
// order has to be kept by hand when a variant is added.
constexpr SVariantOf kVariantsOf[] = {{"1x", 1.0},   {"0.5x", 0.5}, {"2x", 2.0},   {"lead 1", 1.0}, {"0.7x", 0.7},
                                      {"1.4x", 1.4}, {"0.6x", 0.6}, {"0.8x", 0.8}, {"1.2x", 1.2},   {"1.6x", 1.6}};
static_assert(std::size(kVariantsOf) == std::size(kAllRealEcgVariants));

} // namespace

const char* RealEcgVariantName(ERealEcgVariant variant) {
    return kVariantsOf[std::size_t(variant)].name;
}

double RealEcgVariantGain(ERealEcgVariant variant) {
    return kVariantsOf[std::size_t(variant)].gain;
}

// Lists a record when both its header and its .atr annotations are there, since it cannot be
// scored without the latter. With the error code passed in, a missing folder gives an empty list
// and no exception, which FindRealEcgFolder relies on when it tries its candidates.
std::vector<std::string> RealEcgRecords(const fs::path& folder) {
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const fs::path p = entry.path();
        if (p.extension() == ".hea" && fs::exists(fs::path(p).replace_extension(".atr")))
            out.push_back(p.stem().string());
    }
    // Directory order is unspecified; sorting makes the order of runs and table lines repeatable.
    std::sort(out.begin(), out.end());
    return out;
}

// Tries the folder from the environment first, then two places relative to the source tree. The
// first candidate that holds at least one usable record wins, so an existing but empty folder does
// not hide a later one.
std::optional<fs::path> FindRealEcgFolder(const fs::path& sourceRoot) {
    std::vector<fs::path> candidates;
    // A variable set to an empty text counts as not set.
    if (const char* shared = std::getenv("VELT_SHARED_DATA"); shared && *shared)
        candidates.push_back(fs::path(shared) / "mitdb-ds1");
    candidates.push_back(sourceRoot / ".." / "shared" / "data" / "mitdb-ds1");
    candidates.push_back(sourceRoot / ".." / ".." / "shared" / "data" / "mitdb-ds1");
    for (const fs::path& c : candidates)
        if (!RealEcgRecords(c).empty())
            return fs::weakly_canonical(c);
    return std::nullopt;
}

// Turns the session's beats into the form the comparison takes: codes become annotation types,
// types that are not reported beats are dropped, and fractional positions are rounded to whole
// samples.
std::vector<SEc57Beat> Ec57DetectionsOfSession(const Velt::Session::SessionRecord& session) {
    std::vector<SEc57Beat> detected;
    for (const auto& item : session.m_Beats.items)
        if (const int type = Velt::Session::BeatCodeToType(item.code); Ec57IsReportedBeat(type))
            detected.push_back({std::int64_t(std::llround(item.position)), Ec57ClassOfAnnotation(type)});
    std::sort(detected.begin(), detected.end(),
              [](const SEc57Beat& a, const SEc57Beat& b) { return a.sample < b.sample; });
    return detected;
}

// The work folder is made from the record name and the variant's number, so jobs running side by
// side do not share input, configuration or output. Record 101 at 2x, variant 2, works in "101-2".
SRealEcgScore AnalyseRealEcg(const fs::path& quorvel, const fs::path& folder, const std::string& name,
                             ERealEcgVariant variant, const fs::path& workFolder, bool keep) {
    SRealEcgScore score;
    score.record = name;
    score.variant = variant;
    const std::string tag = name + "-" + std::to_string(int(variant));
    const fs::path work = workFolder / tag;
    // Failures inside become the score's error text. This also matters for the worker threads of
    // AnalyseRealEcgs, where an exception leaving the thread would end the whole test process.
    try {
        fs::create_directories(work / "config");
        fs::create_directories(work / "run");
        const SWfdbRecord record = ReadWfdbRecord(folder / (name + ".hea"));
        const std::vector<SWfdbAnnotation> annotations = ReadWfdbAnnotations(folder / (name + ".atr"));
        const fs::path input = work / (tag + ".ecg");
        WriteVariant(record, variant, input);
        // The limit of 1800 seconds replaces RunProgram's default of 120.
        const SProgramRun run = RunProgram(
            quorvel, {"--hide", "--input", input.string(), "--analyzeBeat", "--analyzeRhythm", "--saveSession"},
            work / "config", work / "run", std::chrono::seconds(1800));
        Velt::Session::SessionRecord session;
        // The session is expected beside the input, under the same name with another extension.
        // Whether it can be read decides if the run counts; the exit code and error output just
        // explain a failure.
        if (!session.ReadFromFile(fs::path(input).replace_extension("ovra").string()))
            throw std::runtime_error("no session saved (exit " + std::to_string(run.exitCode) + "): " + run.err);
        std::vector<SEc57Beat> detected = Ec57DetectionsOfSession(session);
        const std::int64_t scoredFrom = std::int64_t(kUnscoredSeconds) * record.samplingRate;
        // Neither list counts within ventricular flutter (the standard's rule).
        const std::vector<SEc57Interval> flutter = WfdbFlutterEpisodes(annotations, record.length);
        // An episode includes its start and excludes its end, so a beat exactly on the end is
        // scored.
        const auto inFlutter = [&](const SEc57Beat& b) {
            return std::any_of(flutter.begin(), flutter.end(),
                               [&](const SEc57Interval& f) { return b.sample >= f.start && b.sample < f.end; });
        };
        std::vector<SEc57Beat> reference = Ec57ReferenceOfWfdb(annotations);
        // Both lists are filtered before they are paired. Dropping the beats from one alone would
        // turn their partners in the other into missed or false ones.
        std::erase_if(reference, inFlutter);
        std::erase_if(detected, inFlutter);
        score.beats = Ec57Compare(reference, detected, record.samplingRate, scoredFrom);
        // The detail receives the same filtered lists as the score above.
        if (const char* detail = std::getenv("VELT_REALECG_DETAIL"); detail && *detail)
            WriteDetail(fs::path(detail) / (tag + ".txt"), record, annotations, session, reference, detected,
                        scoredFrom);
        // Fibrillation is compared by duration, so the session's rhythm items become intervals in
        // samples; items of other rhythms are passed over.
        std::vector<SEc57Interval> af;
        for (const auto& item : session.m_Rhythms.items)
            if (Velt::Session::RhythmCodeToType(item.code) == Velt::AnnotationSpecification::AT_AFIB)
                af.push_back({std::int64_t(std::llround(item.start)), std::int64_t(std::llround(item.end))});
        // Fibrillation found in the reference's atrial flutter is left out, as the standard's comparison does.
        score.af = Ec57CompareDurations(WfdbRhythmEpisodes(annotations, "(AFIB", record.length), af, scoredFrom,
                                        record.length, WfdbRhythmEpisodes(annotations, "(AFL", record.length));
    } catch (const std::exception& e) {
        score.error = e.what();
    }
    // With keep set, the input, the session and the captured outputs stay for a closer look. A
    // failure to delete them is ignored and does not spoil the score.
    if (!keep) {
        std::error_code ignored;
        fs::remove_all(work, ignored);
    }
    return score;
}

std::vector<SRealEcgScore> AnalyseRealEcgs(const fs::path& quorvel, const fs::path& folder,
                                           const std::vector<std::string>& records,
                                           const std::vector<ERealEcgVariant>& variants, const fs::path& workFolder,
                                           int parallel) {
    // Sized before the threads start, so that each job writes to an element of its own without a
    // lock and the vector never moves. The order of the results does not depend on which job ends
    // first.
    std::vector<SRealEcgScore> out(records.size() * variants.size());
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    // Zero or a negative number still gives one worker.
    for (int w = 0; w < std::max(1, parallel); ++w)
        workers.emplace_back([&] {
            // The atomic increment hands an index to exactly one worker. Variants change fastest:
            // with 3 variants, job 7 is records[2] with variants[1]. With no variants the list is
            // empty and the division is not reached.
            for (std::size_t i = next++; i < out.size(); i = next++)
                out[i] = AnalyseRealEcg(quorvel, folder, records[i / variants.size()], variants[i % variants.size()],
                                        workFolder);
        });
    for (std::thread& t : workers)
        t.join();
    return out;
}

// Adds counts, not rates, so the rates of the sum weigh a recording by its beats and durations and
// are not the mean of the single rates.
SRealEcgScore SumRealEcgScores(const std::vector<SRealEcgScore>& scores, ERealEcgVariant variant) {
    SRealEcgScore sum;
    sum.record = "all";
    sum.variant = variant;
    for (const SRealEcgScore& s : scores) {
        if (s.variant != variant)
            continue;
        // One failed record is enough for RealEcgLine to print the sum as failed, so an incomplete
        // sum is not mistaken for a full result.
        if (!s.error.empty())
            sum.error += s.record + ": " + s.error + "\n";
        for (std::size_t r = 0; r < kEc57Classes; ++r) {
            // The matrix has one column more than there are classes, hence the <=.
            for (std::size_t c = 0; c <= kEc57Classes; ++c)
                sum.beats.matrix[r][c] += s.beats.matrix[r][c];
            sum.beats.unmatched[r] += s.beats.unmatched[r];
        }
        sum.af.reference += s.af.reference;
        sum.af.detected += s.af.detected;
        sum.af.both += s.af.both;
    }
    return sum;
}

// The column positions must follow the format in RealEcgLine; change both together.
std::string RealEcgHeading() {
    return "record variant  QRS Se   QRS +P    V Se     V +P     S Se     S +P    AF Se    AF +P  missed  false\n";
}

std::string RealEcgLine(const SRealEcgScore& s) {
    char text[256];
    if (!s.error.empty()) {
        std::snprintf(text, sizeof text, "%-6s %-7s failed: %s\n", s.record.c_str(), RealEcgVariantName(s.variant),
                      s.error.c_str());
        return text;
    }
    // Missed and false beats are totals over the classes, printed as counts behind the rates.
    std::size_t missed = 0, unmatched = 0;
    for (std::size_t c = 0; c < kEc57Classes; ++c) {
        missed += s.beats.Missed(EEc57Class(c));
        unmatched += s.beats.unmatched[c];
    }
    // Without fibrillation in either the reference or the detections there is no rate to show; a
    // dash padded to the six characters of Percent keeps the column.
    const auto af = [&](double v) { return s.af.reference || s.af.detected ? Percent(v) : std::string("     -"); };
    std::snprintf(text, sizeof text, "%-6s %-7s %s   %s   %s   %s   %s   %s   %s   %s %7zu %6zu\n", s.record.c_str(),
                  RealEcgVariantName(s.variant), Percent(s.beats.QrsSe()).c_str(), Percent(s.beats.QrsPPV()).c_str(),
                  Percent(s.beats.Se(EEc57Class::V)).c_str(), Percent(s.beats.PPV(EEc57Class::V)).c_str(),
                  Percent(s.beats.Se(EEc57Class::S)).c_str(), Percent(s.beats.PPV(EEc57Class::S)).c_str(),
                  af(s.af.Se()).c_str(), af(s.af.PPV()).c_str(), missed, unmatched);
    return text;
}

// Prints the single scores in the order given, then the heading again with one summed line per
// variant. A variant absent from the scores would get a line made from zero counts.
std::string RealEcgTable(const std::vector<SRealEcgScore>& scores, const std::vector<ERealEcgVariant>& variants) {
    std::string table = RealEcgHeading();
    for (const SRealEcgScore& s : scores)
        table += RealEcgLine(s);
    table += "\n" + RealEcgHeading();
    for (ERealEcgVariant v : variants)
        table += RealEcgLine(SumRealEcgScores(scores, v));
    return table;
}

} // namespace Velt::TestSupport
