#include "plugins/common/RecordingChecks.h"

#include "model/TextFormat.h"

namespace Velt::PluginSystem {

bool IsValidRecordingStart(const SRecordingStart& s) {
    if (s.year < 1900 || s.year > 9999 || s.month < 1 || s.month > 12 || s.day < 1)
        return false;
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (s.year % 4 == 0 && s.year % 100 != 0) || s.year % 400 == 0;
    if (s.day > kDays[s.month - 1] + (s.month == 2 && leap ? 1 : 0))
        return false;
    return s.hour >= 0 && s.hour < 24 && s.minute >= 0 && s.minute < 60 && s.second >= 0 && s.second < 60 &&
           s.millisecond >= 0 && s.millisecond < 1000;
}

void ReportUnusualRate(CHolter& recording, int rate) {
    if (!IsUsualSamplingRate(rate))
        recording.AddReadingProcessInfo(
            kUnusualRateMessage, FormatText("Unusual sampling rate of %d Hz: the recording may be corrupted", rate));
}

void ReportInvalidStart(CHolter& recording, const SRecordingStart& s) {
    recording.AddReadingProcessInfo(kInvalidStartMessage,
                                    FormatText("Invalid date of recording %d/%d/%d %d:%d:%d: the start time is unknown",
                                               s.day, s.month, s.year, s.hour, s.minute, s.second));
}

void ReportShortFile(CHolter& recording, std::int64_t held, std::int64_t expected) {
    if (held < expected)
        recording.AddReadingProcessInfo(
            kShortFileMessage,
            FormatText("The file holds %lld of the %lld samples per lead its header gives: the recording is cut short",
                       static_cast<long long>(held), static_cast<long long>(expected)));
}

bool HoldsNonTextBytes(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r') || byte == 0x7F)
            return true;
    }
    return false;
}

void ReportDamagedHeader(CHolter& recording, const std::string& what) {
    recording.AddReadingProcessInfo(kDamagedHeaderMessage,
                                    "Damaged header: " + what + ": the recording may be corrupted");
}

} // namespace Velt::PluginSystem
