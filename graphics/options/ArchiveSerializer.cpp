#include "graphics/options/ArchiveSerializer.h"

#include <locale>

namespace Velt::Core {

CBaseSerializer::CBaseSerializer(const std::string& path, bool throwOnFailure, std::ios_base::openmode mode)
    : m_Path(path), m_bThrow(throwOnFailure) {
    // Numbers in option files never depend on the user's locale.
    imbue(std::locale::classic());
    if (m_bThrow) {
        exceptions(std::ios_base::badbit | std::ios_base::eofbit | std::ios_base::failbit);
    }
    open(path, mode);
}

CBaseSerializer::~CBaseSerializer() {
    CloseQuietly();
}

void CBaseSerializer::CloseQuietly() noexcept {
    try {
        exceptions(std::ios_base::goodbit);
        if (is_open()) {
            close();
        }
    } catch (...) {
        // Nothing can be reported from here; Close() of the writer is the checked way to end a file.
    }
}

void CSerializer<1>::DestroyArchive() noexcept {
    // The archive writes its closing line when destroyed; that write must not raise from a destructor.
    try {
        exceptions(std::ios_base::goodbit);
    } catch (...) {
    }
    m_Archive.reset();
}

void CSerializer<1>::Close() {
    DestroyArchive();
    if (is_open()) {
        flush();
        const bool written = !fail();
        close();
        if (!written || fail()) {
            throw std::runtime_error("Error in serialization: the file " + GetPath() + " could not be written");
        }
    }
}

} // namespace Velt::Core
