#include "session/SessionFile.h"

#include "session/SessionChecks.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <boost/filesystem/path.hpp>

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace Velt::Session {

namespace {

CSessionSource SourceOf(CHolter& recording, const std::string& statusText) {
    CSessionSource source;
    source.recording = &recording;
    source.statusText = statusText;
    source.templates = &recording.GetTemplates();
    source.protocolData = &recording.GetProtocolData();
    source.families = &recording.GetFamiliesGroups();
    // The record is written at once, while the recording stands as it is.
    source.itemsFromAnnotations = true;
    return source;
}

CSessionTarget TargetOf(CHolter& recording, std::string* statusText) {
    CSessionTarget target;
    target.recording = &recording;
    target.statusText = statusText;
    target.templates = &recording.GetTemplates();
    target.protocolData = &recording.GetProtocolData();
    target.families = &recording.GetFamiliesGroups();
    return target;
}

// The record is read only to be applied: its items are given back as they become annotations (its record
// information stays, to tell what a refusal means).
ELoadResult Apply(SessionRecord&& record, const CSessionTarget& target, const std::string& what) {
    try {
        if (ApplySession(std::move(record), target))
            return ELoadResult::Loaded;
        return DescribesMergedRecordingStartingWith(record, *target.recording) ? ELoadResult::MergedRecording
                                                                               : ELoadResult::OtherRecording;
    } catch (const std::exception& e) {
        throw CSessionError("Unable to load " + what + ": " + e.what());
    }
}

ELoadResult Apply(SessionRecord&& record, CHolter& recording, std::string* statusText, const std::string& what) {
    return Apply(std::move(record), TargetOf(recording, statusText), what);
}

SessionRecord Decode(const std::string& bytes, const std::string& what) {
    SessionRecord record;
    try {
        record.Decode(bytes);
    } catch (const std::exception& e) {
        throw CSessionError("Unable to read " + what + ": " + e.what());
    }
    return record;
}

// A kept full state is the session image deflated (a week's image of some 8 MB keeps in under 3): this tag, which no
// session begins with, the image's size in 8 bytes (least significant first), then the deflated bytes.
constexpr std::string_view kDeflatedImageTag{"\0OVRA deflated", 14};
constexpr std::size_t kDeflatedHeaderBytes = kDeflatedImageTag.size() + 8;
// zlib takes lengths of 32 bits: longer runs of bytes go through it in blocks.
constexpr std::size_t kZlibBlock = std::size_t(1) << 30;

// Deflates an image handed over in pieces into room taken a quarter of a megabyte at a time, which is joined once at
// the end: the deflated bytes are never copied while they grow. A piece is deflated on a thread of its own while the
// next one is made (deflating took a third of the time of keeping an image); one piece at a time, in order, so that
// the bytes are those of deflating on the calling thread and at most one piece waits beside the one being made.
class CImageDeflater {
public:
    CImageDeflater() {
        if (deflateInit(&m_Stream, Z_BEST_SPEED) != Z_OK)
            throw std::runtime_error("the compressor cannot start");
    }
    ~CImageDeflater() {
        if (m_Deflating.valid())
            m_Deflating.wait();
        deflateEnd(&m_Stream);
    }
    CImageDeflater(const CImageDeflater&) = delete;
    CImageDeflater& operator=(const CImageDeflater&) = delete;

    // Takes the piece's bytes; the piece is left empty (with the room of the one before).
    void Add(std::string& piece) {
        Settle();
        m_Size += piece.size();
        m_Waiting.swap(piece);
        piece.clear();
        try {
            m_Deflating = std::async(std::launch::async, [this] { DeflateWaiting(); });
        } catch (const std::system_error&) {
            DeflateWaiting(); // no thread to be had: here, then
        }
    }

    std::string Finish() {
        Settle();
        Deflate({}, Z_FINISH);
        const std::size_t last = kChunkBytes - m_Stream.avail_out;
        std::string kept;
        kept.reserve(kDeflatedHeaderBytes + (m_Chunks.size() - 1) * kChunkBytes + last);
        kept += kDeflatedImageTag;
        for (int i = 0; i < 8; ++i)
            kept += char((std::uint64_t(m_Size) >> (8 * i)) & 0xFF);
        for (std::size_t i = 0; i < m_Chunks.size(); ++i) {
            kept.append(m_Chunks[i], 0, i + 1 < m_Chunks.size() ? kChunkBytes : last);
            std::string().swap(m_Chunks[i]);
        }
        return kept;
    }

private:
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 18;

    // Waits for the piece being deflated; what deflating it threw is thrown here.
    void Settle() {
        if (m_Deflating.valid())
            m_Deflating.get();
    }

    void DeflateWaiting() {
        for (std::size_t at = 0; at < m_Waiting.size(); at += kZlibBlock)
            Deflate(std::string_view(m_Waiting).substr(at, kZlibBlock), Z_NO_FLUSH);
        m_Waiting.clear();
    }

    void Deflate(std::string_view bytes, int flush) {
        m_Stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
        m_Stream.avail_in = uInt(bytes.size());
        for (;;) {
            if (m_Chunks.empty() || m_Stream.avail_out == 0) {
                m_Chunks.emplace_back(kChunkBytes, '\0');
                m_Stream.next_out = reinterpret_cast<Bytef*>(m_Chunks.back().data());
                m_Stream.avail_out = uInt(kChunkBytes);
            }
            const int result = deflate(&m_Stream, flush);
            if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && m_Stream.avail_out > 0))
                throw std::runtime_error("the compressor failed");
            if (flush == Z_FINISH ? result == Z_STREAM_END : m_Stream.avail_in == 0 && m_Stream.avail_out > 0)
                return;
        }
    }

    z_stream m_Stream{};
    std::size_t m_Size = 0;
    std::vector<std::string> m_Chunks;
    // The piece handed over last and its deflating; the stream and the chunks are the deflating's until it is done.
    std::string m_Waiting;
    std::future<void> m_Deflating;
};

// The image a kept full state holds. Throws for one that is cut, damaged or claims more than its bytes can give.
std::string InflatedImage(std::string_view kept) {
    if (kept.size() < kDeflatedHeaderBytes)
        throw std::runtime_error("Invalid file: the kept state is cut");
    std::uint64_t size = 0;
    for (int i = 0; i < 8; ++i)
        size |= std::uint64_t(static_cast<unsigned char>(kept[kDeflatedImageTag.size() + i])) << (8 * i);
    const std::string_view deflated = kept.substr(kDeflatedHeaderBytes);
    // Deflating shrinks bytes at most about 1032 times: a larger claim is damage, and is not given the memory.
    if (size > std::uint64_t(deflated.size()) * 1032 + 1024)
        throw std::runtime_error("Invalid file: the kept state claims more than it holds");
    std::string image(std::size_t(size), '\0');
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        throw std::runtime_error("the decompressor cannot start");
    std::size_t in = 0, out = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        const std::size_t inBlock = std::min(kZlibBlock, deflated.size() - in);
        const std::size_t outBlock = std::min(kZlibBlock, image.size() - out);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data() + in));
        stream.avail_in = uInt(inBlock);
        stream.next_out = reinterpret_cast<Bytef*>(image.data() + out);
        stream.avail_out = uInt(outBlock);
        // Z_BUF_ERROR (no progress) ends the loop as well: the bytes or the room ran out before the stream's end.
        result = inflate(&stream, Z_NO_FLUSH);
        in += inBlock - stream.avail_in;
        out += outBlock - stream.avail_out;
    }
    inflateEnd(&stream);
    if (result != Z_STREAM_END || out != image.size() || in != deflated.size())
        throw std::runtime_error("Invalid file: the kept state is damaged");
    return image;
}

// The record of a kept full state. The record holds copies of what it read: the image's bytes go before the
// annotations are made.
SessionRecord DecodeDeflated(std::string_view kept, const std::string& what) {
    std::string image;
    try {
        image = InflatedImage(kept);
    } catch (const std::exception& e) {
        throw CSessionError("Unable to read " + what + ": " + e.what());
    }
    return Decode(image, what);
}

} // namespace

std::string SessionPathFor(const std::string& recordingPath) {
    return boost::filesystem::path(recordingPath).replace_extension("ovra").string();
}

void SaveRecordingSession(CHolter& recording, const std::string& sessionPath, const std::string& statusText,
                          const std::string& creator) {
    try {
        SessionRecord record;
        BuildSessionRecord(record, creator, SourceOf(recording, statusText));
        record.WriteToFileOrThrow(sessionPath);
    } catch (const std::exception& e) {
        throw CSessionError(std::string("Unable to save session file! ") + e.what());
    }
}

ELoadResult LoadRecordingSession(CHolter& recording, const std::string& sessionPath, std::string* statusText,
                                 const std::function<bool(const CECGAnnotation&)>& replaced) {
    RemoveStaleSaveFiles(sessionPath);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(sessionPath, error);
    if (!std::filesystem::exists(status))
        return ELoadResult::NoSessionFile;
    // Opening a pipe or a device would wait for a writer or read without end.
    if (!std::filesystem::is_regular_file(status))
        throw CSessionError("The session file \"" + sessionPath + "\" is not a regular file; it was left unread");
    std::ifstream in(sessionPath, std::ios::binary);
    if (!in.is_open())
        return ELoadResult::NoSessionFile;
    const std::string what = "the session file \"" + sessionPath + "\"";
    const std::uintmax_t size = std::filesystem::file_size(sessionPath, error);
    if (error)
        throw CSessionError("Unable to read " + what + ": " + error.message());
    try {
        // Each section is bounded by what it can hold for this recording, so that a damaged length is refused before
        // the file is read into memory.
        SessionRecord::CheckLayout(in, size, [&recording](std::int16_t id) { return MostSectionBytes(id, recording); });
    } catch (const std::exception& e) {
        throw CSessionError("Unable to read " + what + ": " + e.what());
    }
    std::string bytes(size, '\0');
    if (!in.read(bytes.data(), std::streamsize(size)) || in.gcount() != std::streamsize(size))
        throw CSessionError("Unable to read " + what + ": it changed while it was read");
    SessionRecord record = Decode(bytes, what);
    // The record holds copies of what it read: the file's bytes go before the annotations are made.
    std::string().swap(bytes);
    if (!replaced)
        return Apply(std::move(record), recording, statusText, what);
    try {
        LeaveOutReplaced(record, recording, replaced);
    } catch (const std::exception& e) {
        throw CSessionError("Unable to load " + what + ": " + e.what());
    }
    CSessionTarget target = TargetOf(recording, statusText);
    target.templates = nullptr;
    target.families = nullptr;
    const ELoadResult result = Apply(std::move(record), target, what);
    if (result == ELoadResult::Loaded) {
        recording.GetTemplates().clear();
        recording.GetFamiliesGroups().clear();
    }
    return result;
}

std::string SaveSessionImage(CHolter& recording, const std::string& statusText) {
    try {
        SessionRecord record;
        BuildSessionRecord(record, kDefaultCreator, SourceOf(recording, statusText));
        return record.Encode();
    } catch (const std::exception& e) {
        throw CSessionError(std::string("Unable to keep the session: ") + e.what());
    }
}

ELoadResult LoadSessionImage(CHolter& recording, const std::string& image, std::string* statusText) {
    const std::string what = "the kept session";
    if (std::string_view(image).substr(0, kDeflatedImageTag.size()) != kDeflatedImageTag)
        return Apply(Decode(image, what), recording, statusText, what);
    return Apply(DecodeDeflated(image, what), recording, statusText, what);
}

std::string KeepSessionImage(CHolter& recording, const std::string& statusText) {
    try {
        SessionRecord record;
        BuildSessionRecord(record, kDefaultCreator, SourceOf(recording, statusText));
        // Deflated as it is made: the whole image is never held beside the annotations it is made from.
        CImageDeflater deflater;
        record.EncodeInPieces([&deflater](std::string& piece) { deflater.Add(piece); });
        return deflater.Finish();
    } catch (const std::exception& e) {
        throw CSessionError(std::string("Unable to keep the session: ") + e.what());
    }
}

void StoreFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText) {
    std::string image = KeepSessionImage(recording, statusText);
    details.m_sSnapshot = std::move(image);
    details.m_bHasSnapshot = true;
    details.m_bSnapshotHasFamilies = true;
}

void ChangeAllOrNothing(CHolter& recording, const Editing::CChangedDataDetails& details,
                        const std::function<void()>& change) {
    if (!details.m_bHasSnapshot)
        throw std::logic_error("ChangeAllOrNothing: the change record holds no full state");
    try {
        change();
    } catch (...) {
        std::string ignored;
        LoadSessionImage(recording, details.m_sSnapshot, &ignored);
        throw;
    }
}

} // namespace Velt::Session
