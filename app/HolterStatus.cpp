/*
 * Keeps a recording's status as a state, a row of flags and some texts, and turns it into one line
 * of text and back. The line holds a signature, the state, the flags as 0 and 1, and the texts in
 * hexadecimal, parted by blanks; ToString and FromString must agree on that order. One of the
 * texts is a small INI text that carries the HR setting. Once the status is confirmed,
 * RecordChange and ClearModified leave it as it is.
 */
#include "app/HolterStatus.h"

#include "app/QuorvelOptions.h"

#include <boost/property_tree/ini_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <cstdio>
#include <sstream>

namespace Quorvel {

namespace {

constexpr const char* kSignature = "VeltStatus1";

// Texts are written as hexadecimal bytes so that separators and line ends inside them survive.
std::string Hex(const std::string& text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // unsigned char keeps bytes above 127 from giving a negative index: byte E9 becomes the digits
    // E and 9.
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

bool FromHex(const std::string& hex, std::string& out) {
    if (hex.size() % 2)
        return false;
    out.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        unsigned value = 0;
        if (std::sscanf(hex.substr(i, 2).c_str(), "%2X", &value) != 1)
            return false;
        out += static_cast<char>(value);
    }
    return true;
}

} // namespace

// Clears only the mark for unsaved edits; kRecordingEdited, which RecordChange sets along with it,
// stays.
void CHolterStatus::ClearModified() {
    if (!IsConfirmed())
        SetFlag(kEditedSinceSaving, false);
}

// The key says use, but the number is the exclusion flag itself: 1 leaves the V beats out.
void CHolterStatus::SetDataEditingOptionsText(const Options::CDataEditingOptions& options) {
    m_Texts[kOptionsText] =
        "[OPTIONS]\nuseVbeatsForHR=" + std::to_string(options.bExcludeVBeatsFromHRComputation) + "\n";
}

void CHolterStatus::ApplyDataEditingOptions(Options::CDataEditingOptions& options) const {
    if (m_Texts[kOptionsText].empty())
        return;
    try {
        std::istringstream in(m_Texts[kOptionsText]);
        boost::property_tree::ptree tree;
        boost::property_tree::read_ini(in, tree);
        const auto value = tree.get_optional<int>("OPTIONS.useVbeatsForHR");
        if (!value)
            return;
        // The session value is kept in any case, but bExcludeVBeatsFromHRComputation follows only
        // when the settings agree: with 1 here and 0 in the settings it stays as it was.
        options.bExcludeVBeatsFromHRComputationFromSession = *value;
        if (*value == options.bExcludeVBeatsFromHRComputationFromSettings)
            options.bExcludeVBeatsFromHRComputation = *value;
    } catch (const std::exception&) {
        // An options text of another kind carries no HR setting.
    }
}

void CHolterStatus::RecordChange(const std::string& sender, const std::string& versionText) {
    if (IsConfirmed())
        return;
    SetFlag(kEditedSinceSaving, true);
    SetFlag(kRecordingEdited, true);
    m_Texts[kLastChangeBy] = sender;
    m_Texts[kVersionText] = versionText;
}

std::string CHolterStatus::ToString() const {
    std::ostringstream out;
    out << kSignature << ' ' << m_iState << ' ';
    for (auto flag : m_Flags)
        out << static_cast<int>(flag);
    // An empty text is written as a dash, since reading word by word would skip it and shift the
    // texts after it.
    for (const auto& text : m_Texts)
        out << ' ' << (text.empty() ? "-" : Hex(text));
    return out.str();
}

bool CHolterStatus::FromString(const std::string& text) {
    std::istringstream in(text);
    std::string signature, flags;
    int state = -1;
    if (!(in >> signature >> state >> flags) || signature != kSignature || state < NEW || state > CONFIRMED ||
        flags.size() != kFlagCount)
        return false;
    // Filled aside and copied at the end, so a malformed line leaves the present status untouched.
    CHolterStatus read;
    read.m_iState = state;
    for (std::size_t i = 0; i < kFlagCount; ++i) {
        if (flags[i] != '0' && flags[i] != '1')
            return false;
        read.m_Flags[i] = flags[i] == '1' ? 1 : 0;
    }
    for (auto& item : read.m_Texts) {
        std::string hex;
        if (!(in >> hex))
            return false;
        if (hex != "-" && !FromHex(hex, item))
            return false;
    }
    *this = read;
    return true;
}

bool CHolterStatus::FromOptionsText(const std::string& optionsText, const std::string& analysisSoftware) {
    // Tested before Reset, so an empty options text keeps the present status.
    if (optionsText.empty())
        return false;
    Reset();
    m_iState = UNCONFIRMED;
    m_Texts[kOptionsText] = optionsText;
    m_Texts[kVersionText] = analysisSoftware;
    return true;
}

} // namespace Quorvel
