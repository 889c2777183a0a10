#pragma once
// The table of keyboard shortcuts: features (a name, a label, groups) with their current and default keys, stored as
// Windows virtual-key codes so that ShortcutKeys.txt files stay interchangeable. A combination is at most one
// modifier (Ctrl, Shift or Alt) and one key; no two features share one.

#include <boost/serialization/library_version_type.hpp>
#include <boost/serialization/nvp.hpp>
#include <boost/serialization/set.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <set>
#include <string>
#include <vector>

namespace Velt::Core {

// The name a person knows a key by, as the keyboard and the system write it ("Page Down", "Right", "Num /", "F5",
// "A", ";"), for a Windows virtual-key code; empty for a code no key has. Every window that names a key uses it.
std::string KeyName(int virtualKey);

inline constexpr char kCtrlFlag = 1;
inline constexpr char kShiftFlag = 2;
inline constexpr char kAltFlag = 4;

class CShortCutItem {
public:
    std::set<std::string> sGroups;
    std::string sFeature;
    std::string sLabel;
    char Key = 0;
    char CtrlFlag = 0;
    char DefaultKey = 0;
    char DefaultCtrlFlag = 0;

    template <class Archive> void serialize(Archive& ar, const unsigned version) {
        if (version < 2)
            return; // older items are read as default-built ones
        ar& BOOST_SERIALIZATION_NVP(sGroups);
        ar& sFeature;
        ar& sLabel;
        ar& BOOST_SERIALIZATION_NVP(Key);
        ar& BOOST_SERIALIZATION_NVP(CtrlFlag);
        ar& BOOST_SERIALIZATION_NVP(DefaultKey);
        ar& BOOST_SERIALIZATION_NVP(DefaultCtrlFlag);
    }
    bool operator==(const CShortCutItem&) const = default;
};

class CShortCutKeys {
public:
    // Adds a feature with its default key (modifier given as a virtual-key code: 17 Ctrl, 16 Shift, 18 Alt, 0 none),
    // or adds the group to a feature already known; a known feature keeps the key the user gave it.
    void AddFeature(const std::string& feature, int modifier, int key, const std::string& label,
                    const std::string& group);
    // The feature bound to key with the modifier flags; empty when none.
    std::string OnKeyDown(int key, char ctrlFlags) const;
    // "Ctrl+S"-style text of the feature's key combination, empty when it has none or is unknown.
    std::string GetFeatureFullLabel(const std::string& feature) const;
    std::set<std::string> GetFeatureGroups(const std::string& feature) const;
    // Every group name of the table, in ascending order.
    std::set<std::string> GetAvailableGroups() const;
    // A copy of every item, in table order.
    std::vector<CShortCutItem> GetKeysVector() const { return m_vShortCutKeys; }
    void RestoreDefaultKeys();
    // Gives the feature the combination (modifier as a virtual-key code, 0 for none); false, and nothing changed,
    // when another feature has it or the feature is unknown.
    bool UpdateFeatureKeys(const std::string& feature, int modifier, int key);
    // Ctrl, Shift and Alt.
    static bool IsControlFlag(int key);
    // The keys a combination may end with: letters, digits and the function keys.
    static bool IsValidChar(int key);
    bool IsEmpty() const { return m_vShortCutKeys.empty(); }
    const std::vector<CShortCutItem>& Items() const { return m_vShortCutKeys; }

    template <class Archive> void serialize(Archive& ar, const unsigned /*version*/) {
        ar& BOOST_SERIALIZATION_NVP(m_vShortCutKeys);
    }
    bool operator==(const CShortCutKeys&) const = default;

private:
    std::vector<CShortCutItem> m_vShortCutKeys;
};

} // namespace Velt::Core

BOOST_CLASS_VERSION(Velt::Core::CShortCutItem, 2)
BOOST_CLASS_VERSION(Velt::Core::CShortCutKeys, 0)
