// The annotations summary page built afresh on a 25-hour day of analysis results (110,000 beats with RR and
// heart-rate values, AF episodes, V runs, pauses), as it is after a beat detection or rhythm analysis run from the
// menu while the page is shown: every annotation counted, the beats' RR time summed, the groups inserted. The label
// carries the text of the tree's lines, so that a faster build shows the same tree.

#include "modules/notes/NotesView.h"

#include "framework/DataIds.h"
#include "platform/ui/Application.h"
#include "tests/support/AnalysedDay.h"
#include "tests/support/Digest.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

using namespace Velt;

namespace {

void SummaryRebuildOf25Hours(benchmark::State& state) {
    if (!QCoreApplication::instance())
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
    Platform::EnsureApplication();
    auto recording = Testing::MakeAnalysedDay(static_cast<int>(state.range(0)));
    Notes::CNotesView page;
    page.PageWidget()->resize(600, 500);
    page.OnSetActive();
    Notes::CAnnotationsTree& tree = page.Tree();
    boost::any data = static_cast<CHolter*>(recording.get());
    tree.ReceiveData("bench", Framework::DataIds::kDataRecording, data);
    for (auto _ : state) {
        tree.ClearTree();
        tree.Rebuild();
    }
    Velt::TestSupport::CDigest digest;
    int lines = 0;
    const std::function<void(Platform::HTREEITEM)> walk = [&](Platform::HTREEITEM item) {
        for (; item; item = tree.GetNextSiblingItem(item)) {
            const std::string text = tree.GetItemText(item);
            digest.MixText(text);
            ++lines;
            walk(tree.GetChildItem(item));
        }
    };
    walk(tree.GetRootItem());
    char label[48];
    std::snprintf(label, sizeof label, "digest %016llx", static_cast<unsigned long long>(digest.Value()));
    state.SetLabel(label);
    state.counters["lines"] = lines;
}

BENCHMARK(SummaryRebuildOf25Hours)->Arg(110000)->Unit(benchmark::kMillisecond);

} // namespace
