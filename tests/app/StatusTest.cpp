/*
 * Checks where a CHolterStatusModule takes its option texts from when a data-edited message
 * reaches it. The shared options objects are published first and the module is registered next,
 * and then two messages are handed to it directly. Text carried in the change record has to win
 * over the shared options, and the shared options fill in whatever the record leaves out.
 */
#include "analysis/VELTRhythmAnalysisOptions.h"
#include "analysis/VeltBeatDetectorOptions.h"
#include "app/StatusModules.h"
#include "framework/CommunicationManager.h"
#include "framework/DataIds.h"
#include "model/editing/ChangedDataDetails.h"

#include <gtest/gtest.h>

namespace {

// The processing history records the settings an analysis step names in its change record, and the program's
// shared settings for a step that names none.
TEST(StatusTest, HistoryRecordsTheSettingsAStepRanWith) {
    Velt::Framework::CCommunicationManager manager;
    Velt::Sordel::CVeltBeatDetectorOptions shared;
    Velt::Sordel::CVELTRhythmAnalysisOptions sharedRhythm;
    manager.PublishSharedObject(Velt::Framework::SharedObjects::kBeatDetectorOptions, &shared);
    manager.PublishSharedObject(Velt::Framework::SharedObjects::kRhythmAnalysisOptions, &sharedRhythm);
    Quorvel::CHolterStatusModule status;
    manager.RegisterModule(&status);
    using Velt::Editing::CHolterStatus;

    Velt::Editing::CChangedDataDetails changes;
    Velt::Sordel::CVeltBeatDetectorOptions own;
    own.SetDoTemplates(0);
    Velt::Sordel::BeatDetectorOptionsToIniText(own, changes.m_sBeatDetectorOptions);
    // The message carries a pointer, not a copy, so the record has to outlive the ReceiveData
    // call.
    boost::any data(&changes);
    status.ReceiveData("06F_ScanEngine", Velt::Framework::DataIds::kDataEdited, data);
    EXPECT_EQ(status.Status().GetText(CHolterStatus::BeatDetectorOptions), changes.m_sBeatDetectorOptions);
    std::string sharedText;
    Velt::Sordel::RhythmAnalysisOptionsToIniText(sharedRhythm, sharedText);
    EXPECT_EQ(status.Status().GetText(CHolterStatus::RhythmAnalysisOptions), sharedText);

    // The same module gets both messages, so the first step's text must be replaced here, not
    // kept.
    Velt::Editing::CChangedDataDetails plain;
    boost::any plainData(&plain);
    status.ReceiveData("06F_ScanEngine", Velt::Framework::DataIds::kDataEdited, plainData);
    Velt::Sordel::BeatDetectorOptionsToIniText(shared, sharedText);
    EXPECT_EQ(status.Status().GetText(CHolterStatus::BeatDetectorOptions), sharedText);
}

} // namespace
