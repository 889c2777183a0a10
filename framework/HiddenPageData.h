#pragma once
// The per-beat data a review page gives back while another page is in front of it (some megabytes a recorded day
// each) and takes again when it next needs them, so that the pages a review went through do not all hold theirs at
// once. The pages share the rule: the data go back only when some are held and no rebuild is due (which makes them
// anew anyway), and are taken again once, by the page's own making, before they are next read; data made anew
// otherwise are no longer to be taken again.

#include <utility>

namespace Velt::Framework {

class CHiddenPageData {
public:
    // As the page is hidden: true when its data are to go back now (the page then empties them).
    bool GiveBack(bool held, bool rebuildDue) {
        if (!held || rebuildDue)
            return false;
        m_bGivenBack = true;
        return true;
    }
    bool GivenBack() const { return m_bGivenBack; }
    // True once after the data went back: the page makes them again now.
    bool TakeAgain() { return std::exchange(m_bGivenBack, false); }
    // The data were made anew (a rebuild, a new recording): nothing is to be taken again.
    void Forget() { m_bGivenBack = false; }

private:
    bool m_bGivenBack = false;
};

} // namespace Velt::Framework
