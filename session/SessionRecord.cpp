#include "session/SessionRecord.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Velt::Session {

template <typename Item> void SessionSection<Item>::Write(std::string& out) const {
    std::string payload;
    CByteWriter writer(payload);
    for (const Item& item : items)
        item.Write(writer);
    if (payload.size() > 0xFFFFFFFFu)
        throw std::runtime_error("Session section too large");
    CByteWriter header(out);
    header.PutBytes(kSectionMarker);
    header.PutI16(id);
    header.PutU32(static_cast<std::uint32_t>(payload.size()));
    out += payload;
    header.PutBytes(kSectionTrailer);
}

template <typename Item> void SessionSection<Item>::ReadPayload(std::string_view payload, float version) {
    CByteReader reader(payload, version);
    while (!reader.AtEnd())
        items.emplace_back().Read(reader);
}

SessionRecord::SessionRecord() = default;

template <typename F> void SessionRecord::ForEachSectionInWriteOrder(F&& f) {
    f(m_Beats);
    f(m_Rhythms);
    f(m_Noise);
    f(m_Templates);
    f(m_BeatsInNoise);
    f(m_RecordInfo);
    f(m_TimePoints);
    f(m_ProtocolEvents);
    f(m_Demographics);
    f(m_Families);
    f(m_EventStrips);
    f(m_HREvents);
    f(m_RR);
    f(m_Alarms);
    f(m_Alarms2);
}

template <typename F> bool SessionRecord::OfferToSlot(std::int16_t id, F&& f) {
    bool taken = false;
    ForEachSectionInWriteOrder([&](auto& section) {
        if (!taken && section.id == id) {
            f(section);
            taken = true;
        }
    });
    return taken;
}

int SessionRecord::NonEmptySectionCount() const {
    int count = 0;
    const_cast<SessionRecord*>(this)->ForEachSectionInWriteOrder([&](auto& section) {
        if (!section.items.empty())
            ++count;
    });
    return count;
}

std::string SessionRecord::Encode() {
    m_Creator.resize(kCreatorLength, '\0');
    std::string out(kWrittenVersionText);
    out += m_Creator;
    CByteWriter(out).PutI16(static_cast<std::int16_t>(NonEmptySectionCount()));
    ForEachSectionInWriteOrder([&](auto& section) {
        if (!section.items.empty())
            section.Write(out);
    });
    return out;
}

bool SessionRecord::WriteToStream(std::ostream& out) {
    if (!out.good())
        return false;
    const std::string bytes = Encode();
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return out.good();
}

namespace {

// The version of a file from its first eight bytes. A session of a later program version is refused by name, so that
// the user learns why it was left unread.
float FormatVersionOf(std::string_view text) {
    if (const auto version = LookUpFormatVersion(std::string(text)))
        return *version;
    if (text.substr(0, 5) != "OVRA ")
        throw std::runtime_error("Invalid file");
    std::string shown(text);
    for (char& c : shown)
        if (c < ' ' || c > '~')
            c = '?';
    throw std::runtime_error("Invalid file: the session format \"" + shown + "\" is not one this program reads");
}

// More sections than any writer makes: the frames of a damaged file are not walked for ever.
constexpr int kMostSections = 4096;

std::string ErrnoText(const std::string& what, const std::string& path) {
    return what + " \"" + path + "\": " + std::strerror(errno);
}

void WriteAll(int fd, const std::string& bytes, const std::string& path) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            throw std::runtime_error(ErrnoText("Unable to write", path));
        }
        done += std::size_t(n);
    }
}

// A name of its own for each save's temporary file, so that saves of one session never share a file.
std::string SaveFileName(const std::string& path) {
    static thread_local std::mt19937_64 generator{std::random_device{}()};
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%012llx", static_cast<unsigned long long>(generator() & 0xFFFFFFFFFFFFull));
    return path + "." + suffix + std::string(kSaveFileSuffix);
}

// "<session>.<12 hex digits>.saving", or "<session>.saving" as earlier versions named it.
bool IsSaveFileOf(const std::string& name, const std::string& sessionName) {
    const std::string legacy = sessionName + std::string(kSaveFileSuffix);
    if (name == legacy)
        return true;
    constexpr std::size_t kDigits = 12;
    if (name.size() != legacy.size() + kDigits + 1 || name.compare(0, sessionName.size(), sessionName) != 0 ||
        name[sessionName.size()] != '.' ||
        name.compare(name.size() - kSaveFileSuffix.size(), kSaveFileSuffix.size(), kSaveFileSuffix) != 0)
        return false;
    return name.substr(sessionName.size() + 1, kDigits).find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Creates this save's temporary file and locks it for as long as it is written: a lock that nobody holds marks the
// file of a save whose program was killed.
int CreateSaveFile(const std::string& path, std::string& temporary) {
    for (int attempt = 0; attempt < 16; ++attempt) {
        temporary = SaveFileName(path);
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
        if (fd >= 0) {
            ::flock(fd, LOCK_EX | LOCK_NB);
            return fd;
        }
        if (errno != EEXIST)
            throw std::runtime_error(ErrnoText("Unable to create", temporary));
    }
    throw std::runtime_error("Unable to create a temporary file beside \"" + path + "\"");
}

} // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
    RemoveStaleSaveFiles(path);
    std::string temporary;
    const int fd = CreateSaveFile(path, temporary);
    try {
        WriteAll(fd, bytes, temporary);
        if (::fsync(fd) != 0)
            throw std::runtime_error(ErrnoText("Unable to write", temporary));
        // Renamed while still locked, so that no clean-up takes it for the file of a killed save.
        if (::rename(temporary.c_str(), path.c_str()) != 0)
            throw std::runtime_error(ErrnoText("Unable to replace", path));
    } catch (...) {
        ::unlink(temporary.c_str());
        ::close(fd);
        throw;
    }
    if (::close(fd) != 0)
        throw std::runtime_error(ErrnoText("Unable to write", path));
}

void RemoveStaleSaveFiles(const std::string& path) noexcept {
    try {
        namespace fs = std::filesystem;
        const fs::path session(path);
        const fs::path folder = session.has_parent_path() ? session.parent_path() : fs::path(".");
        const std::string sessionName = session.filename().string();
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
            const fs::path file = it->path();
            if (!IsSaveFileOf(file.filename().string(), sessionName))
                continue;
            const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                continue;
            struct stat info {};
            // A minute's grace covers a save that has made its file but not yet locked it.
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && std::time(nullptr) - info.st_mtime >= 60 &&
                ::flock(fd, LOCK_EX | LOCK_NB) == 0)
                ::unlink(file.c_str());
            ::close(fd);
        }
    } catch (...) {
        // Clearing up after other programs is a courtesy: it never stops a save.
    }
}

void SessionRecord::WriteToFileOrThrow(const std::string& path) {
    // Encoding first: an item that refuses to be written must not cost the user the session already on disk.
    const std::string bytes = Encode();
    ReplaceFileContents(path, bytes);
}

bool SessionRecord::WriteToFile(const std::string& path) {
    const std::string bytes = Encode();
    try {
        ReplaceFileContents(path, bytes);
        return true;
    } catch (const std::runtime_error&) {
        return false;
    }
}

void SessionRecord::Decode(std::string_view bytes) {
    if (bytes.size() < 8)
        throw std::runtime_error("Invalid file");
    const float version = FormatVersionOf(bytes.substr(0, 8));
    CurrentFormatVersion() = version;
    if (bytes.size() < 30)
        throw std::runtime_error("Invalid section");
    m_Creator.assign(bytes.substr(8, kCreatorLength));
    CByteReader header(bytes.substr(28, 2), version);
    const std::int16_t sectionCount = header.GetI16();

    std::size_t pos = 30;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 16 || bytes.substr(pos, 10) != kSectionMarker)
            throw std::runtime_error("Invalid section");
        CByteReader sectionHeader(bytes.substr(pos + 10, 6), version);
        const std::int16_t id = sectionHeader.GetI16();
        const std::uint32_t length = sectionHeader.GetU32();
        pos += 16;
        // The length is checked against what the file holds, so a damaged one never asks for a huge allocation.
        if (bytes.size() - pos < std::size_t(length) + kSectionTrailer.size())
            throw std::runtime_error("Invalid section");
        const std::string_view payload = bytes.substr(pos, length);
        if (bytes.substr(pos + length, kSectionTrailer.size()) != kSectionTrailer)
            throw std::runtime_error("Invalid section");
        OfferToSlot(id, [&](auto& section) { section.ReadPayload(payload, version); });
        pos += std::size_t(length) + kSectionTrailer.size();
    }
    if (NonEmptySectionCount() != sectionCount)
        throw std::runtime_error("Invalid file: unexpected sections");
}

void SessionRecord::CheckLayout(std::istream& in, std::uint64_t size) {
    char text[8];
    in.clear();
    if (size < 8 || !in.seekg(0) || !in.read(text, 8))
        throw std::runtime_error("Invalid file");
    FormatVersionOf(std::string_view(text, 8));
    if (size < 30)
        throw std::runtime_error("Invalid section");
    std::uint64_t pos = 30;
    for (int sections = 0; pos < size; ++sections) {
        char frame[16];
        if (sections == kMostSections)
            throw std::runtime_error("Invalid file: more sections than a session holds");
        if (size - pos < 16 || !in.seekg(std::streamoff(pos)) || !in.read(frame, 16) ||
            std::string_view(frame, 10) != kSectionMarker)
            throw std::runtime_error("Invalid section");
        std::uint32_t length = 0;
        std::memcpy(&length, frame + 12, sizeof length);
        pos += 16;
        char trailer[kSectionTrailer.size()];
        if (size - pos < std::uint64_t(length) + kSectionTrailer.size() || !in.seekg(std::streamoff(pos + length)) ||
            !in.read(trailer, sizeof trailer) || std::string_view(trailer, sizeof trailer) != kSectionTrailer)
            throw std::runtime_error("Invalid section");
        pos += std::uint64_t(length) + kSectionTrailer.size();
    }
    in.clear();
    in.seekg(0);
}

bool SessionRecord::ReadFromStream(std::istream& in) {
    if (!in.good())
        return false;
    in.seekg(0, std::ios::beg);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Decode(bytes);
    return true;
}

bool SessionRecord::ReadFromFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in.is_open())
        return false;
    return ReadFromStream(in);
}

} // namespace Velt::Session
