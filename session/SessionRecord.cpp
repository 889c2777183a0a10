#include "session/SessionRecord.h"

#include <boost/filesystem.hpp>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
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

} // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const std::string temporary = path + ".saving";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error(ErrnoText("Unable to create", temporary));
    try {
        WriteAll(fd, bytes, temporary);
        if (::fsync(fd) != 0)
            throw std::runtime_error(ErrnoText("Unable to write", temporary));
    } catch (...) {
        ::close(fd);
        ::unlink(temporary.c_str());
        throw;
    }
    if (::close(fd) != 0) {
        const std::string message = ErrnoText("Unable to write", temporary);
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
    }
    if (::rename(temporary.c_str(), path.c_str()) != 0) {
        const std::string message = ErrnoText("Unable to replace", path);
        ::unlink(temporary.c_str());
        throw std::runtime_error(message);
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
    const auto version = LookUpFormatVersion(std::string(bytes.substr(0, 8)));
    if (!version)
        throw std::runtime_error("Invalid file");
    CurrentFormatVersion() = *version;
    if (bytes.size() < 30)
        throw std::runtime_error("Invalid section");
    m_Creator.assign(bytes.substr(8, kCreatorLength));
    CByteReader header(bytes.substr(28, 2), *version);
    const std::int16_t sectionCount = header.GetI16();

    std::size_t pos = 30;
    while (pos < bytes.size()) {
        if (bytes.size() - pos < 16 || bytes.substr(pos, 10) != kSectionMarker)
            throw std::runtime_error("Invalid section");
        CByteReader sectionHeader(bytes.substr(pos + 10, 6), *version);
        const std::int16_t id = sectionHeader.GetI16();
        const std::uint32_t length = sectionHeader.GetU32();
        pos += 16;
        // The length is checked against what the file holds, so a damaged one never asks for a huge allocation.
        if (bytes.size() - pos < std::size_t(length) + kSectionTrailer.size())
            throw std::runtime_error("Invalid section");
        const std::string_view payload = bytes.substr(pos, length);
        if (bytes.substr(pos + length, kSectionTrailer.size()) != kSectionTrailer)
            throw std::runtime_error("Invalid section");
        OfferToSlot(id, [&](auto& section) { section.ReadPayload(payload, *version); });
        pos += std::size_t(length) + kSectionTrailer.size();
    }
    if (NonEmptySectionCount() != sectionCount)
        throw std::runtime_error("Invalid file: unexpected sections");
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
