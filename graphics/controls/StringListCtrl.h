#pragma once
// A list of names, each with a check box, that the user switches on and off. The names and their first states
// come from a map the caller owns (it must outlive the control); the control keeps its own copy of the flags,
// which the user's clicks change, and counts the names switched on. When the caller's set of names changes, the
// next painting shows the new names with the caller's flags (and drops the user's changes); a change of flags
// alone in the caller's map does not show.

#include "graphics/controls/ControlTypes.h"
#include "platform/ui/ListCtrl.h"

#include <map>
#include <string>

namespace Velt::Graphics {

class CStringListCtrl : public Velt::Platform::CListCtrl {
public:
    using StringMap = std::map<std::string, bool>;

    explicit CStringListCtrl(StringMap& names) : m_Names(names) {}
    ~CStringListCtrl() override { m_Own.clear(); }

    // The names switched on in the control's own copy.
    int CountEnabled() const;
    // The control's own copy of the flags.
    const StringMap& OwnCopy() const { return m_Own; }

    int OnCreate() override;
    // Runs before each painting: takes the caller's names when they changed, and sets the check boxes.
    void Synchronise();
    // The list's click notification: the flag of the name clicked is inverted.
    void OnNMClick(int item);

private:
    StringMap& m_Names;
    StringMap m_Own;
};

} // namespace Velt::Graphics
