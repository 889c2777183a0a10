#pragma once
// A stand-in for the module around CBeatMeasures: it records what the run sends and says, and answers with the
// status, ST availability and shared options a test sets.

#include "modules/beatbybeat/BeatMeasures.h"

#include "model/editing/ChangedDataDetails.h"

#include <string>
#include <vector>

namespace Velt::Testing {

class CFakeBeatMeasuresHost : public BeatByBeat::IBeatMeasuresHost {
public:
    bool IsRecordConfirmed() override { return confirmed; }
    std::string StatusText() override { return "status"; }
    bool AskBriselFlag() override { return stAvailable; }
    void SendEdited(Editing::CChangedDataDetails& details) override { sent.push_back(details); }
    Sordel::CQTAnalysisOptions* SharedOptions() override { return &shared; }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void LogWarning(const std::string& text, int line) override {
        warnings.push_back(text + "@" + std::to_string(line));
    }

    bool confirmed = false;
    bool stAvailable = true;
    Sordel::CQTAnalysisOptions shared;
    std::vector<Editing::CChangedDataDetails> sent;
    std::vector<std::string> messages;
    std::vector<std::string> warnings;
};

} // namespace Velt::Testing
