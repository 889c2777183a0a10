#include "session/SessionRecord.h"

#include "platform/os/PartialFile.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <thread>

namespace Velt::Session {

namespace {

// What a section's frame adds to its payload: the marker, the id, the length and the trailer.
constexpr std::size_t kSectionFrameBytes =
    kSectionMarker.size() + sizeof(std::int16_t) + sizeof(std::uint32_t) + kSectionTrailer.size();
// The size of the pieces a sink is handed.
constexpr std::size_t kSessionPieceBytes = std::size_t(1) << 20;

} // namespace

namespace {

// The most threads a section's runs are made on at once, the calling one included: on a machine busy with other work
// more would mostly wait for each other.
constexpr std::size_t kMostRunThreads = 4;

std::size_t RunThreads(std::size_t runs) {
    const std::size_t processors = std::max<std::size_t>(1, std::thread::hardware_concurrency());
    return std::min({runs, processors, kMostRunThreads});
}

// Runs make(0) .. make(count - 1) on up to `threads` threads, the calling one among them, each taking the next piece
// nobody has taken yet (a thread that loses its processor holds up only its own piece), and waits for all of them;
// what the first piece in order that threw threw is thrown. Without threads to be had the caller makes them all.
template <typename Make> void MakeAtOnce(std::size_t count, std::size_t threads, const Make& make) {
    std::atomic<std::size_t> next{0};
    std::vector<std::exception_ptr> errors(count);
    const auto work = [&] {
        for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
            try {
                make(i);
            } catch (...) {
                errors[i] = std::current_exception();
            }
        }
    };
    std::vector<std::future<void>> helpers;
    for (std::size_t t = 1; t < std::min(threads, count); ++t) {
        try {
            helpers.push_back(std::async(std::launch::async, work));
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    // The helpers read what the caller holds: each one is waited for before anything is thrown.
    for (std::future<void>& helper : helpers)
        helper.wait();
    for (const std::exception_ptr& error : errors)
        if (error)
            std::rethrow_exception(error);
}

} // namespace

template <typename Item> bool SessionSection<Item>::RunsApart() const {
    return streamed && streamedRun && streamedRuns > 1 && RunThreads(streamedRuns) > 1;
}

template <typename Item> void SessionSection<Item>::ForEachItem(const std::function<void(const Item&)>& put) const {
    for (const Item& item : items)
        put(item);
    if (streamed)
        streamed(put);
}

template <typename Item>
void SessionSection<Item>::Write(std::string& out, std::size_t writtenSize, const SessionPieceSink& sink) const {
    // The payload's length is counted first, so that the items can go on to the sink as they are written.
    const std::size_t length = writtenSize - kSectionFrameBytes;
    if (length > 0xFFFFFFFFu)
        throw std::runtime_error("Session section too large");
    CByteWriter writer(out);
    writer.PutBytes(kSectionMarker);
    writer.PutI16(id);
    writer.PutU32(static_cast<std::uint32_t>(length));
    const auto put = [&](const Item& item) {
        item.Write(writer);
        if (sink && out.size() >= kSessionPieceBytes)
            sink(out);
    };
    if (!RunsApart()) {
        ForEachItem(put);
    } else {
        for (const Item& item : items)
            put(item);
        // A window of runs at a time, each into bytes of its own, then in order into the output.
        const std::size_t threads = RunThreads(streamedRuns), window = 2 * threads;
        std::vector<std::string> bytes(window);
        for (std::size_t first = 0; first < streamedRuns; first += window) {
            const std::size_t runs = std::min(window, streamedRuns - first);
            // Each thread writes into a string of its own (beside the others in the list, their lengths would
            // share cache lines), which then takes the list's place with its room.
            MakeAtOnce(runs, threads, [&](std::size_t i) {
                std::string run = std::move(bytes[i]);
                run.clear();
                CByteWriter runWriter(run);
                streamedRun(first + i, [&runWriter](const Item& item) { item.Write(runWriter); });
                bytes[i] = std::move(run);
            });
            for (std::size_t i = 0; i < runs; ++i) {
                out += bytes[i];
                if (sink && out.size() >= kSessionPieceBytes)
                    sink(out);
            }
        }
    }
    writer.PutBytes(kSectionTrailer);
}

template <typename Item> std::size_t SessionSection<Item>::WrittenSize() const {
    std::size_t count = kSectionFrameBytes;
    CByteWriter counter(count);
    if (!RunsApart()) {
        ForEachItem([&](const Item& item) { item.Write(counter); });
        return count;
    }
    for (const Item& item : items)
        item.Write(counter);
    // The first refusal thrown is that of the first run in order that refuses.
    std::vector<std::size_t> counts(streamedRuns, 0);
    MakeAtOnce(streamedRuns, RunThreads(streamedRuns), [&](std::size_t run) {
        // Counted on the thread's own stack: counts side by side would share a cache line at every item.
        std::size_t counted = 0;
        CByteWriter runCounter(counted);
        streamedRun(run, [&runCounter](const Item& item) { item.Write(runCounter); });
        counts[run] = counted;
    });
    for (const std::size_t c : counts)
        count += c;
    return count;
}

template <typename Item> void SessionSection<Item>::ReadPayload(std::string_view payload, float version) {
    CByteReader reader(payload, version);
    // Items of one size take room for all of them at once: a list that grows as it goes holds up to half as much
    // again as its items while they move.
    if constexpr (requires { Item::kWrittenBytes; })
        items.reserve(items.size() + payload.size() / Item::kWrittenBytes);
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
        if (!section.Empty())
            ++count;
    });
    return count;
}

std::vector<std::size_t> SessionRecord::SectionSizes() {
    std::vector<std::size_t> sizes;
    ForEachSectionInWriteOrder([&](auto& section) { sizes.push_back(section.Empty() ? 0 : section.WrittenSize()); });
    return sizes;
}

std::string SessionRecord::Encode() {
    // Room for the whole file first: a week's RR values alone are megabytes, and a buffer that grows as it goes
    // would hold up to three times that while its bytes move.
    const std::vector<std::size_t> sizes = SectionSizes();
    std::size_t size = std::string_view(kWrittenVersionText).size() + kCreatorLength + sizeof(std::int16_t);
    for (const std::size_t section : sizes)
        size += section;
    std::string out;
    out.reserve(size);
    EncodeTo(out, sizes, {});
    return out;
}

void SessionRecord::EncodeInPieces(const SessionPieceSink& sink) {
    const std::vector<std::size_t> sizes = SectionSizes();
    std::string piece;
    EncodeTo(piece, sizes, sink);
    sink(piece);
}

void SessionRecord::EncodeTo(std::string& out, const std::vector<std::size_t>& sizes, const SessionPieceSink& sink) {
    m_Creator.resize(kCreatorLength, '\0');
    out += kWrittenVersionText;
    out += m_Creator;
    CByteWriter(out).PutI16(static_cast<std::int16_t>(NonEmptySectionCount()));
    std::size_t index = 0;
    ForEachSectionInWriteOrder([&](auto& section) {
        if (!section.Empty())
            section.Write(out, sizes[index], sink);
        ++index;
    });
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

} // namespace

void ReplaceFileContents(const std::string& path, const std::string& bytes) {
    CPartialFile partial{std::filesystem::path(path)};
    partial.Write(bytes);
    partial.Commit();
}

void RemoveStaleSaveFiles(const std::string& path) noexcept {
    const std::filesystem::path file(path);
    RemoveStalePartialFiles(file.has_parent_path() ? file.parent_path() : std::filesystem::path("."));
}

void SessionRecord::WriteToFileOrThrow(const std::string& path) {
    // Every item is counted first: one that refuses to be written throws before the temporary file is made, and the
    // session already on disk stays in any case.
    WriteCounted(path, SectionSizes());
}

void SessionRecord::WriteCounted(const std::string& path, const std::vector<std::size_t>& sizes) {
    // The bytes go to the file in pieces, so that a week's session is never held whole beside the annotations it is
    // written from.
    CPartialFile partial{std::filesystem::path(path)};
    std::string piece;
    EncodeTo(piece, sizes, [&partial](std::string& bytes) {
        partial.Write(bytes);
        bytes.clear();
    });
    partial.Write(piece);
    partial.Commit();
}

bool SessionRecord::WriteToFile(const std::string& path) {
    // Refusals of items pass out; only a failure of the file itself gives false.
    const std::vector<std::size_t> sizes = SectionSizes();
    try {
        WriteCounted(path, sizes);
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

void SessionRecord::CheckLayout(std::istream& in, std::uint64_t size,
                                const std::function<std::uint64_t(std::int16_t)>& mostBytes) {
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
        std::int16_t id = 0;
        std::uint32_t length = 0;
        std::memcpy(&id, frame + 10, sizeof id);
        std::memcpy(&length, frame + 12, sizeof length);
        if (mostBytes && length > mostBytes(id)) {
            const auto name = SectionNameTable().find(id);
            throw std::runtime_error("Invalid section: the section \"" +
                                     (name != SectionNameTable().end() ? name->second : std::to_string(id)) +
                                     "\" claims " + std::to_string(length) +
                                     " bytes, more than it holds for this recording (at most " +
                                     std::to_string(mostBytes(id)) + ")");
        }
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
