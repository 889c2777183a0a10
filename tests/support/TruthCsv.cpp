/*
 * Turns a recording's truth into a line-based text and back. The text is a fixed title line, "#
 * key=value" metadata, a column line, then one five-field row per beat or episode. The writer
 * builds everything in memory and sends it out in one go; the reader walks the lines in that same
 * order and stops at the first one that does not fit, throwing with the name and line number. The
 * path overloads only open the file and pass it to the stream overloads.
 */
#include "tests/support/TruthCsv.h"

#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace Velt::TestSupport {

namespace {

constexpr std::string_view kTitle = "# synthetic holter truth 1";
constexpr std::string_view kColumns = "kind,start,end,type,lead";

std::string DateTimeText(const SDateTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second);
    return text;
}

// Succeeds only when the whole text is one number in T's range: "", " 5", "+5" and "12x" all fail,
// and so does 40000 for a 16-bit value.
template <typename T> bool ParseNumber(std::string_view text, T& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// Keeps empty fields, so n separators give n + 1 fields: "pause,500,1100,,-1" gives five, the
// fourth empty. The views point into the caller's text and are valid only while that text is
// unchanged.
std::vector<std::string_view> Split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    std::size_t from = 0;
    while (true) {
        const std::size_t at = line.find(separator, from);
        fields.push_back(line.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from));
        if (at == std::string_view::npos) {
            return fields;
        }
        from = at + 1;
    }
}

} // namespace

void WriteTruthCsv(std::ostream& out, const SHolterTruth& truth) {
    std::string text;
    // A rough guess of 64 bytes a row, there to avoid repeated reallocation; a longer text still
    // grows as needed.
    text.reserve(64 * (truth.beats.size() + truth.episodes.size()) + 512);
    text += kTitle;
    text += "\n# sampling_rate=" + std::to_string(truth.samplingRate);
    text += "\n# leads=" + std::to_string(truth.leads);
    text += "\n# lead_codes=";
    for (std::size_t i = 0; i < truth.leadCodes.size(); ++i) {
        if (i > 0) {
            text += ' ';
        }
        text += std::to_string(truth.leadCodes[i]);
    }
    text += "\n# resolution_nv=" + std::to_string(truth.resolutionNanovolts);
    text += "\n# samples_per_lead=" + std::to_string(truth.samplesPerLead);
    text += "\n# start=" + DateTimeText(truth.start);
    text += "\n# seed=" + std::to_string(truth.seed);
    text += std::string("\n# sample_count=") + (truth.sampleCountPerLead ? "per_lead" : "total");
    text += "\n";
    text += kColumns;
    text += "\n";
    // A beat fills the episode columns as a range of one sample: a normal beat at 1234 becomes
    // "beat,1234,1234,normal,-1".
    for (const SBeat& beat : truth.beats) {
        const std::string sample = std::to_string(beat.sample);
        text += "beat," + sample + "," + sample + "," + std::string(BeatTypeName(beat.type)) + ",-1\n";
    }
    for (const SEpisode& e : truth.episodes) {
        // The type column stays empty for an episode, hence the two commas, which keep the row at
        // five fields.
        text += std::string(EpisodeKindName(e.kind)) + "," + std::to_string(e.start) + "," + std::to_string(e.end) +
                ",," + std::to_string(e.lead) + "\n";
    }
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void WriteTruthCsv(const std::filesystem::path& path, const SHolterTruth& truth) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    WriteTruthCsv(out, truth);
    // Closing flushes the buffer, so the check comes after it to catch a disk that fills at the
    // last moment. A failed open ends up there too, since the stream stays in its failed state.
    out.close();
    if (!out) {
        throw std::runtime_error("Cannot write the truth file " + path.string());
    }
}

SHolterTruth ReadTruthCsv(std::istream& in, const std::string& name) {
    SHolterTruth truth;
    int lineNumber = 0;
    // Never returns. The code after each call relies on that, for instance when it dereferences
    // the type looked up just before.
    auto fail = [&](const std::string& what) {
        throw std::runtime_error(name + ":" + std::to_string(lineNumber) + ": " + what);
    };
    std::string line;
    // The transparent std::less<> lets find() take a string_view without building a string.
    std::map<std::string, std::string, std::less<>> meta;
    bool columns = false;
    while (std::getline(in, line)) {
        ++lineNumber;
        // getline leaves the '\r' of a CRLF line ending, which would otherwise spoil the exact
        // comparisons and the last number of a row.
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (lineNumber == 1) {
            if (line != kTitle) {
                fail("not a synthetic Holter truth file (first line must be \"" + std::string(kTitle) + "\")");
            }
            continue;
        }
        if (line.empty()) {
            continue;
        }
        if (!columns) {
            if (line.rfind("# ", 0) == 0) {
                const std::size_t eq = line.find('=');
                if (eq == std::string::npos) {
                    fail("metadata line without \"=\"");
                }
                // The key starts after "# " and ends at the first '=': in "# leads=3" that is
                // position 7, so five characters from position 2 give "leads". A repeated key
                // keeps its last value, and an unknown one is stored but not read.
                meta[line.substr(2, eq - 2)] = line.substr(eq + 1);
                continue;
            }
            if (line != kColumns) {
                fail("expected the column line \"" + std::string(kColumns) + "\"");
            }
            // Metadata is interpreted only here, once all of it is collected, so its lines may
            // come in any order. A missing or malformed value is therefore reported with the
            // column line's number.
            columns = true;
            auto need = [&](std::string_view key) -> std::string_view {
                const auto it = meta.find(key);
                if (it == meta.end()) {
                    fail("metadata \"" + std::string(key) + "\" is missing");
                }
                return it->second;
            };
            auto number = [&](std::string_view key, auto& value) {
                if (!ParseNumber(need(key), value)) {
                    fail("metadata \"" + std::string(key) + "\" is not a number");
                }
            };
            number("sampling_rate", truth.samplingRate);
            number("leads", truth.leads);
            number("resolution_nv", truth.resolutionNanovolts);
            number("samples_per_lead", truth.samplesPerLead);
            number("seed", truth.seed);
            for (std::string_view code : Split(need("lead_codes"), ' ')) {
                std::int16_t value = 0;
                if (!ParseNumber(code, value)) {
                    fail("lead code \"" + std::string(code) + "\" is not a number");
                }
                truth.leadCodes.push_back(value);
            }
            SDateTime& s = truth.start;
            // Copied to a string because sscanf needs a terminating zero, which a string_view does
            // not promise.
            const std::string start(need("start"));
            if (std::sscanf(start.c_str(), "%d-%d-%d %d:%d:%d", &s.year, &s.month, &s.day, &s.hour, &s.minute,
                            &s.second) != 6) {
                fail("start \"" + start + "\" is not YYYY-MM-DD HH:MM:SS");
            }
            const std::string_view count = need("sample_count");
            if (count != "total" && count != "per_lead") {
                fail("sample_count must be total or per_lead");
            }
            truth.sampleCountPerLead = count == "per_lead";
            continue;
        }
        // From here on every non-empty line is a row, also one starting with "#". The fields point
        // into line, so they must be used up before the next getline.
        const std::vector<std::string_view> fields = Split(line, ',');
        if (fields.size() != 5) {
            fail("expected 5 fields, found " + std::to_string(fields.size()));
        }
        std::int64_t start = 0;
        std::int64_t end = 0;
        int lead = 0;
        if (!ParseNumber(fields[1], start) || !ParseNumber(fields[2], end) || !ParseNumber(fields[4], lead)) {
            fail("start, end and lead must be whole numbers");
        }
        if (fields[0] == "beat") {
            const std::optional<EBeatType> type = BeatTypeFromName(fields[3]);
            if (!type) {
                fail("unknown beat type \"" + std::string(fields[3]) + "\"");
            }
            // One position is stored per beat, so a row with two different ones cannot be
            // represented and is refused.
            if (start != end) {
                fail("a beat's start and end must be equal");
            }
            truth.beats.push_back({start, *type});
        } else if (const std::optional<EEpisodeKind> kind = EpisodeKindFromName(fields[0])) {
            // Rows are appended in the order of the file, with no sorting.
            truth.episodes.push_back({*kind, start, end, lead});
        } else {
            fail("unknown kind \"" + std::string(fields[0]) + "\"");
        }
    }
    if (!columns) {
        ++lineNumber;
        fail("the file ends before the column line");
    }
    return truth;
}

// The path doubles as the name in the messages, so a bad row reads as path:line: reason.
SHolterTruth ReadTruthCsv(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error("Cannot open the truth file " + path.string());
    }
    return ReadTruthCsv(in, path.string());
}

} // namespace Velt::TestSupport
