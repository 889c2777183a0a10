/*
 * Tests the options of an ECG view, which hold one bundle for the rhythm and one for the
 * representative beat, plus a list of change listeners. bRhythmActive selects the bundle that the
 * "Active" accessors return, while the common setters write to both. Registering a listener gives
 * an index; NotifyChange calls the listeners in that order and skips the one whose index is passed
 * as the sender. A connection object ties a registration to the lifetime of its owner. CallLog
 * records who was called, which is how the tests check order and omissions.
 */
#include "graphics/options/ECGViewOptions.h"

#include <gtest/gtest.h>

#include <boost/function/function_base.hpp>

#include <memory>
#include <optional>
#include <vector>

using namespace Velt::Graphics;

namespace {

// Records the calls of the listeners it registers: (listener number, change).
struct CallLog {
    // Kept in call order, so tests can check the sequence as well as the set of listeners.
    std::vector<std::pair<int, CHANGE_TYPE>> calls;
    // The listener holds a pointer to this log, so the log must stay in place as long as a
    // notification can reach it. The number is the test's own label and need not equal the
    // registration index.
    CECGViewOptions::Listener Listener(int number) {
        return [this, number](CHANGE_TYPE change) { calls.emplace_back(number, change); };
    }
    // Drops the change types and keeps the order and any repeated calls.
    std::vector<int> Who() const {
        std::vector<int> who;
        for (const auto& call : calls) {
            who.push_back(call.first);
        }
        return who;
    }
};

// The two bundles differ in their time scales: 1.2 seconds per lead with three choices for the
// beat, 10 seconds with ten choices for the rhythm.
TEST(ECGViewOptionsTest, DefaultsGiveTheRepresentativeBeatItsShortScales) {
    CECGViewOptions options;
    EXPECT_TRUE(options.bRhythmActive);
    EXPECT_EQ(options.CaliperFlags, 0u);
    EXPECT_EQ(options.rgbCaliperHandles, 0xFF0000u);
    EXPECT_EQ(options.rgbVoltageCaliper, 0x00FF00u);
    EXPECT_EQ(options.rgbTimeCaliper, 0x0000FFu);
    EXPECT_EQ(options.rgbThreeLineCaliper, 0x330066u);
    EXPECT_EQ(options.RepBeatViewOptions()->SecondsPerLead, 1.2f);
    EXPECT_EQ(options.RepBeatViewOptions()->SecondsChoices, (std::vector<float>{0.6f, 1.2f, 2.4f}));
    EXPECT_EQ(options.RhythmViewOptions()->SecondsPerLead, 10.0f);
    EXPECT_EQ(options.RhythmViewOptions()->SecondsChoices.size(), 10u);

    options.bRhythmActive = false;
    options.CaliperFlags = 3;
    // Adds a fourth choice; Defaults() must replace the list, not append to it, to get back to
    // three.
    options.RepBeatViewOptions()->SecondsChoices.push_back(9);
    options.Defaults();
    EXPECT_TRUE(options.bRhythmActive);
    EXPECT_EQ(options.CaliperFlags, 0u);
    EXPECT_EQ(options.RepBeatViewOptions()->SecondsChoices.size(), 3u);
}

// Compares addresses, because the accessors must point into the bundle itself for changes made
// through them to count.
TEST(ECGViewOptionsTest, ActiveAccessorsFollowTheActiveBundle) {
    CECGViewOptions options;
    EXPECT_EQ(options.ActiveECGDrawOptions(), &options.RhythmOptions);
    EXPECT_EQ(options.ActivePulseOptions(), &options.RhythmOptions.PulseOptions);
    options.bRhythmActive = false;
    EXPECT_EQ(options.ActiveECGDrawOptions(), &options.RepBeatOptions);
    EXPECT_EQ(options.ActiveViewOptions(), &options.RepBeatOptions.ViewOptions);
    EXPECT_EQ(options.ActiveGridOptions(), &options.RepBeatOptions.GridOptions);
    EXPECT_EQ(options.ActiveSignalOptions(), &options.RepBeatOptions.SignalOptions);
    EXPECT_EQ(options.ActivePulseOptions(), &options.RepBeatOptions.PulseOptions);

    CViewOptions view;
    view.LeadPerColumn = 3;
    // Writes to the active bundle alone: the beat gets 3 leads per column and the rhythm keeps its
    // 12.
    options.SetActiveViewOptions(view);
    EXPECT_EQ(options.RepBeatViewOptions()->LeadPerColumn, 3);
    EXPECT_EQ(options.RhythmViewOptions()->LeadPerColumn, 12);
}

TEST(ECGViewOptionsTest, SettersChangeBothBundles) {
    CECGViewOptions options;
    CGridOptions grid;
    grid.rgbGridColor = 0x00FF00;
    grid.GridXThick = 100;
    // Switched off to show that SetGridOptions does not take this field over; the loop below still
    // finds it true.
    grid.bDrawGrid = false;
    options.SetGridOptions(grid);
    CSignalOptions signal;
    signal.PenWidth = 3;
    options.SetSignalOptions(signal);
    CPulseOptions pulse;
    pulse.PenStyle = 2;
    options.SetPulseOptions(pulse);
    options.SetSelectedAnnotationColor(0x112233);
    CAnnModesOptions annotations;
    // An empty table is easy to tell from the default one, which has entries.
    annotations.Clear();
    options.SetAnnotationOptions(annotations);
    options.SetGridOptionsSquaredGridComputation(false);

    // None of the setters looks at bRhythmActive, so each value must be found in both bundles.
    for (const CECGDrawOptions* bundle : {&options.RhythmOptions, &options.RepBeatOptions}) {
        EXPECT_EQ(bundle->GridOptions.GridXThick, 100);
        EXPECT_TRUE(bundle->GridOptions.bDrawGrid); // not a user setting of the grid
        EXPECT_FALSE(bundle->GridOptions.bSquaredGridComputation);
        EXPECT_EQ(bundle->SignalOptions.PenWidth, 3);
        EXPECT_EQ(bundle->PulseOptions.PenStyle, 2);
        EXPECT_EQ(bundle->SelectedAnnotationColor, 0x112233u);
        EXPECT_TRUE(bundle->AnnOptions.m_mOptMode.empty());
    }

    // The pulse follows the grid colour, after any pulse options set before.
    options.SetGridOptions(grid);
    // The test gave the pulse no colour itself; 0x00FF00 comes from the grid options. The call is
    // repeated because SetPulseOptions came after the first one.
    EXPECT_EQ(options.RhythmOptions.PulseOptions.rgbPulseColor, 0x00FF00u);
    EXPECT_EQ(options.RepBeatOptions.PulseOptions.rgbPulseColor, 0x00FF00u);
}

// Indexes count up from 0 in the order of registration, and the sender passes its own to avoid
// hearing its own change.
TEST(ECGViewOptionsTest, NotifiesEveryListenerButTheSender) {
    CECGViewOptions options;
    CallLog log;
    EXPECT_EQ(options.RegisterForChanges(log.Listener(0)), 0);
    EXPECT_EQ(options.RegisterForChanges(log.Listener(1)), 1);
    EXPECT_EQ(options.RegisterForChanges(log.Listener(2)), 2);

    options.NotifyChange(1, CT_SCALE);
    EXPECT_EQ(log.Who(), (std::vector<int>{0, 2}));
    EXPECT_EQ(log.calls[0].second, CT_SCALE);

    log.calls.clear();
    // No listener has index -1, so this sender leaves nobody out.
    options.NotifyChange(-1, CT_START_POS_TRACK);
    EXPECT_EQ(log.Who(), (std::vector<int>{0, 1, 2}));
}

// The list changes while it is being walked, so neither growth nor removal may disturb the
// listener that is running.
TEST(ECGViewOptionsTest, ListenersRegisteredDuringANotificationAreCalledRemovedOnesAreNot) {
    CECGViewOptions options;
    CallLog log;
    options.RegisterForChanges([&](CHANGE_TYPE) {
        log.calls.emplace_back(0, CT_OPTIONS);
        // Only the first call changes the list; without this test a further notification would
        // register another listener.
        if (log.calls.size() == 1) {
            options.RegisterForChanges(log.Listener(3));
            options.UnregisterFromChanges(1);
        }
    });
    options.RegisterForChanges(log.Listener(1));
    options.RegisterForChanges(log.Listener(2));
    options.NotifyChange(-1, CT_OPTIONS);
    // Listener 0 removes index 1 before its turn and adds number 3 at the end, so the same
    // notification goes on to 2 and then 3.
    EXPECT_EQ(log.Who(), (std::vector<int>{0, 2, 3}));
}

TEST(ECGViewOptionsTest, AConnectionRemovesItsListenerWhenItsOwnerGoesAway) {
    CECGViewOptions options;
    CallLog log;
    const int kept = options.RegisterForChanges(log.Listener(0));
    {
        // Lives only in this block; its destructor takes listener 1 off the list.
        CChangeListenerConnection connection = options.ConnectForChanges(log.Listener(1));
        EXPECT_EQ(connection.Index(), 1);
        EXPECT_TRUE(connection.Connected());
        // Passing the index of listener 0 as sender leaves listener 1 as the only one to be
        // called.
        options.NotifyChange(kept, CT_OPTIONS);
        EXPECT_EQ(log.Who(), std::vector<int>{1});
    }
    log.calls.clear();
    options.NotifyChange(-1, CT_OPTIONS);
    EXPECT_EQ(log.Who(), std::vector<int>{0});
    EXPECT_EQ(options.RegisterForChanges(log.Listener(2)), 2); // indexes are never reused

    // A window that destroys itself from within its own listener.
    auto window = std::make_unique<CChangeListenerConnection>();
    *window = options.ConnectForChanges([&](CHANGE_TYPE) { window.reset(); });
    // The listener destroys the connection that holds its own registration while it is still
    // running, so removal must not pull the running function away.
    EXPECT_NO_THROW(options.NotifyChange(-1, CT_OPTIONS));
    // Proves that the listener really ran, as nothing else resets the pointer.
    EXPECT_EQ(window, nullptr);
}

// The reverse order of destruction: the options go first, and the connection has to notice rather
// than reach into them.
TEST(ECGViewOptionsTest, AConnectionMayOutliveItsOptions) {
    CChangeListenerConnection connection;
    {
        CECGViewOptions options;
        // Assigning to the empty connection hands over the registration, which must survive the
        // end of the temporary.
        connection = options.ConnectForChanges([](CHANGE_TYPE) {});
        EXPECT_TRUE(connection.Connected());
    }
    EXPECT_FALSE(connection.Connected());
    // With the options gone there is nothing to unregister, so this only has to leave the
    // connection empty, with index -1.
    connection.Disconnect();
    EXPECT_EQ(connection.Index(), -1);
}

// Listeners belong to one object: neither copying nor assigning transfers them, while the option
// values do go across.
TEST(ECGViewOptionsTest, CopiesDoNotCallTheOriginalsListenersAssignmentKeepsTheTargets) {
    CECGViewOptions original;
    CallLog log;
    original.RegisterForChanges(log.Listener(0));
    original.bRhythmActive = false;
    original.CaliperFlags = 5;
    original.rgbThreeLineCaliper = 0x010203;
    original.RhythmViewOptions()->LeadPerColumn = 6;

    CECGViewOptions copy(original);
    EXPECT_FALSE(copy.bRhythmActive);
    EXPECT_EQ(copy.CaliperFlags, 5u);
    EXPECT_EQ(copy.RhythmViewOptions()->LeadPerColumn, 6);
    copy.NotifyChange(-1, CT_OPTIONS);
    EXPECT_TRUE(log.calls.empty());
    // Index 0 shows that the copy started with an empty list, not with a silent slot for the
    // original's listener.
    EXPECT_EQ(copy.RegisterForChanges(log.Listener(1)), 0);

    CECGViewOptions target;
    target.RegisterForChanges(log.Listener(2));
    target = original;
    EXPECT_EQ(target.rgbThreeLineCaliper, 0x010203u);
    EXPECT_EQ(target.CaliperFlags, 5u);
    // The target took the values but still calls its own listener 2, and not the original's
    // listener 0.
    target.NotifyChange(-1, CT_OPTIONS);
    EXPECT_EQ(log.Who(), std::vector<int>{2});
}

// An empty listener is accepted on registration and takes index 0; the error appears when it is
// called.
TEST(ECGViewOptionsTest, ListenerErrorsReachTheCallerAndStopTheRest) {
    CECGViewOptions options;
    CallLog log;
    options.RegisterForChanges(CECGViewOptions::Listener());
    options.RegisterForChanges(log.Listener(1));
    // Calling an empty boost::function throws bad_function_call. NotifyChange lets it through, so
    // listener 1 is not reached in this round.
    EXPECT_THROW(options.NotifyChange(-1, CT_OPTIONS), boost::bad_function_call);
    EXPECT_TRUE(log.calls.empty());
    // With 0 as the sender the empty listener is skipped, and the list still works after the
    // earlier exception.
    options.NotifyChange(0, CT_OPTIONS);
    EXPECT_EQ(log.Who(), std::vector<int>{1});
}

} // namespace
