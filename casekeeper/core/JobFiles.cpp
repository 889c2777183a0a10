#include "casekeeper/core/JobFiles.h"

#include "model/ExclusiveFile.h"
#include "platform/os/PartialFile.h"
#include "session/SessionRecord.h"

#include <boost/property_tree/json_parser.hpp>
#include <boost/property_tree/ptree.hpp>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace Velt::CaseKeeper {

namespace fs = std::filesystem;

namespace {

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", byte);
            out += escape;
        } else {
            out += c; // UTF-8 bytes pass as they are
        }
    }
    out += '"';
}

} // namespace

std::string JobFileText(const std::vector<std::pair<std::string, std::string>>& members) {
    std::string out = "{";
    for (std::size_t i = 0; i < members.size(); ++i) {
        out += i ? ",\n    " : "\n    ";
        AppendJsonString(out, members[i].first);
        out += ": ";
        AppendJsonString(out, members[i].second);
    }
    out += members.empty() ? "}\n" : "\n}\n";
    return out;
}

JobMembers ParseJobFile(const std::string& text) {
    JobMembers members;
    if (text.empty())
        return members;
    boost::property_tree::ptree tree;
    try {
        std::istringstream in(text);
        boost::property_tree::read_json(in, tree);
    } catch (const boost::property_tree::json_parser_error& e) {
        throw std::runtime_error(e.what());
    }
    for (const auto& [name, value] : tree)
        if (value.empty())
            members[name] = value.data();
    return members;
}

bool WriteNewFile(const std::string& path, const std::string& text) {
    std::error_code error;
    if (fs::exists(path, error))
        return false;
    try {
        CPartialFile partial(fs::path(path), kSharedFileMode);
        partial.Write(text);
        return partial.CommitNew();
    } catch (const std::exception&) {
        return false;
    }
}

std::optional<std::string> ReadJobFileExclusively(const std::string& path) {
    // Opened for reading only, so a file that another process removed is never made again.
    CExclusiveFile file(path, 10, 10);
    try {
        if (!file.Open(CExclusiveFile::Read))
            return std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt; // gone meanwhile
    }
    std::string text;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(file.GetHandle(), buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            text.append(buffer, std::size_t(n));
    if (n < 0)
        return std::nullopt;
    return text;
}

std::vector<std::string> ListJobFiles(const std::string& optionsFolder, const std::string& prefix, bool numbered) {
    std::vector<std::string> names;
    std::error_code error;
    for (fs::directory_iterator entry(optionsFolder, error), end; !error && entry != end; entry.increment(error)) {
        std::error_code ignored;
        if (!entry->is_regular_file(ignored))
            continue;
        const std::string name = entry->path().filename().string();
        if (name.compare(0, prefix.size(), prefix) != 0 || std::string_view(name).ends_with(Session::kSaveFileSuffix))
            continue;
        const std::string rest = name.substr(prefix.size());
        if (numbered &&
            (rest.empty() || !std::all_of(rest.begin(), rest.end(), [](char c) { return c >= '0' && c <= '9'; })))
            continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace Velt::CaseKeeper
