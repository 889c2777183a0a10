#pragma once
// The modal dialog through which long operations run: the caller hands it one job or a list of jobs and calls
// DoModal. A worker thread runs the jobs one after another while the dialog shows the current job, a progress bar,
// the start time and the elapsed or estimated remaining time, refreshed by a timer, with an optional Stop button.
// In batch mode there is no window: the jobs run on the calling thread.
//
// Sharing between the threads: the worker writes only atomics (current job, running, stop requested, the bar's
// range) and, under a lock, the text of a failure; the dialog reads them at each refresh and drives the bar. A job
// that throws is caught on the worker, later jobs are not started, the failure is shown in a message box once the
// dialog has closed and DoModal returns IDCANCEL. The worker is joined before DoModal returns.

#include "graphics/controls/TextProgressCtrl.h"
#include "model/JobProgress.h"
#include "platform/ui/Dialog.h"

#include <boost/function.hpp>

#include <atomic>
#include <chrono>
#include <ctime>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace Velt::Graphics {

class CProgressDialog : public Velt::Platform::CDialog {
public:
    enum MODALITY { MOD_JOBS_COUNT = 0, MOD_JOB_PROGRESS = 1 };

    class CJob {
    public:
        CJob() = default;
        CJob(boost::function<void()> work, std::string name, boost::function<int()> progress = {},
             boost::function<void()> stop = {}, boost::function<std::string()> status = {})
            : m_Name(std::move(name)), m_Work(std::move(work)), m_Progress(std::move(progress)),
              m_Stop(std::move(stop)), m_Status(std::move(status)) {}
        // A job whose progress and stop are those of a long job's progress object (which outlives the job).
        CJob(boost::function<void()> work, std::string name, CJobProgress& progress,
             boost::function<std::string()> status = {})
            : CJob(
                  std::move(work), std::move(name), [&progress] { return progress.GetProgress(); },
                  [&progress] { progress.RequestStop(); }, std::move(status)) {}

        // The job's own progress in percent; without a progress function a counter cycling 1..9.
        int GetProgress() {
            if (m_Progress)
                return m_Progress();
            if (++m_iCounter >= 10)
                m_iCounter = 1;
            return m_iCounter;
        }
        std::string GetStatus() const { return m_Status ? m_Status() : std::string(); }
        // "name: status", the name alone without status, the status alone without name.
        std::string GetDisplayText() const {
            const std::string status = GetStatus();
            if (status.empty())
                return m_Name;
            return m_Name.empty() ? status : m_Name + ": " + status;
        }

        const std::string& Name() const { return m_Name; }
        const boost::function<void()>& Work() const { return m_Work; }
        bool HasProgress() const { return !m_Progress.empty(); }
        void Stop() const {
            if (m_Stop)
                m_Stop();
        }
        void ResetCounter() { m_iCounter = 0; }

    private:
        std::string m_Name;
        boost::function<void()> m_Work;
        boost::function<int()> m_Progress;
        boost::function<void()> m_Stop;
        boost::function<std::string()> m_Status;
        int m_iCounter = 0;
    };

    using JobPair = std::pair<boost::function<void()>, std::string>;

    // MODALITY form: title, modality, Stop button, refresh period; the estimate is requested.
    CProgressDialog(const std::string& title, MODALITY modality, bool showStop, unsigned short refreshMs,
                    Velt::Platform::CWnd* parent = nullptr);
    // Flags form: per-job progress selects MOD_JOB_PROGRESS, else MOD_JOBS_COUNT.
    CProgressDialog(const std::string& title, unsigned short refreshMs, bool perJobProgress, bool estimate,
                    bool showStop, Velt::Platform::CWnd* parent = nullptr);
    ~CProgressDialog() override;

    void SetSingleJOB(const JobPair& job);
    void SetSingleJOB(const CJob& job);
    // Raises "Invalid modality with these jobs.. progress cannot work!" in MOD_JOB_PROGRESS.
    void SetJOBS(const std::list<JobPair>& jobs);
    void SetJOBS(const std::vector<CJob>& jobs, bool estimateAllowed);

    Velt::Platform::INT_PTR DoModal() override;
    virtual void OnBtnStop();
    // Whether the worker of any progress window runs jobs now: what they work on is not to be read meanwhile.
    static bool AnyWorkerRunning();

    // What the dialog shows now (for tests and the console).
    std::string JobLine() const { return m_JobLine; }
    std::string StartLine() const { return m_StartLine; }
    std::string TimeLine() const { return m_TimeLine; }
    const CTextProgressCtrl& Bar() const { return m_Bar; }
    unsigned CurrentJob() const { return m_nCurrent; }
    unsigned TotalJobs() const { return m_nTotal; }
    // The failures of the last run ("job name: reason"), empty when every job ran.
    std::vector<std::string> Failures() const;

    // "%02d hours " when there are hours, "%02d mins " when there are minutes, always "%02d secs".
    static std::string DurationText(std::chrono::milliseconds duration);

    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void DoDataExchange(Velt::Platform::CDataExchange* dx) override;
    void OnTimer(Velt::Platform::UINT_PTR id) override;

    static constexpr Velt::Platform::UINT kTimerId = 1224;
    static constexpr Velt::Platform::UINT kBarId = 1017;
    static constexpr Velt::Platform::UINT kJobLineId = 1018;
    static constexpr Velt::Platform::UINT kStartLineId = 502;
    static constexpr Velt::Platform::UINT kTimeLineId = 503;
    static constexpr Velt::Platform::UINT kStopId = 517;

protected:
    void BuildDialog() override;
    bool RunsWithoutUser() const override { return true; }

private:
    void GoThread();
    void RunJob(CJob& job);
    void RefreshDialog();
    void PushTexts() { UpdateData(Velt::Platform::FALSE); }
    void ReportFailures();

    std::vector<CJob> m_Jobs;
    std::atomic<unsigned> m_nCurrent{0};
    unsigned m_nTotal = 0;
    CTextProgressCtrl m_Bar;
    Velt::Platform::CStatic m_JobLabel;
    Velt::Platform::CStatic m_StartLabel;
    Velt::Platform::CStatic m_TimeLabel;
    Velt::Platform::CButton m_StopButton;
    std::string m_JobLine;
    std::string m_Title;
    std::string m_StartLine;
    std::string m_TimeLine;
    MODALITY m_Modality;
    bool m_bEstimate;
    bool m_bShowStop;
    bool m_bEstimateAllowed = true;
    std::chrono::system_clock::time_point m_StartTime;
    std::atomic<bool> m_bStopRequested{false};
    std::atomic<bool> m_bRunning{false};
    std::atomic<int> m_iResult{Velt::Platform::IDOK};
    std::atomic<int> m_iBarUpper{100};
    unsigned m_nRefreshMs;
    Velt::Platform::CFont m_Font;
    int m_iMarquee = 0;
    std::thread m_Worker;
    std::shared_ptr<bool> m_pAlive = std::make_shared<bool>(true); // read on the GUI thread only
    mutable std::mutex m_FailureMutex;
    std::vector<std::string> m_Failures;
};

} // namespace Velt::Graphics
