#include "vcore/Serializer.h"

#include <filesystem>
#include <locale>
#include <system_error>

namespace Velt::Core {

namespace Detail {

std::string SerializationError(const char* kind, const char* what) {
    return std::string("Error in ") + kind + ": " + (what ? what : "");
}

std::string TemporaryPathOf(const std::string& path) {
    return path + ".tmp";
}

} // namespace Detail

CBaseSerializer::CBaseSerializer(std::ios::openmode mode, const std::string& path, bool raiseOnFailure)
    : CBaseSerializer(mode, path, path, raiseOnFailure) {}

CBaseSerializer::CBaseSerializer(std::ios::openmode mode, const std::string& path, const std::string& fileToOpen,
                                 bool raiseOnFailure)
    : m_Path(path), m_TemporaryPath(fileToOpen == path ? std::string() : fileToOpen), m_bRaise(raiseOnFailure) {
    // Archive files are shared between machines and users: their numbers never follow the user's locale.
    imbue(std::locale::classic());
    if (m_bRaise)
        exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
    open(fileToOpen, mode);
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
        if (m_TemporaryPath.empty())
            return error;
        std::error_code fileError;
        if (error.empty()) {
            std::filesystem::rename(m_TemporaryPath, m_Path, fileError);
            if (!fileError)
                return error;
            error = fileError.message();
        }
        std::filesystem::remove(m_TemporaryPath, fileError);
    } catch (...) {
        if (error.empty())
            error = "the file could not be completed";
    }
    return error;
}

} // namespace Velt::Core
