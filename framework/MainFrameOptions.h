#pragma once
// What the user arranged in the main frame: the width of the left pane, the page selected in each pane and the
// place of the floating pane. Kept in "MainFrame.txt" of the configuration folder, a boost text archive.

#include <boost/serialization/access.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/string.hpp>

#include <cstdint>
#include <string>

namespace Velt::Framework {

// Dock bar ids of the four sides.
enum : std::uint32_t {
    AFX_IDW_DOCKBAR_TOP = 0xE81B,
    AFX_IDW_DOCKBAR_LEFT = 0xE81C,
    AFX_IDW_DOCKBAR_RIGHT = 0xE81D,
    AFX_IDW_DOCKBAR_BOTTOM = 0xE81E,
};
// Alignment flags of the sides a pane may dock to.
enum : std::uint32_t {
    CBRS_ALIGN_LEFT = 0x1000,
    CBRS_ALIGN_TOP = 0x2000,
    CBRS_ALIGN_RIGHT = 0x4000,
    CBRS_ALIGN_BOTTOM = 0x8000,
    CBRS_ALIGN_ANY = 0xF000,
    CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT,
    CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM,
};

// A window rectangle; right and bottom are exclusive.
struct CBarRect {
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
    bool operator==(const CBarRect&) const = default;

    template <class Archive> void serialize(Archive& ar, const unsigned int) {
        // The file keeps left, right, top, bottom in that order.
        ar& BOOST_SERIALIZATION_NVP(left);
        ar& BOOST_SERIALIZATION_NVP(right);
        ar& BOOST_SERIALIZATION_NVP(top);
        ar& BOOST_SERIALIZATION_NVP(bottom);
    }
};

struct CFloatingViewOptions {
    bool bIsFloating = false;
    std::uint32_t dwDockPos = AFX_IDW_DOCKBAR_LEFT;
    CBarRect rBarRect{0, 0, 300, 500};
    // false: the docked pane is collapsed to its caption.
    bool bVisible = true;
    // Sides the pane may dock to; not saved.
    std::uint32_t dwDockStyle = CBRS_ORIENT_VERT;

    void Clear() { *this = CFloatingViewOptions(); }
    bool operator==(const CFloatingViewOptions&) const = default;

    template <class Archive> void serialize(Archive& ar, const unsigned int) {
        unsigned long dockPos = dwDockPos;
        ar& BOOST_SERIALIZATION_NVP(bIsFloating);
        ar& boost::serialization::make_nvp("dwDockPos", dockPos);
        ar& BOOST_SERIALIZATION_NVP(rBarRect);
        ar& BOOST_SERIALIZATION_NVP(bVisible);
        dwDockPos = static_cast<std::uint32_t>(dockPos);
    }
};

class CMainFrameOptions {
public:
    CMainFrameOptions() { Clear(); }
    virtual ~CMainFrameOptions();
    CMainFrameOptions(const CMainFrameOptions&) = default;
    CMainFrameOptions& operator=(const CMainFrameOptions&) = default;

    void Clear();
    // false, with nothing changed, when the file cannot be opened; false with the defaults when it is damaged or
    // written by a newer build.
    bool DeserializeOptions(const std::string& path);
    // Writes the file; a file that cannot be created is left alone. Returns whether it was written.
    bool SerializeOptions(const std::string& path) const;

    int iLeftPaneSize = 200;
    std::string m_sRightPaneTabSelected;
    std::string m_sLeftPaneTabSelected;
    std::string m_sFloatingPaneTabSelected;
    CFloatingViewOptions m_optionsLeftRightDockView;

private:
    friend class boost::serialization::access;
    template <class Archive> void serialize(Archive& ar, const unsigned int) {
        ar& BOOST_SERIALIZATION_NVP(iLeftPaneSize);
        ar& BOOST_SERIALIZATION_NVP(m_optionsLeftRightDockView);
        ar& BOOST_SERIALIZATION_NVP(m_sRightPaneTabSelected);
        ar& BOOST_SERIALIZATION_NVP(m_sLeftPaneTabSelected);
        ar& BOOST_SERIALIZATION_NVP(m_sFloatingPaneTabSelected);
    }
};

} // namespace Velt::Framework
