#include "analysis/detector/VeltBeatDetector.h"

#include "analysis/TemplateWaveformGenerator.h"
#include "analysis/TemplatesModifier.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "model/AnnotationTypes.h"
#include "model/ECGAnnotationSet.h"
#include "model/Holter.h"
#include "model/TemplateECG.h"
#include "model/editing/RRAnnotations.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Velt::Sordel {

namespace {

constexpr int kInfo = 5, kWarning = 6;

const char* const kSetUpErrors[] = {"",
                                    "No Holter available",
                                    "Some of the requested leads are not available",
                                    "Unsupported Sample Rate",
                                    "Illegal Scale Factor",
                                    "Not Enough Memory",
                                    "Could not access the Holter data"};

} // namespace

SBeatDetectorSettings SettingsFromOptions(const CVeltBeatDetectorOptions& o) {
    SBeatDetectorSettings s;
    s.StartMinute = o.GetStartMinute();
    s.EndMinute = o.GetEndMinute();
    s.ChnlMask = o.GetChnlMask();
    s.ChnlMaskTemplates = o.GetChnlMaskTemplates();
    s.NoiseDetectorSensitivity = o.GetNoiseDetectorSensitivity();
    s.AutoMerge = o.GetAutoMerge();
    s.MinimumNoiseDistance = o.GetMinimumNoiseDistance();
    s.TargetTemplateCnt = o.GetTargetTemplateCnt();
    s.CorrTemplateCnt = o.GetCorrTemplateCnt();
    s.DoTorviTest = o.GetDoTorviTest();
    s.DoPaceDetection = o.GetDoPaceDetection();
    s.TreatSasN = o.GetTreatSasN();
    s.DoTemplates = o.GetDoTemplates();
    // The custom set-up counts only with sensitivity 3; the getters already answer for the others.
    s.CustomNoiseDetectorMask = o.GetNoiseDetectorMask();
    s.CustomAdaptiveNoiseThresholds = o.GetAdaptiveNoiseThresholds();
    s.CustomDiff2Mode = o.GetDiff2Mode();
    return s;
}

CVeltBeatDetector::CVeltBeatDetector(CVeltBeatDetectorOptions* options) : m_pOptions(options) {}

void CVeltBeatDetector::RequestStop() {
    CJobProgress::RequestStop();
    std::lock_guard<std::mutex> lock(m_GeneratorMutex);
    if (m_pGenerator)
        m_pGenerator->RequestStop();
}

CVeltBeatDetector::~CVeltBeatDetector() = default;

int CVeltBeatDetector::AnnotationTypeOfClass(int cls) {
    using namespace AnnotationSpecification;
    switch (cls) {
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
        return AT_BEAT_ARTEFACT;
    case 7:
        return AT_BEAT_VESC;
    case 8:
        return AT_BEAT_PVC;
    case 10:
    case 14:
        return AT_BEAT_PACE;
    case 11:
        return AT_BEAT_FUSION;
    case 12:
        return AT_BEAT_BBB;
    case 13:
        return AT_BEAT_SPRVNT;
    case 15:
        return AT_BEAT_NORMAL;
    default:
        return AT_BEAT_UNKNOWN;
    }
}

bool CVeltBeatDetector::Progress(int percent) {
    SetProgress(float(percent));
    m_nStage = 1;
    return !IsStopRequested();
}

int CVeltBeatDetector::GetProgress() const {
    switch (m_nStage.load()) {
    case 0:
        return 0;
    case 1:
        return m_nDetectionShare * GetPercent() / 100;
    case 2: {
        std::lock_guard<std::mutex> lock(m_GeneratorMutex);
        const int generator = m_pGenerator ? m_pGenerator->GetProgress() : 100;
        return m_nDetectionShare + m_nTemplateShare * generator / 100;
    }
    default:
        return 100;
    }
}

bool CVeltBeatDetector::Analyze(CHolter* holter, CECGAnnotationSet* output, CTemplatesContainer* templates) {
    if (!holter)
        throw std::runtime_error("Invalid holter");
    return SetUp(holter, nullptr, output, templates);
}

bool CVeltBeatDetector::Analyze(CECG* ecg, CECGAnnotationSet* output, CTemplatesContainer* templates) {
    return SetUp(nullptr, ecg, output, templates);
}

bool CVeltBeatDetector::SetUp(CHolter* holter, CECG* ecg, CECGAnnotationSet* output, CTemplatesContainer* templates) {
    if (!output)
        throw std::runtime_error("Invalid output annotationSet");
    m_Settings = m_pOptions ? SettingsFromOptions(*m_pOptions) : SBeatDetectorSettings{};
    const SBeatDetectorSettings& settings = m_Settings;
    m_pHolter = holter;
    m_pOutput = output;
    m_pTemplates = templates;
    m_nStage = 0;
    ClearStopRequest();
    SetProgress(0);
    m_Input.AllowReadingAhead(m_nThreads != 1);
    const int code = m_Input.Open(holter, ecg, settings, *this);
    if (code != 0)
        throw std::runtime_error(kSetUpErrors[code]);
    if (settings.DoTemplates == 0 || settings.DoTemplates == 999) {
        m_nDetectionShare = 100;
        m_nTemplateShare = 0;
    } else if (settings.AutoMerge) {
        m_nDetectionShare = 25;
        m_nTemplateShare = 75;
    } else {
        m_nDetectionShare = 85;
        m_nTemplateShare = 15;
    }
    // No minute is read ahead, and no noise step runs, any more once the analysis returns, however it returns.
    struct SCloseInput {
        CVeltBeatDetector& detector;
        ~SCloseInput() {
            detector.m_pNoiseWorker.reset();
            detector.m_Input.Close();
        }
    } closeInput{*this};
    const int threads =
        m_nThreads == 0 ? static_cast<int>(std::max(1u, std::thread::hardware_concurrency())) : m_nThreads;
    m_nMinutesAlone = 0;
    m_nNextMinutesAlone = kMinutesAloneWhenBusy;
    // The second minute is detected alone, to know how long a minute takes so.
    m_nMinutesBeside = kMinutesBesideBetweenTimings - 1;
    m_fAloneNanosecondsPerSample = 0;
    if (threads >= 2)
        m_pNoiseWorker = std::make_unique<CBlockWorker>([this](int block) {
            const SBlock& b = m_Blocks[std::size_t(block)];
            const int leads = m_Input.GetSelectedCount();
            std::array<InternalSamples*, kMaxDetectorLeads> holds{};
            for (int l = 0; l < leads; ++l) {
                ForBlockSamples(
                    l, b.e, b.count,
                    [&](int ahead, const std::int16_t* samples, int n) {
                        m_State.WriteNoiseRun(l, b.position + ahead, samples, n);
                    },
                    [&](int ahead, std::int16_t sample) { m_State.WriteNoise(l, b.position + ahead, sample); });
                holds[std::size_t(l)] = m_BlockHolds[std::size_t(block * leads + l)].data();
            }
            m_State.StepNoise(b.count, holds.data());
        });
    return RunAnalysis();
}

void CVeltBeatDetector::LogConfiguration() {
    const SBeatDetectorSettings& s = m_Settings;
    Log(kInfo, "CONFIG", s.DoTorviTest ? "TORVI test ON" : "TORVI test OFF");
    Log(kInfo, "CONFIG", "%d templates being used for correlation", s.CorrTemplateCnt);
    Log(kInfo, "CONFIG", "target template count is %d", s.TargetTemplateCnt);
    Log(kInfo, "CONFIG", "Continuous noise detection ON");
    Log(kInfo, "CONFIG",
        s.GetAdaptiveNoiseThresholds() ? "Noise Detection Adaptive Thresholds ON"
                                       : "Noise Detection Adaptive Thresholds OFF");
    const char* names[] = {"FLAT", "LEAD_OFF", "SAT", "SXP", "SEER", "DIFF2"};
    for (int i = 0; i < 6; ++i)
        Log(kInfo, "CONFIG", "%s detection %s", names[i], (s.GetNoiseDetectorMask() & (1 << i)) ? "ON" : "OFF");
    Log(kInfo, "CONFIG", "Calibration pulses duration = %ld",
        long(m_Input.GetPulseCount()) * long(m_Input.GetInternalRate()));
}

void CVeltBeatDetector::Reset() {
    const SBeatDetectorSettings& s = m_Settings;
    const int spm = m_Input.GetSamplesPerMinute();
    m_Events.Reset(m_Input.GetEndMinute() - m_Input.GetStartMinute(), spm);
    const std::int64_t first = std::int64_t(m_Input.GetStartMinute()) * spm;
    const std::int64_t skip = std::max<std::int64_t>(0, m_Input.GetAnalysisStart() - first);
    m_State.Reset(s, m_Input.GetSelectedCount(), m_Input.GetInternalRate(), skip, &m_Events, this);
    m_State.SetInputGain(m_Input.GetGain());
    for (int l = 0; l < m_Input.GetSelectedCount(); ++l)
        m_State.SetSlopeThresholds(l, m_Input.GetRisingLevel(l), m_Input.GetFallingLevel(l));
    m_State.Tids().Init(m_Input.GetSelectedCount(), m_Input.GetInternalRate(), s.CorrTemplateCnt, s.TargetTemplateCnt,
                        s.TreatSasN != 0, 1500);
    Log(kInfo, "RESET", "Reset called");
}

bool CVeltBeatDetector::RunAnalysis() {
    LogConfiguration();
    Log(kInfo, "ANALYSIS", "Start Analysis ");
    Reset();
    const int spm = m_Input.GetSamplesPerMinute();
    const std::int64_t first = std::int64_t(m_Input.GetStartMinute()) * spm;
    if (first < m_Input.GetAnalysisStart()) {
        const int kept = std::min(m_Input.GetPulseCount(), CBeatDetectorInput::kPulseRing);
        for (int i = m_Input.GetPulseCount() - kept; i < m_Input.GetPulseCount(); ++i)
            if (m_Input.GetPulsePosition(i) > first)
                m_Events.Record(m_Input.GetPulsePosition(i) - first, CEventStore::kCalibration);
    }
    const int start = m_Input.GetStartMinute(), end = m_Input.GetEndMinute(), total = end - start;
    int lastReported = -1;
    for (int m = start; m < end; ++m) {
        const int percent = total > 0 ? 99 * (m - start) / total : 0;
        if (percent > lastReported) {
            lastReported = percent;
            if (!Progress(percent)) {
                Log(kInfo, "ANALYSIS", "Analysis stopped by the user at minute %d", m + 1);
                return false;
            }
        }
        Log(kInfo, "ANALYSIS", "Analyzing minute %d", m + 1);
        const int n = m_Input.NextMinute(m);
        if (n == 0) {
            Log(kInfo, "ANALYSIS", "out of data at minute %d", m + 1);
            break;
        }
        FeedMinute(n, m + 1 == end);
    }
    m_pNoiseWorker.reset();
    m_Input.Close();
    if (!Progress(99)) {
        Log(kInfo, "ANALYSIS", "Analysis stopped by the user before the last MergeShapes");
        return false; // nothing has been written yet
    }
    if (m_State.Primed())
        m_State.Flush();
    // The writing reads only the events and the tids' classes (and the templates filled from the table its waves).
    m_State.ReleaseDetectionTables(m_Settings.DoTemplates == 999);
    DetectionFinished();
    WriteAnnotations();
    const int tids = m_State.Tids().GetCount();
    Log(kInfo, "ANALYSIS", "TidFlush = %d,  tidhi = %d", m_State.GetBeatsCounted(), tids);
    if (!Progress(100)) {
        Log(kInfo, "ANALYSIS", "Analysis stopped at the end of the Beat Detection");
        ClearOutput();
        return false;
    }
    if (!BuildTemplates()) {
        ClearOutput();
        return false;
    }
    Log(kInfo, "ANALYSIS", "Analysis done");
    m_nStage = 4;
    return true;
}

bool CVeltBeatDetector::BuildTemplates() {
    // Templates are made of a recording's beats; an ECG has none to offer.
    if (!m_pTemplates || m_Settings.DoTemplates == 0 || !m_pHolter)
        return true;
    // The templates cover the analysed leads. The caller's options stay as they are: the generator gets a copy.
    CVeltBeatDetectorOptions options = m_pOptions ? *m_pOptions : CVeltBeatDetectorOptions();
    options.SetChnlMaskTemplates(options.GetChnlMask());
    if (m_Settings.DoTemplates == 999) {
        Filltemplates();
        return true;
    }
    CTemplateWaveformGenerator generator(m_pHolter, m_pOutput, m_pTemplates, &options, GetLogger());
    {
        std::lock_guard<std::mutex> lock(m_GeneratorMutex);
        m_pGenerator = &generator;
        m_nStage = 2;
        if (IsStopRequested())
            generator.RequestStop();
    }
    const bool done = generator.GenerateTemplates();
    {
        std::lock_guard<std::mutex> lock(m_GeneratorMutex);
        m_pGenerator = nullptr;
        m_nStage = 2;
    }
    return done;
}

void CVeltBeatDetector::Filltemplates() {
    using namespace AnnotationSpecification;
    Log(kInfo, "TEMPLATES", "Filltemplates start");
    const int rate = m_Input.GetInternalRate();
    const int pre = int(std::lround(kDetectionPoint - 400.0 * rate / 1000.0));
    const int length = int(std::lround(1200.0 * rate / 1000.0));
    if (pre >= 0 && length >= 0 && length <= kShapeWindow && pre + length <= kShapeWindow) {
        m_pTemplates->clear();
        CTemplatesModifier modifier(m_pTemplates);
        modifier.AddBeats(*m_pOutput);
        // Lead identifiers from the first samples of the recording.
        CHolterECGPtr head = m_pHolter->GetChunck(0, 100);
        const CTidTable& tids = m_State.Tids();
        const int numbers = tids.GetCount() + int(m_RetypedFrom.size());
        for (int number = 1; number <= numbers; ++number) {
            CTemplateECG* templ = m_pTemplates->GetTemplate(number);
            if (!templ)
                continue;
            const int tid =
                number <= tids.GetCount() ? number : m_RetypedFrom[std::size_t(number - tids.GetCount() - 1)];
            for (int l = 0; l < m_Input.GetSelectedCount(); ++l) {
                const auto* source = head ? head->GetLead(unsigned(m_Input.GetSelectedLead(l))) : nullptr;
                if (!source)
                    continue;
                CDataChannel<std::int16_t> channel(source->GetLeadID(), 100, rate);
                channel.reserve(300);
                // The waves are in the detector's samples; the templates keep the recording's millivolts.
                const double gain = double(m_Input.GetGain());
                for (int i = 0; i < length; ++i) {
                    const double value = std::round(double(tids.Wave(tid, l)[std::size_t(pre + i)]) / gain);
                    channel.push_back(std::int16_t(std::clamp(value, -32768.0, 32767.0)));
                }
                templ->AddChannelCopy(channel);
            }
            CECGAnnotationSet* set =
                templ->GetAnnotationSetCount() > 0 ? templ->GetAnnotationSet(0) : templ->AddAnnotationSet();
            set->AddAnnotationOfType(ANNOTATION_TYPE(templ->m_nBeatType))->SetStart(double(kDetectionPoint - pre));
        }
    }
    Log(kInfo, "TEMPLATES", "Filltemplates end");
}

void CVeltBeatDetector::ClearOutput() {
    m_pOutput->Clear();
    if (m_pTemplates)
        m_pTemplates->clear();
    Log(kInfo, "ANALYSIS", "Analysis stopped by the user");
}

void CVeltBeatDetector::FeedMinute(int n, bool last) {
    int e = 0;
    if (m_State.SamplesToSkip() > 0) {
        const std::int64_t skip = std::min<std::int64_t>(m_State.SamplesToSkip(), n);
        m_State.ConsumeSkip(skip);
        m_State.Skip(skip);
        e = int(skip);
    }
    if (m_State.SamplesToSkip() > 0)
        return;
    const int spm = m_Input.GetSamplesPerMinute();
    const int leads = m_Input.GetSelectedCount();
    auto sampleAt = [this, spm](int lead, int index) -> std::int16_t {
        return index < spm ? m_Input.Current(lead)[index] : m_Input.Next(lead)[std::min(index - spm, spm - 1)];
    };
    if (!m_State.Primed()) {
        const int from = e;
        m_State.Prime([&](int lead, int i) { return sampleAt(lead, from + i); });
    }
    const int to = last ? n + 41 : n;
    // Where the worker cannot keep pace (the machine is busy: each hand-over may wait for the scheduler, or the worker
    // takes the processor the detection was on), the detection goes on alone for a while, longer each time the worker
    // fails again: from the next run of blocks on once it waited for the worker for too long, from the next minute on
    // when the minute took a tenth longer than the last minute detected alone. Now and then a minute is detected
    // alone to know that time. Either way the noise steps are the same.
    const auto started = std::chrono::steady_clock::now();
    const int first = e;
    const auto nanosecondsPerSample = [&] {
        return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - started).count() /
               std::max(1, to - first);
    };
    const bool beside = m_pNoiseWorker && m_nMinutesAlone == 0 && m_nMinutesBeside < kMinutesBesideBetweenTimings;
    if (beside) {
        const bool outpaced = FeedBlocksBeside(e, to);
        // A tenth to spare: minutes differ in their beats and noise, and on an idle machine one beside the worker
        // takes some three quarters of one alone.
        if (outpaced ||
            (m_fAloneNanosecondsPerSample > 0 && nanosecondsPerSample() > 1.1 * m_fAloneNanosecondsPerSample)) {
            m_nMinutesAlone = m_nNextMinutesAlone;
            m_nNextMinutesAlone = std::min(2 * m_nNextMinutesAlone, kMostMinutesAlone);
        } else {
            m_nNextMinutesAlone = kMinutesAloneWhenBusy;
            ++m_nMinutesBeside;
        }
        if (!outpaced)
            return;
    }
    while (e < to) {
        const int count = std::min(to - e, m_State.BlockRoom());
        for (int l = 0; l < leads; ++l)
            ForBlockSamples(
                l, e, count,
                [&](int ahead, const std::int16_t* samples, int k) { m_State.WriteRun(l, ahead, samples, k); },
                [&](int ahead, std::int16_t sample) { m_State.Write(l, ahead, sample); });
        m_State.ProcessBlock(count);
        e += count;
    }
    if (m_pNoiseWorker && !beside) {
        m_fAloneNanosecondsPerSample = nanosecondsPerSample();
        m_nMinutesBeside = 0;
        if (m_nMinutesAlone > 0)
            --m_nMinutesAlone;
    }
}

template <typename Run, typename One>
void CVeltBeatDetector::ForBlockSamples(int lead, int e, int count, Run run, One one) const {
    const int spm = m_Input.GetSamplesPerMinute();
    // The block's samples run on in the current minute, then in the next one (whose end repeats).
    const int first = e + CBeatDetectionState::kLookAhead;
    const int inCurrent = std::clamp(spm - first, 0, count);
    const int inNext = std::clamp(2 * spm - (first + inCurrent), 0, count - inCurrent);
    if (inCurrent > 0)
        run(0, m_Input.Current(lead) + first, inCurrent);
    if (inNext > 0)
        run(inCurrent, m_Input.Next(lead) + (first + inCurrent - spm), inNext);
    for (int i = inCurrent + inNext; i < count; ++i) {
        const int index = first + i;
        one(i, index < spm ? m_Input.Current(lead)[index] : m_Input.Next(lead)[std::min(index - spm, spm - 1)]);
    }
}

bool CVeltBeatDetector::FeedBlocksBeside(int& e, int to) {
    const int leads = m_Input.GetSelectedCount();
    // On an idle machine the detection waits for the worker a tenth of its time or so (at the start of every run, for
    // the run's first block); on a machine with more threads than processors each wait may last a time slice.
    const auto start = std::chrono::steady_clock::now();
    const std::chrono::nanoseconds waited = m_pNoiseWorker->OwnerWaited();
    while (e < to) {
        // The run: the blocks up to the next change of the noise thresholds (made at the last step of a block) or the
        // end of the minute's samples, each where the ring will be when its steps begin.
        m_Blocks.clear();
        InternalTime counter = m_State.GetCounter();
        int position = m_State.GetWritePosition();
        int next = e;
        do {
            // The run's first block is short: the detection waits for its noise steps, begun only now.
            const int room = CBeatDetectionState::BlockRoomAt(counter);
            const int count = std::min(to - next, m_Blocks.empty() ? std::min(room, kFirstBlockOfRun) : room);
            m_Blocks.push_back({next, count, position});
            next += count;
            counter += count;
            position = (position + count) % kDetectorRingSize;
        } while (next < to && !CBeatDetectionState::ThresholdsChangeBefore(counter));
        if (m_BlockHolds.size() < m_Blocks.size() * std::size_t(leads))
            m_BlockHolds.resize(m_Blocks.size() * std::size_t(leads));
        m_pNoiseWorker->Post(int(m_Blocks.size()));
        for (std::size_t j = 0; j < m_Blocks.size(); ++j) {
            const SBlock& b = m_Blocks[j];
            for (int l = 0; l < leads; ++l)
                ForBlockSamples(
                    l, b.e, b.count,
                    [&](int ahead, const std::int16_t* samples, int k) {
                        m_State.WriteDetectionRun(l, ahead, samples, k);
                    },
                    [&](int ahead, std::int16_t sample) { m_State.WriteDetection(l, ahead, sample); });
            m_pNoiseWorker->WaitFor(int(j));
            for (int l = 0; l < leads; ++l)
                m_State.SetBlockNoiseHolds(l, m_BlockHolds[j * std::size_t(leads) + std::size_t(l)].data(), b.count);
            m_State.StepDetection(b.count);
        }
        e = next;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        if (elapsed > std::chrono::milliseconds(1) && 3 * (m_pNoiseWorker->OwnerWaited() - waited) > elapsed)
            return true;
    }
    return false;
}

void CVeltBeatDetector::WriteAnnotations() {
    using namespace AnnotationSpecification;
    const SBeatDetectorSettings& s = m_Settings;
    m_Events.CloseAll();
    const InternalSamples spm = m_Input.GetSamplesPerMinute();
    const int scale = m_Input.GetSampleRateScale();
    const InternalTime first = InternalTime(m_Input.GetStartMinute()) * spm;
    // The source's sample position of an event's position (internal samples from the first analysed one).
    auto toSource = [&](InternalTime p) { return double(SourceSamples((first + p) * scale)); };
    const InternalTime noiseDistance = InternalTime(s.MinimumNoiseDistance) * m_Input.GetInternalRate() / 1000;
    const InternalTime origin = std::max<InternalTime>(0, m_Input.GetAnalysisStart() - first);
    // The noise region being built, and the first beat after the last noise start: the beats up to the minimum noise
    // distance after it are held, and dropped when noise starts again before that.
    InternalTime regionStart = origin, regionEnd = origin, firstBeatPosition = 0, noiseStart = origin;
    bool regionPending = false, inNoise = false, flowing = false, firstBeat = true, done = false;
    std::vector<CEventStore::SEvent> held;
    std::map<std::pair<int, int>, int> retyped; // (tid, class) -> template number
    m_RetypedFrom.clear();
    CECGAnnotationSet::sibling_iterator hint = m_pOutput->BeginTop();
    bool haveHint = false;
    // Each annotation is made where the set keeps it, not copied there.
    auto insert = [&](const CECGAnnotationPtr& a) {
        auto it = m_pOutput->InsertSiblingTimeOrdered(a, haveHint ? hint : m_pOutput->BeginTop());
        hint = CECGAnnotationSet::sibling_iterator(it);
        haveHint = true;
    };
    auto writeBeat = [&](const CEventStore::SEvent& e) {
        const CTidTable& tids = m_State.Tids();
        int cls = 0;
        if (e.code >= 1 && e.code <= tids.GetCount())
            cls = tids.Record(e.code).cls;
        int number = e.code;
        if (cls == kClassArtefact)
            if (const int asBeat = m_State.BeatClassIfArtefact(e.position); asBeat >= 0) {
                // A template holds beats of one type: these beats get a number of their own per tid and class.
                cls = asBeat;
                const auto key = std::make_pair(int(e.code), cls);
                auto it = retyped.find(key);
                if (it == retyped.end()) {
                    m_RetypedFrom.push_back(e.code);
                    it = retyped.emplace(key, tids.GetCount() + int(m_RetypedFrom.size())).first;
                }
                number = it->second;
            }
        const int type = AnnotationTypeOfClass(cls);
        if (type == AT_BEAT_UNKNOWN)
            Log(kWarning, "WRITING", "unknown annotation type");
        // Made in the set's own blocks of beats rather than one allocation each.
        CECGAnnotationPtr a = m_pOutput->MakeAnnotation(CAnnotationID(ANNOTATION_TYPE(type)));
        a->SetStart(toSource(e.position));
        a->SetTemplateNumber(number);
        insert(a);
    };
    auto writeRegion = [&](InternalTime from, InternalTime to) {
        if (to <= from) {
            Log(kWarning, "WRITING", "attempted to write a non-region");
            return;
        }
        auto a = std::make_shared<CECGAnnotation>(NoiseRegionAnnotationID());
        a->SetStart(toSource(from));
        a->SetEnd(toSource(to));
        insert(a);
    };
    m_Events.ForEach([&](const CEventStore::SEvent& e) {
        if (done)
            return;
        switch (e.code) {
        case CEventStore::kNoiseEnd:
            regionEnd = e.position;
            inNoise = false;
            regionPending = true;
            break;
        case CEventStore::kNoiseStart:
            noiseStart = e.position;
            firstBeat = true;
            if (flowing)
                regionStart = regionEnd = e.position;
            else
                held.clear();
            inNoise = true;
            flowing = false;
            break;
        case CEventStore::kCalibration: {
            CECGAnnotationPtr a = m_pOutput->MakeAnnotation(CAnnotationID(AT_BEAT_CALIB));
            a->SetStart(toSource(e.position));
            a->SetTemplateNumber(32768);
            insert(a);
            break;
        }
        case CEventStore::kEndOfData:
            // Noise that begins in the last samples is the end's own: the noise detectors look ahead into the copies
            // of the last samples that follow them, a flat line, and the detection is that far behind its newest
            // sample. Such noise adds nothing to the region it joins and starts none.
            if (inNoise && e.position - noiseStart < kDetectionLag - kNewestSampleLag)
                inNoise = false;
            if (regionPending || inNoise)
                writeRegion(regionStart, e.position);
            done = true;
            break;
        default:
            if (inNoise) {
                if (m_State.FoundInNoise(e.position))
                    writeBeat(e);
                break;
            }
            if (firstBeat) {
                firstBeatPosition = e.position;
                firstBeat = false;
            }
            if (flowing) {
                writeBeat(e);
            } else if (e.position <= firstBeatPosition + noiseDistance) {
                held.push_back(e);
            } else {
                flowing = true;
                if (regionPending) {
                    writeRegion(regionStart, regionEnd);
                    regionPending = false;
                }
                for (const auto& h : held)
                    writeBeat(h);
                held.clear();
                writeBeat(e);
            }
            break;
        }
    });
    // RR values of the beats, in milliseconds at the source rate, by the rule the editing keeps: a beat inside a noise
    // region, or with a noise region between it and the beat before, has none (the interval is not a heart beat's).
    Editing::ComputeRRAnnotations(m_pOutput, int(std::lround(double(m_Input.GetInternalRate() * scale))));
}

} // namespace Velt::Sordel
