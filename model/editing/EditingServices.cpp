/*
 * Keeps the default engine and job runner in atomic pointers, and runs jobs synchronously when no
 * runner is set.
 */
#include "model/editing/EditingServices.h"

#include <atomic>

namespace Velt::Editing {

namespace {
std::atomic<IEditingEngine*> g_pEngine{nullptr};
std::atomic<IEditingJobRunner*> g_pRunner{nullptr};
} // namespace

void CSynchronousJobRunner::Run(const std::string& title, std::vector<CEditingJob>& jobs) {
    ++m_nRuns;
    m_sLastTitle = title;
    m_LastJobNames.clear();
    for (CEditingJob& job : jobs) {
        // Recorded before the job runs, so after an exception the list ends with the failing job.
        m_LastJobNames.push_back(job.name);
        if (job.run)
            job.run();
    }
}

void SetDefaultEditingEngine(IEditingEngine* engine) {
    g_pEngine = engine;
}

IEditingEngine* DefaultEditingEngine() {
    return g_pEngine;
}

void SetDefaultJobRunner(IEditingJobRunner* runner) {
    g_pRunner = runner;
}

IEditingJobRunner* DefaultJobRunner() {
    static CSynchronousJobRunner synchronous;
    // A single load, so the null test and the returned pointer agree.
    IEditingJobRunner* runner = g_pRunner;
    return runner ? runner : &synchronous;
}

} // namespace Velt::Editing
