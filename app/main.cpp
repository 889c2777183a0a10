// The Quorvel program: starts Qt (offscreen when hidden or without a display, so that batch runs never wait for a
// person), runs the start-up and the command line, and then the message loop of a windowed run.

#include "app/BatchStop.h"
#include "app/CommandLine.h"
#include "app/CrashReport.h"
#include "app/ProductInfo.h"
#include "app/QuorvelApp.h"
#include "platform/os/Memory.h"
#include "platform/os/Paths.h"
#include "platform/os/Process.h"
#include "platform/os/Threads.h"
#include "platform/ui/Application.h"
#include "platform/ui/QtUserPrompter.h"
#include "platform/ui/TestProbe.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    Velt::Platform::GiveLargeBuffersBackWhenFreed();
    std::vector<std::string> words(argv + 1, argv + argc);
    // A windowed run that crashed starts the program again only to say where its crash report is.
    if (const std::string report = Quorvel::CrashReportAskedFor(words); !report.empty()) {
        QApplication application(argc, argv);
        Velt::Platform::CQtUserPrompter::Install();
        Quorvel::ShowCrashReportMessage(report);
        return 0;
    }
    Quorvel::SEarlyOptions early = Quorvel::ParseEarlyCommandLine(words);
    const bool noDisplay =
        Velt::Platform::GetEnvironment("DISPLAY").empty() && Velt::Platform::GetEnvironment("WAYLAND_DISPLAY").empty();
    if (noDisplay && !early.hide) {
        // Nobody could see or answer a window: run as a batch job rather than wait for a person. The word goes
        // first, where no option of the user's can take it as its value.
        std::cerr << "No display available: running hidden, as with --hide" << std::endl;
        // A line that names it already (the early pass failed on another word) keeps it once.
        if (std::find(words.begin(), words.end(), "--hide") == words.end() &&
            std::find(words.begin(), words.end(), "-h") == words.end())
            words.insert(words.begin(), "--hide");
        early.hide = true;
    }
    if (early.hide) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        Quorvel::InstallBatchStop();
    }
    // Started by a program that waits for it (the archive's analysis): its end stops this run as a kill would.
    Velt::Platform::EndWithParentWhenAsked();
    Quorvel::InstallCrashReport(Quorvel::kNameVersion, !early.hide);

    // The threads of the process before Qt starts any of its own.
    const std::size_t threadsBefore = Velt::Platform::ThreadCount();
    Velt::Platform::WaitAtExitForQtBusThread();
    int exitCode = 0;
    {
        QApplication application(argc, argv);
        if (!early.hide)
            Velt::Platform::CQtUserPrompter::Install();

        Quorvel::CQuorvelApp app(std::move(words));
        // Off unless a test that drives the program from outside asks for it; it reads the application only
        // while the application lives.
        struct SProbeState {
            explicit SProbeState(Quorvel::CQuorvelApp& quorvel) {
                if (Velt::Platform::InstallTestProbe())
                    Velt::Platform::SetTestProbeState(
                        [&quorvel](Velt::Platform::ProbeValues& values) { quorvel.AddTestProbeState(values); });
            }
            ~SProbeState() { Velt::Platform::SetTestProbeState({}); }
        } probeState(app);
        if (const auto result = app.InitInstance()) {
            exitCode = *result;
            // A batch run has written its session and files: the process may end without freeing a day's
            // annotations first.
            if (early.hide)
                app.KeepRecordingUntilProcessEnd();
        } else {
            exitCode = QApplication::exec();
            app.ExitInstance();
        }
    }
    // Destroying the application stops Qt's worker threads (those that share out painting, the display
    // connection's reader), but each of them is still ending for a moment after it was waited for: it frees its own
    // data last. A batch run draws nothing of the window and so usually has none; one that painted (a report) has.
    // Returning at once would run the exit handlers, and the leak check of a checked build, beside them, so a batch run
    // waits until they are gone. A windowed run waits only briefly: there Qt keeps a thread of its own (the desktop's
    // message bus connection) until its exit handlers, after which the handler added above waits.
    const auto limit = early.hide ? std::chrono::milliseconds(5000) : std::chrono::milliseconds(200);
    Velt::Platform::WaitForThreadCount(threadsBefore, limit);
    return exitCode;
}
