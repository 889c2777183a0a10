#include "session/SessionFile.h"

#include "session/SessionChecks.h"
#include "session/SessionReader.h"
#include "session/SessionWriter.h"

#include <boost/filesystem/path.hpp>

#include <filesystem>
#include <fstream>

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

ELoadResult Apply(const SessionRecord& record, CHolter& recording, std::string* statusText, const std::string& what) {
    try {
        if (ApplySession(record, TargetOf(recording, statusText)))
            return ELoadResult::Loaded;
        return DescribesMergedRecordingStartingWith(record, recording) ? ELoadResult::MergedRecording
                                                                       : ELoadResult::OtherRecording;
    } catch (const std::exception& e) {
        throw CSessionError("Unable to load " + what + ": " + e.what());
    }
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

ELoadResult LoadRecordingSession(CHolter& recording, const std::string& sessionPath, std::string* statusText) {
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
    const SessionRecord record = Decode(bytes, what);
    // The record holds copies of what it read: the file's bytes go before the annotations are made.
    std::string().swap(bytes);
    return Apply(record, recording, statusText, what);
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
    return Apply(Decode(image, "the kept session"), recording, statusText, "the kept session");
}

void StoreFullState(Editing::CChangedDataDetails& details, CHolter& recording, const std::string& statusText) {
    std::string image = SaveSessionImage(recording, statusText);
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
