#include "vcore/Serializer.h"

#include "platform/os/PartialFile.h"
#include "vcore/FileContent.h"

#include <filesystem>
#include <locale>
#include <system_error>

namespace Velt::Core {

namespace Detail {

std::string SerializationError(const char* kind, const char* what) {
    return std::string("Error in ") + kind + ": " + (what ? what : "");
}

} // namespace Detail

CBaseSerializer::CBaseSerializer(std::ios::openmode mode, const std::string& path, bool raiseOnFailure)
    : m_Path(path), m_bRaise(raiseOnFailure) {
    Prepare();
    open(path, mode);
}

CBaseSerializer::CBaseSerializer(std::ios::openmode mode, const std::string& path, SReplacing, bool raiseOnFailure)
    : m_Path(path), m_bRaise(raiseOnFailure) {
    Prepare();
    try {
        m_pPartial = std::make_unique<CPartialFile>(std::filesystem::path(path), kSharedFileMode);
    } catch (const std::exception& e) {
        // As a stream that cannot open its file.
        if (!m_bRaise) {
            setstate(std::ios::failbit);
            return;
        }
        const auto* system = dynamic_cast<const std::system_error*>(&e);
        throw std::ios::failure(e.what(), system ? system->code() : std::make_error_code(std::io_errc::stream));
    }
    open(m_pPartial->Path(), mode);
}

void CBaseSerializer::Prepare() {
    // Archive files are shared between machines and users: their numbers never follow the user's locale.
    imbue(std::locale::classic());
    if (m_bRaise)
        exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
}

CBaseSerializer::~CBaseSerializer() {
    CloseQuietly();
}

void CBaseSerializer::StopRaising() noexcept {
    // With no state bit asked to raise, setting the mask cannot throw.
    exceptions(std::ios::goodbit);
}

void CBaseSerializer::CloseQuietly() noexcept {
    StopRaising();
    try {
        if (is_open())
            close();
    } catch (...) {
        // Nothing can be reported from here; the writer's Close() is the checked way to end a file.
    }
}

std::string CBaseSerializer::CommitFile(bool keep) noexcept {
    std::string error;
    try {
        StopRaising();
        bool written = false;
        if (is_open()) {
            flush();
            written = !fail();
            close();
            written = written && !fail();
        }
        if (!keep)
            error = "the archive is incomplete";
        else if (!written)
            error = "the data could not be stored";
        if (!m_pPartial)
            return error;
        // A file written again with what it holds is left as it is (no rename, no sync): settings and state files
        // are saved at every run, nearly always unchanged.
        if (error.empty() && !FilesHoldTheSameBytes(m_pPartial->Path(), m_Path)) {
            try {
                m_pPartial->Commit();
            } catch (const std::exception& e) {
                const auto* system = dynamic_cast<const std::system_error*>(&e);
                error = system ? system->code().message() : e.what();
            }
        }
        m_pPartial.reset(); // removes the temporary file unless it was put in place
    } catch (...) {
        if (error.empty())
            error = "the file could not be completed";
    }
    return error;
}

} // namespace Velt::Core
