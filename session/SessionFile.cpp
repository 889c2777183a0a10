#include "session/SessionFile.h"

#include "session/SessionChecks.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <boost/filesystem/path.hpp>

#include <zlib.h>

#include <algorithm>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>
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

// What make() gives, made on a thread of its own; made here, before the return, when no thread is to be had.
template <typename Make> auto OnAThreadOfItsOwn(Make make) -> std::future<decltype(make())> {
    try {
        return std::async(std::launch::async, make);
    } catch (const std::system_error&) {
        std::promise<decltype(make())> here;
        here.set_value(make());
        return here.get_future();
    }
}

// The most pieces deflated at once: what of the image waits to be deflated beside the annotations it is made from (and
// beside the change that follows). Two keep pace with the encoding; four added a megabyte or two to a day's peak.
constexpr std::size_t kMostPiecesDeflating = 2;

// Deflates an image handed over in pieces into one zlib stream, each piece on a thread of its own while the next ones
// are made (deflating on one thread took a third of the time of keeping an image, and the caller waited for it). Each
// piece is a run of raw deflate blocks ended on a byte boundary, deflated without the piece before it as history (at a
// megabyte a piece that costs the kept state a few bytes), and the stream's check value is made of the pieces' own;
// the pieces join in order, so the bytes are the same whatever the threads' timing.
class CImageDeflater {
public:
    // Takes the piece's bytes; the piece is left empty.
    void Add(std::string& piece) {
        if (m_Pending.size() >= kMostPiecesDeflating) {
            m_Done.push_back(m_Pending.front().get());
            m_Pending.pop_front();
        }
        m_Size += piece.size();
        auto bytes = std::make_shared<std::string>();
        bytes->swap(piece);
        piece.reserve(bytes->capacity());
        m_Pending.push_back(OnAThreadOfItsOwn([bytes] { return DeflatePiece(*bytes); }));
    }

    // The kept state, once every piece is deflated; what deflating one threw is thrown here.
    std::string Finish() {
        while (!m_Pending.empty()) {
            m_Done.push_back(m_Pending.front().get());
            m_Pending.pop_front();
        }
        std::size_t size = kDeflatedHeaderBytes + kZlibHeader.size() + kLastBlock.size() + 4;
        for (const SDeflated& piece : m_Done)
            size += piece.bytes.size();
        std::string kept;
        kept.reserve(size);
        kept += kDeflatedImageTag;
        for (int i = 0; i < 8; ++i)
            kept += char((std::uint64_t(m_Size) >> (8 * i)) & 0xFF);
        kept += kZlibHeader;
        uLong check = adler32(0L, Z_NULL, 0);
        for (SDeflated& piece : m_Done) {
            kept += piece.bytes;
            std::string().swap(piece.bytes);
            check = adler32_combine(check, piece.check, z_off_t(piece.size));
        }
        kept += kLastBlock;
        for (int shift = 24; shift >= 0; shift -= 8)
            kept += char((check >> shift) & 0xFF);
        return kept;
    }

private:
    struct SDeflated {
        std::string bytes;
        uLong check = 0;
        std::size_t size = 0;
    };

    // The header of a zlib stream deflated at the fastest level, and an empty last block (fixed codes) that ends it.
    static constexpr std::string_view kZlibHeader{"\x78\x01", 2};
    static constexpr std::string_view kLastBlock{"\x03\x00", 2};
    static constexpr std::size_t kChunkBytes = std::size_t(1) << 18;

    static SDeflated DeflatePiece(const std::string& piece) {
        SDeflated deflated;
        deflated.size = piece.size();
        deflated.check = adler32(0L, Z_NULL, 0);
        for (std::size_t at = 0; at < piece.size(); at += kZlibBlock) {
            const std::size_t block = std::min(kZlibBlock, piece.size() - at);
            deflated.check = adler32(deflated.check, reinterpret_cast<const Bytef*>(piece.data() + at), uInt(block));
        }
        z_stream stream{};
        if (deflateInit2(&stream, Z_BEST_SPEED, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("the compressor cannot start");
        std::string& out = deflated.bytes;
        out.reserve(deflateBound(&stream, uLong(std::min(piece.size(), kZlibBlock))) + 16);
        const auto run = [&](std::string_view bytes, int flush) {
            stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
            stream.avail_in = uInt(bytes.size());
            for (;;) {
                const std::size_t before = out.size();
                out.resize(before + kChunkBytes);
                stream.next_out = reinterpret_cast<Bytef*>(out.data() + before);
                stream.avail_out = uInt(kChunkBytes);
                const int result = deflate(&stream, flush);
                out.resize(before + kChunkBytes - stream.avail_out);
                if (result == Z_STREAM_ERROR || (result == Z_BUF_ERROR && stream.avail_out > 0))
                    return false;
                if (stream.avail_in == 0 && stream.avail_out > 0)
                    return true;
            }
        };
        bool deflatedWell = true;
        for (std::size_t at = 0; deflatedWell && at < piece.size(); at += kZlibBlock)
            deflatedWell = run(std::string_view(piece).substr(at, kZlibBlock), Z_NO_FLUSH);
        // Ended on a byte boundary, without a last block: the next piece's blocks follow.
        deflatedWell = deflatedWell && run({}, Z_SYNC_FLUSH);
        deflateEnd(&stream);
        if (!deflatedWell)
            throw std::runtime_error("the compressor failed");
        return deflated;
    }

    std::size_t m_Size = 0;
    std::deque<std::future<SDeflated>> m_Pending;
    std::vector<SDeflated> m_Done;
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

namespace {

// The session image of the recording as it stands, deflated on other threads: the encoding is done (and the recording
// free to change) at the return, the deflating may still go on. Throws CSessionError when the image cannot be made;
// what deflating it throws comes with its text.
std::shared_future<std::string> KeepSessionImageLater(CHolter& recording, const std::string& statusText) {
    const auto deflater = std::make_shared<CImageDeflater>();
    try {
        SessionRecord record;
        BuildSessionRecord(record, kDefaultCreator, SourceOf(recording, statusText));
        // Deflated as it is made: the whole image is never held beside the annotations it is made from.
        record.EncodeInPieces([&deflater](std::string& piece) { deflater->Add(piece); });
    } catch (const std::exception& e) {
        throw CSessionError(std::string("Unable to keep the session: ") + e.what());
    }
    const auto finish = [deflater] {
        try {
            return deflater->Finish();
        } catch (const std::exception& e) {
            throw CSessionError(std::string("Unable to keep the session: ") + e.what());
        }
    };
    return OnAThreadOfItsOwn(finish).share();
}

} // namespace

std::string KeepSessionImage(CHolter& recording, const std::string& statusText) {
    return KeepSessionImageLater(recording, statusText).get();
}

void StoreFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText) {
    BeginStoringFullState(details, recording, statusText);
    details.m_sSnapshot.Wait();
}

void BeginStoringFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText) {
    details.m_sSnapshot = Editing::CSharedText(KeepSessionImageLater(recording, statusText));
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
    // Deflated while the change ran: the threads that deflated it end here.
    details.m_sSnapshot.Wait();
}

} // namespace Velt::Session
