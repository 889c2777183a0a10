#pragma once
// The commands of the BeatByBeat module beside the run: "Beat Measures Options" (offered twice: in the module's menu
// and as "Options" > "Beat Measures"), "Review Families" and "Review Unmeasured Families". Each reaches the run
// module's state (the open recording, whether measures exist) through it.

#include "modules/beatbybeat/FamilySelectionDlg.h"

#include "framework/CommandModule.h"

#include <optional>
#include <string>
#include <vector>

namespace Velt {
class CBeatsFamily;
class CFamiliesGroup;
class CHolter;
} // namespace Velt
namespace Velt::Core {
class CShortCutKeys;
}

namespace Velt::BeatByBeat {

class CBeatByBeat;

class CBeatToBeatOptionsModule : public Velt::Framework::CCommandModule {
public:
    // inOptionsMenu: the entry "Beat Measures" of the "Options" menu; otherwise "Beat Measures Options" of the
    // module's own menu.
    CBeatToBeatOptionsModule(CBeatByBeat& run, bool inOptionsMenu);
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI*) override {}
    void Execute() override;

private:
    CBeatByBeat& m_Run;
    std::string m_sOptionsFile;
};

// What the two review commands share: the selection kept between invocations, the lead and period lists, and the
// review itself with the broadcast of its edits.
class CBeatToBeatReviewBase : public Velt::Framework::CCommandModule {
public:
    CBeatToBeatReviewBase(const char* name, const char* item, CBeatByBeat& run);
    void OnRegister() override;
    void OnUnregister() override {}
    void ReceiveData(const char* sender, unsigned int uiDataId, boost::any& data) override;
    void ProvideData(const char*, unsigned int, boost::any&) override {}
    void UpdateUI(Velt::Framework::CCmdUI* pCmdUI) override;

    CFamilyReviewSelection& Selection() { return m_Selection; }

protected:
    struct SChoice {
        const CFamiliesGroup* group;
        CLeadID lead;
    };
    // The group and the lead the user chooses in the review's dialog (with the marker boxes when asked); nothing
    // when cancelled or when the choice lies outside the lists.
    std::optional<SChoice> Choose(CHolter& recording, bool markers);
    // The shared options (a default object without them).
    Sordel::CQTAnalysisOptions SharedOptions() const;
    // Reviews the families of the chosen group on the chosen lead (locked: no editing) and sends the edits.
    void Review(std::vector<CBeatsFamily*> families, const CLeadID& lead, const std::string& group, bool locked);

    CBeatByBeat& m_Run;
    CFamilyReviewSelection m_Selection;
    std::string m_sOptionsFile;
};

class CBeatToBeatReviewMeasures : public CBeatToBeatReviewBase {
public:
    explicit CBeatToBeatReviewMeasures(CBeatByBeat& run);
    void Execute() override;
};

class CBeatToBeatSelectUnmeasuredModule : public CBeatToBeatReviewBase {
public:
    explicit CBeatToBeatSelectUnmeasuredModule(CBeatByBeat& run);
    void OnRegister() override;
    void Execute() override;
};

} // namespace Velt::BeatByBeat
