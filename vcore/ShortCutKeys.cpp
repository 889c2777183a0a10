#include "vcore/ShortCutKeys.h"
#include "vcore/TextJoin.h"

#include <algorithm>
#include <utility>

namespace Velt::Core {

namespace {

char ModifierFlags(int modifier) {
    switch (modifier) {
    case 17:
        return kCtrlFlag;
    case 16:
        return kShiftFlag;
    case 18:
        return kAltFlag;
    default:
        return 0;
    }
}

} // namespace

std::string KeyName(int code) {
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, static_cast<char>(code));
    if (code >= 112 && code <= 135)
        return Join({"F", std::to_string(code - 111)});
    if (code >= 96 && code <= 105)
        return Join({"Num ", std::to_string(code - 96)});
    static const std::pair<int, const char*> kNames[] = {
        {8, "Backspace"},    {9, "Tab"},           {12, "Num 5"},
        {13, "Enter"},       {16, "Shift"},        {17, "Ctrl"},
        {18, "Alt"},         {19, "Pause"},        {20, "Caps Lock"},
        {27, "Esc"},         {32, "Space"},        {33, "Page Up"},
        {34, "Page Down"},   {35, "End"},          {36, "Home"},
        {37, "Left"},        {38, "Up"},           {39, "Right"},
        {40, "Down"},        {44, "Print Screen"}, {45, "Insert"},
        {46, "Delete"},      {91, "Left Windows"}, {92, "Right Windows"},
        {93, "Application"}, {106, "Num *"},       {107, "Num +"},
        {109, "Num -"},      {110, "Num Del"},     {111, "Num /"},
        {144, "Num Lock"},   {145, "Scroll Lock"}, {186, ";"},
        {187, "="},          {188, ","},           {189, "-"},
        {190, "."},          {191, "/"},           {192, "`"},
        {219, "["},          {220, "\\"},          {221, "]"},
        {222, "'"}};
    for (const auto& [key, name] : kNames)
        if (key == code)
            return name;
    return {};
}

void CShortCutKeys::AddFeature(const std::string& feature, int modifier, int key, const std::string& label,
                               const std::string& group) {
    auto found = std::find_if(m_vShortCutKeys.begin(), m_vShortCutKeys.end(),
                              [&](const CShortCutItem& item) { return item.sFeature == feature; });
    if (found == m_vShortCutKeys.end()) {
        CShortCutItem item;
        item.sFeature = feature;
        item.sLabel = label;
        item.Key = item.DefaultKey = static_cast<char>(key);
        item.CtrlFlag = item.DefaultCtrlFlag = ModifierFlags(modifier);
        m_vShortCutKeys.push_back(std::move(item));
        found = std::prev(m_vShortCutKeys.end());
    }
    found->sGroups.insert(group);
}

std::string CShortCutKeys::OnKeyDown(int key, char ctrlFlags) const {
    for (const auto& item : m_vShortCutKeys)
        if (item.Key != 0 && item.Key == static_cast<char>(key) && item.CtrlFlag == ctrlFlags)
            return item.sFeature;
    return {};
}

std::string CShortCutKeys::GetFeatureFullLabel(const std::string& feature) const {
    for (const auto& item : m_vShortCutKeys) {
        if (item.sFeature != feature || item.Key == 0)
            continue;
        std::string text;
        if (item.CtrlFlag & kCtrlFlag)
            text += "Ctrl+";
        if (item.CtrlFlag & kShiftFlag)
            text += "Shift+";
        if (item.CtrlFlag & kAltFlag)
            text += "Alt+";
        const int code = static_cast<unsigned char>(item.Key);
        const std::string name = KeyName(code);
        return Join({text, name.empty() ? Join({"#", std::to_string(code)}) : name});
    }
    return {};
}

std::set<std::string> CShortCutKeys::GetFeatureGroups(const std::string& feature) const {
    for (const auto& item : m_vShortCutKeys)
        if (item.sFeature == feature)
            return item.sGroups;
    return {};
}

std::set<std::string> CShortCutKeys::GetAvailableGroups() const {
    std::set<std::string> groups;
    for (const auto& item : m_vShortCutKeys)
        groups.insert(item.sGroups.begin(), item.sGroups.end());
    return groups;
}

bool CShortCutKeys::UpdateFeatureKeys(const std::string& feature, int modifier, int key) {
    const char flags = ModifierFlags(modifier);
    const char code = static_cast<char>(key);
    auto found = m_vShortCutKeys.end();
    for (auto it = m_vShortCutKeys.begin(); it != m_vShortCutKeys.end(); ++it) {
        if (it->sFeature == feature)
            found = it;
        else if (it->Key != 0 && it->Key == code && it->CtrlFlag == flags)
            return false;
    }
    if (found == m_vShortCutKeys.end())
        return false;
    found->Key = code;
    found->CtrlFlag = flags;
    return true;
}

bool CShortCutKeys::IsControlFlag(int key) {
    return key == 16 || key == 17 || key == 18;
}

bool CShortCutKeys::IsValidChar(int key) {
    return (key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z') || (key >= 112 && key <= 135);
}

void CShortCutKeys::RestoreDefaultKeys() {
    for (auto& item : m_vShortCutKeys) {
        item.Key = item.DefaultKey;
        item.CtrlFlag = item.DefaultCtrlFlag;
    }
}

} // namespace Velt::Core
