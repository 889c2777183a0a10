/*
 * Checks a modal dialog that runs a list of jobs and shows their texts, progress and times.
 * DoModal blocks until the dialog ends, so a test that has to act meanwhile first installs an
 * answerer, whose callback gets the running dialog, waits for a state and then clicks a button or
 * lets a job go. Outside batch mode the jobs run on a worker thread, so values that a callback
 * shares with a running job are atomic. The result is IDOK when the jobs ran through and IDCANCEL
 * after a stop or an exception.
 */
#include "graphics/dialogs/ProgressDialog.h"
#include "platform/os/Console.h"
#include "platform/ui/Application.h"
#include "platform/ui/ModalAnswerer.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;
using Velt::Graphics::CProgressDialog;

namespace {

class ProgressDialogTest : public ::testing::Test {
protected:
    void SetUp() override { EnsureApplication(); }
};

TEST_F(ProgressDialogTest, JobTextsAndProgress) {
    CProgressDialog::CJob counting([] {}, "Count");
    // Without a progress function a job counts its calls from 1 to 9 and starts over. This is call
    // one, the loop makes calls two to eight, and the ninth and tenth give 9 and 1.
    EXPECT_EQ(counting.GetProgress(), 1);
    for (int i = 0; i < 7; ++i)
        counting.GetProgress();
    EXPECT_EQ(counting.GetProgress(), 9);
    EXPECT_EQ(counting.GetProgress(), 1);
    EXPECT_EQ(counting.GetDisplayText(), "Count");
    // After the work and the title come the functions for progress, stop and status; an empty one
    // leaves that part out.
    CProgressDialog::CJob withStatus([] {}, "Load", [] { return 40; }, {}, [] { return std::string("lead II"); });
    EXPECT_EQ(withStatus.GetProgress(), 40);
    EXPECT_EQ(withStatus.GetDisplayText(), "Load: lead II");
    CProgressDialog::CJob statusOnly([] {}, "", {}, {}, [] { return std::string("busy"); });
    // Without a title the status stands alone, with no colon in front.
    EXPECT_EQ(statusOnly.GetDisplayText(), "busy");

    EXPECT_EQ(CProgressDialog::DurationText(std::chrono::milliseconds(5000)), "05 secs");
    // 3723 seconds are 3600 + 2 * 60 + 3. Hours and minutes that are zero are left out, as in the
    // lines above and below, and 26 hours are not turned into a day and two hours.
    EXPECT_EQ(CProgressDialog::DurationText(std::chrono::milliseconds(3723000)), "01 hours 02 mins 03 secs");
    EXPECT_EQ(CProgressDialog::DurationText(std::chrono::hours(26)), "26 hours 00 secs");

    CProgressDialog perJob("t", 500, true, false, false);
    // With the third constructor argument true, pairs of function and title are refused, as they
    // bring no progress function.
    EXPECT_THROW(perJob.SetJOBS(std::list<CProgressDialog::JobPair>{{[] {}, "a"}}), std::runtime_error);
}

TEST_F(ProgressDialogTest, RunsTwoJobsOnAWorkerThread) {
    const std::thread::id gui = std::this_thread::get_id();
    std::vector<std::thread::id> ran;
    std::mutex mutex;
    auto job = [&] {
        // The vector is filled on a worker thread, so each entry is added under the lock.
        const std::lock_guard lock(mutex);
        ran.push_back(std::this_thread::get_id());
    };
    CProgressDialog dlg("Loading", 10, false, true, false);
    dlg.SetJOBS(std::list<CProgressDialog::JobPair>{{job, "first"}, {job, "second"}});
    EXPECT_EQ(dlg.DoModal(), IDOK); // ends by itself: no answerer needed
    ASSERT_EQ(ran.size(), 2u);
    // Each id is compared with the GUI thread only, so the test does not depend on whether both
    // jobs share one worker.
    EXPECT_NE(ran[0], gui);
    EXPECT_NE(ran[1], gui);
    EXPECT_EQ(dlg.CurrentJob(), 2u);
    EXPECT_TRUE(dlg.Failures().empty());
}

TEST_F(ProgressDialogTest, StopButtonStopsTheRunningJobAndSkipsTheRest) {
    std::atomic<bool> stop{false};
    std::atomic<int> progress{0};
    std::atomic<bool> secondRan{false};
    std::vector<CProgressDialog::CJob> jobs;
    jobs.emplace_back(
        [&] {
            // Ends only when the stop function sets the flag, so the job is sure to be running
            // when the button is clicked.
            while (!stop) {
                // Holds at 99, so the job does not report itself as finished while it still runs.
                progress = std::min(progress + 1, 99);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        },
        "Scanning", [&] { return progress.load(); }, [&] { stop = true; });
    jobs.emplace_back([&] { secondRan = true; }, "Second");
    CProgressDialog dlg("Scan", CProgressDialog::MOD_JOB_PROGRESS, true, 10);
    dlg.SetJOBS(jobs, true);
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& progressDlg = dynamic_cast<CProgressDialog&>(d);
        // Waits for the progress and the job line together, so the stop reaches a job that has
        // started and is already on display.
        ASSERT_TRUE(ProcessEventsUntil([&] { return progress > 5 && progressDlg.JobLine() == "Scanning"; }, 5000));
        EXPECT_NE(progressDlg.Bar().DisplayText().find("% (1 of 2)"), std::string::npos);
        d.ClickButton(CProgressDialog::kStopId);
        // The click only asks for the stop. The job has to see the flag and leave its loop, so the
        // end is waited for.
        EXPECT_TRUE(d.WaitUntilEnded(5000));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(stop);
    EXPECT_FALSE(secondRan);
}

// A long job whose shown percentage is its own (two stages of half each), as the detector's is.
class CStagedJob : public Velt::CJobProgress {
public:
    // The first stage covers 0 to 50 and the second goes on from 50: 40 percent of the second
    // stage is 50 + 40 / 2 = 70.
    int GetProgress() const override { return m_nStage * 50 + Velt::CJobProgress::GetProgress() / 2; }
    // The first stage runs to its end, the second until it is stopped.
    void Run() {
        for (int percent = 0; percent <= 100 && !IsStopRequested(); ++percent)
            Step(percent);
        // The percentage is reset before the stage changes. In the other order a reader on another
        // thread could briefly get 50 + 100 / 2 = 100 in the middle of the job.
        SetProgress(0);
        m_nStage = 1;
        for (int percent = 0; !IsStopRequested(); percent = std::min(percent + 1, 99))
            Step(percent);
    }
    void Step(int percent) {
        SetProgress(float(percent));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Set by Run on the worker thread while GetProgress may read it from another one.
    std::atomic<int> m_nStage{0};
};

TEST_F(ProgressDialogTest, JobOfAProgressObjectShowsItsPercentAndStopButtonStopsIt) {
    CStagedJob staged;
    CProgressDialog dlg("Scan", CProgressDialog::MOD_JOB_PROGRESS, true, 10);
    // Given the object itself, the job takes both its percentage and its stop request from there.
    // The object is declared before the dialog and so outlives it.
    dlg.SetSingleJOB(CProgressDialog::CJob([&] { staged.Run(); }, "Scanning", staged));
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& progressDlg = dynamic_cast<CProgressDialog&>(d);
        // The bar shows the object's overall percentage: 70 % and more only in the second stage.
        ASSERT_TRUE(ProcessEventsUntil([&] { return progressDlg.Bar().DisplayText().starts_with("7"); }, 5000));
        d.ClickButton(CProgressDialog::kStopId);
        EXPECT_TRUE(d.WaitUntilEnded(5000));
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_TRUE(staged.IsStopRequested());
    EXPECT_EQ(staged.m_nStage, 1);
}

TEST_F(ProgressDialogTest, ThrowingJobIsReportedAndLaterJobsDoNotRun) {
    bool laterRan = false;
    CProgressDialog dlg("Import", 10, false, false, false);
    dlg.SetJOBS(std::list<CProgressDialog::JobPair>{{[] { throw std::runtime_error("disk full"); }, "Write"},
                                                    {[&] { laterRan = true; }, "Later"}});
    // Takes the user's place at the error box. The mask cuts the icon out of the type, which also
    // holds the choice of buttons.
    CScopedAnswerer box([](const std::string&, const std::string&, unsigned type) {
        EXPECT_EQ(type & MB_ICONMASK, MB_ICONERROR);
        return IDOK;
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_FALSE(laterRan);
    EXPECT_EQ(box.Calls(), 1);
    // The job's title comes before the text of the exception, so the message tells which job
    // failed.
    EXPECT_NE(box.LastText().find("Write: disk full"), std::string::npos);
}

TEST_F(ProgressDialogTest, BatchModeRunsJobsInline) {
    SetBatchMode(true);
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::thread::id> ran;
    CProgressDialog dlg("Batch", CProgressDialog::MOD_JOB_PROGRESS, false, 500);
    // Both copies of the job add to the same vector. No lock is needed, as they run one after the
    // other on the calling thread.
    CProgressDialog::CJob job([&] { ran.push_back(std::this_thread::get_id()); }, "inline");
    dlg.SetJOBS({job, job}, false);
    EXPECT_EQ(dlg.DoModal(), IDOK);
    // Batch mode applies to the whole program, so it is switched off before the first ASSERT that
    // could leave the test early and pass it on to other tests.
    SetBatchMode(false);
    ASSERT_EQ(ran.size(), 2u);
    EXPECT_EQ(ran[0], caller);
    EXPECT_EQ(ran[1], caller);
}

TEST_F(ProgressDialogTest, CountModeShowsJobCountStartAndEstimateTexts) {
    std::atomic<bool> release{false};
    // Holds the first job until the callback has read all the lines; otherwise the count could
    // move on from 1 of 3.
    auto blocking = [&] {
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    CProgressDialog dlg("Archive", 10, false, true, false);
    dlg.SetJOBS(std::list<CProgressDialog::JobPair>{{blocking, "first"}, {[] {}, "second"}, {[] {}, "third"}});
    CScopedDialogAnswerer answer([&](CDialog& d) {
        auto& p = dynamic_cast<CProgressDialog&>(d);
        EXPECT_EQ(p.GetWindowText(), "Archive");
        EXPECT_EQ(p.StartLine().rfind("Started at ", 0), 0u);
        // The time of day varies, so only the length is compared, with two digits for each part.
        EXPECT_EQ(p.StartLine().size(), std::string("Started at 00:00:00").size());
        ASSERT_TRUE(ProcessEventsUntil([&] { return p.JobLine() == "first"; }, 5000));
        EXPECT_EQ(p.Bar().DisplayText(), "1 of 3");
        // No job has finished yet, so there is nothing to base an estimate on.
        EXPECT_EQ(p.TimeLine(), "Calculating estimated time...");
        EXPECT_EQ(p.GetDlgItemText(CProgressDialog::kJobLineId), "first");
        d.ClickButton(IDCANCEL); // Escape is ignored while jobs run
        EXPECT_FALSE(d.IsEnded());
        // Lets the first job return and the others follow, so the dialog ends by itself with IDOK
        // in spite of the cancel click.
        release = true;
        EXPECT_TRUE(d.WaitUntilEnded(5000));
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ProgressDialogTest, NoJobsReturnsOkWithoutWindow) {
    CProgressDialog dlg("Nothing", 500, false, false, false);
    // SetJOBS was not called, so there is nothing to run. No answerer is installed either, and a
    // dialog that opened and waited would hold the test here.
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_FALSE(dlg.IsWindow());
}

} // namespace
