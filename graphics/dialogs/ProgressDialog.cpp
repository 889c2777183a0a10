/*
 * Runs a list of jobs one after another on a worker thread while a modal window shows how far they
 * are. DoModal resets the run state, starts GoThread and joins it before returning, so no job
 * outlives the call. The worker publishes its position, running flag and result, and a timer tick
 * on the window's side reads them and redraws; failures are collected under a mutex. A stop
 * request or a failed job ends the run before the next job starts. In batch mode the jobs run on
 * the calling thread without a window.
 */
#include "graphics/dialogs/ProgressDialog.h"

#include "platform/os/Console.h"
#include "platform/ui/Application.h"

#include <cstdio>
#include <stdexcept>

namespace Velt::Graphics {

using namespace Velt::Platform;

namespace {

// Takes int conversions only. Arguments the format does not use are ignored, and text beyond 127
// characters is cut off.
std::string Format(const char* format, int a, int b = 0, int c = 0) {
    char buffer[128];
    std::snprintf(buffer, sizeof buffer, format, a, b, c);
    return buffer;
}

} // namespace

CProgressDialog::CProgressDialog(const std::string& title, MODALITY modality, bool showStop, unsigned short refreshMs,
                                 CWnd* parent)
    : CDialog("ProgressDialog", parent), m_Title(title), m_Modality(modality), m_bEstimate(true), m_bShowStop(showStop),
      m_nRefreshMs(refreshMs) {}

CProgressDialog::CProgressDialog(const std::string& title, unsigned short refreshMs, bool perJobProgress, bool estimate,
                                 bool showStop, CWnd* parent)
    : CDialog("ProgressDialog", parent), m_Title(title), m_Modality(perJobProgress ? MOD_JOB_PROGRESS : MOD_JOBS_COUNT),
      m_bEstimate(estimate), m_bShowStop(showStop), m_nRefreshMs(refreshMs) {}

// The alive flag falls first, so an end command still queued does nothing. The join is required
// because destroying a joinable std::thread terminates the program; it waits for the job in
// progress.
CProgressDialog::~CProgressDialog() {
    *m_pAlive = false;
    m_bStopRequested = true;
    if (m_Worker.joinable())
        m_Worker.join();
}

void CProgressDialog::SetSingleJOB(const JobPair& job) {
    m_Jobs = {CJob(job.first, job.second)};
}

void CProgressDialog::SetSingleJOB(const CJob& job) {
    m_Jobs = {job};
}

void CProgressDialog::SetJOBS(const std::list<JobPair>& jobs) {
    // Thrown before m_Jobs is touched, so the earlier list survives.
    if (m_Modality == MOD_JOB_PROGRESS)
        throw std::runtime_error("Invalid modality with these jobs.. progress cannot work!");
    m_Jobs.clear();
    for (const JobPair& job : jobs)
        m_Jobs.emplace_back(job.first, job.second);
}

void CProgressDialog::SetJOBS(const std::vector<CJob>& jobs, bool estimateAllowed) {
    m_bEstimateAllowed = estimateAllowed;
    m_Jobs = jobs;
}

// Returns a copy made under the lock, so the caller can walk it while the worker adds to the
// original.
std::vector<std::string> CProgressDialog::Failures() const {
    const std::lock_guard lock(m_FailureMutex);
    return m_Failures;
}

// Hours and minutes appear only when not zero: 3725000 ms is 3725 s and gives "01 hours 02 mins 05
// secs", 3605 s gives "01 hours 05 secs". Negative durations count as 0, which can arise because
// the system clock may be set back during a run.
std::string CProgressDialog::DurationText(std::chrono::milliseconds duration) {
    const long long seconds = std::max<long long>(0, duration.count() / 1000);
    const long long hours = seconds / 3600;
    const long long minutes = (seconds / 60) % 60;
    std::string text;
    if (hours != 0)
        text += Format("%02d hours ", static_cast<int>(hours));
    if (minutes != 0)
        text += Format("%02d mins ", static_cast<int>(minutes));
    return text + Format("%02d secs", static_cast<int>(seconds % 60));
}

void CProgressDialog::BuildDialog() {
    SetDialogFont("MS Sans Serif", 8);
    SetDialogSize(306, 50);
    CreateControl(m_Bar, "", 0, 7, 14, 292, 12, kBarId);
    CreateControl(m_StopButton, "Stop", BS_PUSHBUTTON, 128, 32, 50, 14, kStopId);
    CreateControl(m_JobLabel, "", SS_CENTER, 7, 1, 292, 12, kJobLineId);
    CreateControl(m_StartLabel, "", SS_LEFT, 7, 29, 116, 14, kStartLineId);
    CreateControl(m_TimeLabel, "", SS_LEFT, 183, 29, 116, 17, kTimeLineId);
    MapCommand(kStopId, [this] { OnBtnStop(); });
}

void CProgressDialog::DoDataExchange(CDataExchange* dx) {
    // The job line is bound twice: as a control, so that OnInitDialog can set its font, and below
    // as the text m_JobLine.
    DDX_Control(dx, kBarId, m_Bar);
    DDX_Control(dx, kJobLineId, m_JobLabel);
    DDX_Text(dx, kStartLineId, m_StartLine);
    DDX_Text(dx, kTimeLineId, m_TimeLine);
    DDX_Text(dx, kJobLineId, m_JobLine);
}

namespace {

std::atomic<int> g_RunningWorkers{0};

// Counts a worker from before it starts until it has been joined.
struct SRunningWorker {
    SRunningWorker() { g_RunningWorkers.fetch_add(1); }
    ~SRunningWorker() { g_RunningWorkers.fetch_sub(1); }
    // A copy would be subtracted on destruction without ever having been added.
    SRunningWorker(const SRunningWorker&) = delete;
    SRunningWorker& operator=(const SRunningWorker&) = delete;
};

} // namespace

// Counts only runs with a window; a batch run stays on the calling thread and makes no
// SRunningWorker.
bool CProgressDialog::AnyWorkerRunning() {
    return g_RunningWorkers.load() > 0;
}

INT_PTR CProgressDialog::DoModal() {
    if (m_Jobs.empty())
        return IDOK;
    // Everything a previous run left behind is reset, so the same object can run again. A current
    // number of 0 means no job has started.
    m_StartTime = std::chrono::system_clock::now();
    m_bStopRequested = false;
    m_nCurrent = 0;
    m_nTotal = static_cast<unsigned>(m_Jobs.size());
    m_iResult = IDOK;
    {
        const std::lock_guard lock(m_FailureMutex);
        m_Failures.clear();
    }

    // Running is raised before the worker starts, so that an early tick neither ends the dialog nor reads a job.
    m_bRunning = true;
    if (IsBatchMode()) {
        // No window and nobody to press Stop: the jobs run here, one after another.
        GoThread();
        ReportFailures();
        return m_iResult;
    }

    INT_PTR result = IDCANCEL;
    {
        // Declared outside the try block, so the count drops only after the worker has been
        // joined, on the exception path too.
        const SRunningWorker running;
        m_Worker = std::thread([this] { GoThread(); });
        try {
            result = CDialog::DoModal();
        } catch (...) {
            // The worker uses this object and its jobs, so it must finish before the exception
            // leaves. The request keeps it from starting another job.
            m_bStopRequested = true;
            if (m_Worker.joinable())
                m_Worker.join();
            throw;
        }
        if (m_Worker.joinable())
            m_Worker.join();
    }
    // IDOK from the window stands only if the worker also ended with it; a cancel from the window
    // is kept.
    if (result == IDOK && m_iResult != IDOK)
        result = m_iResult;
    ReportFailures();
    return result;
}

// Nothing may escape from here: an exception leaving a thread's function terminates the program. A
// job "Import" throwing "no file" is recorded as "Import: no file", and a job without work counts
// as done.
void CProgressDialog::RunJob(CJob& job) {
    if (!job.Work())
        return;
    try {
        job.Work()();
    } catch (const std::exception& e) {
        const std::lock_guard lock(m_FailureMutex);
        m_Failures.push_back((job.Name().empty() ? std::string("Job") : job.Name()) + ": " + e.what());
    } catch (...) {
        const std::lock_guard lock(m_FailureMutex);
        m_Failures.push_back((job.Name().empty() ? std::string("Job") : job.Name()) + ": unknown error");
    }
}

void CProgressDialog::GoThread() {
    int result = IDOK;
    for (std::size_t i = 0; i < m_Jobs.size(); ++i) {
        CJob& job = m_Jobs[i];
        job.ResetCounter();
        // A job with progress uses a bar of 0 to 100; the others use 0 to 10 for the moving bar in
        // RefreshDialog.
        if (m_Modality == MOD_JOB_PROGRESS)
            m_iBarUpper = job.HasProgress() ? 100 : 10;
        // Counted from 1, so the job's index is this number minus 1. It is set after the counter's
        // reset, so a tick that sees the new number does not find the previous run's progress.
        m_nCurrent = static_cast<unsigned>(i + 1);
        RunJob(job);
        // Checked after the job, so a stop during the last job still gives IDCANCEL.
        if (m_bStopRequested || !Failures().empty()) {
            result = IDCANCEL;
            break;
        }
    }
    // The result must be stored before the running flag falls, because OnTimer reads it as soon as
    // it sees the flag down.
    m_iResult = result;
    m_bRunning = false;
    if (IsBatchMode())
        return;
    // The dialog ends at its next tick at the latest; this ends it at once. The worker never waits for the user
    // interface (DoModal joins the worker), and the queued call checks that the dialog object still exists.
    PostToGuiThread([alive = m_pAlive, this, result] {
        // The alive flag is tested first, since the other tests already use the object. IsEnded
        // covers a tick that closed the dialog earlier.
        if (*alive && IsWindow() && !IsEnded())
            EndDialog(m_bStopRequested ? IDCANCEL : result);
    });
}

bool CProgressDialog::OnInitDialog() {
    CDialog::OnInitDialog();
    if (!m_Title.empty())
        SetWindowText(m_Title);
    else
        SetWindowText("Please wait...");
    m_Font.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Tahoma");
    m_JobLabel.SetFont(&m_Font);
    m_StartLabel.SetFont(&m_Font);
    m_TimeLabel.SetFont(&m_Font);

    const std::time_t start = std::chrono::system_clock::to_time_t(m_StartTime);
    std::tm local{};
    localtime_r(&start, &local);
    m_StartLine = "Started at " + Format("%02d:%02d:%02d", local.tm_hour, local.tm_min, local.tm_sec);
    m_StopButton.ShowWindow(m_bShowStop ? SW_SHOW : SW_HIDE);

    m_Bar.SetStep(1);
    m_Bar.SetPos(0);
    m_Bar.SetShowText(TRUE);
    if (m_Modality == MOD_JOBS_COUNT) {
        // The range is the number of jobs, so each finished job moves the bar by one.
        m_Bar.SetRange(0, static_cast<int>(m_nTotal));
        m_Bar.SetWindowText(Format("%d of %d", static_cast<int>(m_nCurrent.load()), static_cast<int>(m_nTotal)));
    } else {
        m_Bar.SetWindowText("Please wait");
    }
    m_TimeLine = m_bEstimate ? std::string() : "Elapsed Time: ...";
    PushTexts();
    // A refresh time of 0 is raised to 1 ms.
    SetTimer(kTimerId, std::max(m_nRefreshMs, 1u));
    return true;
}

void CProgressDialog::OnTimer(UINT_PTR id) {
    if (id != kTimerId)
        return;
    // The timer is stopped during the redraw and started again afterwards, so ticks do not pile up
    // behind a slow one. Once the run is over it stays off.
    KillTimer(kTimerId);
    if (!m_bRunning) {
        if (m_bStopRequested)
            CDialog::OnCancel();
        else
            EndDialog(m_iResult);
        return;
    }
    RefreshDialog();
    SetTimer(kTimerId, std::max(m_nRefreshMs, 1u));
}

void CProgressDialog::RefreshDialog() {
    // Read once, because the worker may move on during the redraw; text, bar and job then belong
    // to the same number. m_Jobs itself must not be changed during a run.
    const unsigned current = m_nCurrent;
    PushTexts();
    if (current == 0)
        return; // the worker has not started its first job yet
    CJob& job = m_Jobs[current - 1];
    const int total = static_cast<int>(m_nTotal);
    if (m_Modality == MOD_JOBS_COUNT) {
        m_Bar.SetWindowText(Format("%d of %d", static_cast<int>(current), total));
        // The bar shows finished jobs: during job 3 of 5 the text is "3 of 5" and the bar stands
        // at 2.
        m_Bar.SetPos(static_cast<int>(current) - 1);
    } else if (job.HasProgress()) {
        m_Bar.SetRange(0, m_iBarUpper);
        const int p = job.GetProgress();
        m_Bar.SetWindowText(total < 2 ? Format("%d%%", p)
                                      : Format("%d%% (%d of %d)", p, static_cast<int>(current), total));
        m_Bar.SetPos(p);
    } else {
        m_Bar.SetRange(0, m_iBarUpper);
        // With no percentage to show, the position climbs to 10 and starts over at 0, one step per
        // tick.
        if (++m_iMarquee > 10)
            m_iMarquee = 0;
        m_Bar.SetWindowText(total < 2 ? std::string("Please wait...")
                                      : Format("Please wait... (%d of %d)", static_cast<int>(current), total));
        m_Bar.SetPos(m_iMarquee);
    }
    m_JobLine = job.GetDisplayText();

    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now() - m_StartTime);
    // An estimate needs at least three jobs and waits until the third has started.
    if (m_bEstimate && m_bEstimateAllowed && m_nTotal > 2) {
        if (current <= 2) {
            m_TimeLine = "Calculating estimated time...";
            PushTexts();
            return;
        }
        // The average time per started job is multiplied by the jobs left, the current one
        // included. At 60 s in job 3 of 10 this is 60000 / 3 * 8 = 160000 ms, shown as "02 mins 40
        // secs".
        const double remaining =
            static_cast<double>(elapsed.count()) / current * (static_cast<double>(m_nTotal) - current + 1);
        m_TimeLine =
            "Estimated remaining time:\n " + DurationText(std::chrono::milliseconds(static_cast<long long>(remaining)));
    } else {
        m_TimeLine = "Elapsed time: " + DurationText(elapsed);
    }
    PushTexts();
}

void CProgressDialog::OnBtnStop() {
    // Without this the next tick would overwrite the stopping text.
    KillTimer(kTimerId);
    // Set before the job is told to stop, so the worker finds the request when the job returns and
    // starts no other.
    m_bStopRequested = true;
    m_Bar.SetWindowText("Stopping process...please wait");
    m_StopButton.EnableWindow(FALSE);
    m_StopButton.SetWindowText("Stopping");
    const unsigned current = m_nCurrent;
    if (m_bRunning && current > 0)
        m_Jobs[current - 1].Stop();
    // Without the timer the worker's own end command closes the dialog.
}

void CProgressDialog::OnOK() {
    // Only the worker's end ends the dialog with OK; Enter while jobs run is ignored.
    if (m_bRunning)
        return;
    // A stop request outweighs the worker's result.
    EndDialog(m_bStopRequested ? IDCANCEL : static_cast<int>(m_iResult));
}

void CProgressDialog::OnCancel() {
    if (m_bRunning)
        return; // Escape does not leave work half-done
    CDialog::OnCancel();
}

// Called once the jobs have ended, on the thread that called DoModal, and lists each failure on
// its own line.
void CProgressDialog::ReportFailures() {
    const std::vector<std::string> failures = Failures();
    if (failures.empty())
        return;
    std::string text = "The operation did not complete:";
    for (const std::string& failure : failures)
        text += "\n" + failure;
    MessageBox(text, m_Title.empty() ? "Please wait..." : m_Title, MB_OK | MB_ICONERROR);
}

} // namespace Velt::Graphics
