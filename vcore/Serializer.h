#pragma once
// The one way archive files are written and read: a binary file stream that remembers its path, and a writer and a
// reader that create their archive over it when the first value passes. The kind: 0 XML, 1 text, 2 binary (the
// stored files' binary layout, see BinaryArchive.h). Archive errors become std::runtime_error "Error in
// serialization: %s" / "Error in deserialization: %s"; a writer whose file cannot be created fails at once with the
// stream's failure exception.
//
// A writer never damages the file it replaces: it writes into a temporary file beside the path (CPartialFile) and
// moves that over the path only once the archive is complete, when Close() is called or the writer goes out of scope
// normally (a path that already holds those very bytes is left as it is). A writer left by an exception, or one whose
// Serialize failed, removes its temporary file and leaves the previous file as it was. Numbers are always written and
// read in the classic locale, whatever the user's locale is.

#include "vcore/BinaryArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace Velt {
class CPartialFile;
}

namespace Velt::Core {

// The file stream under a serializer. With the raise flag, a failure to open (and any later stream failure) raises
// the stream library's failure exception.
class CBaseSerializer : public std::basic_fstream<char> {
public:
    CBaseSerializer(std::ios::openmode mode, const std::string& path, bool raiseOnFailure);
    CBaseSerializer(const std::string& path, bool raiseOnFailure, std::ios::openmode mode)
        : CBaseSerializer(mode, path, raiseOnFailure) {}
    ~CBaseSerializer() override;

    CBaseSerializer(const CBaseSerializer&) = delete;
    CBaseSerializer& operator=(const CBaseSerializer&) = delete;

    // The path as passed, also for a writer that is still filling its temporary file.
    const std::string& GetPath() const { return m_Path; }

protected:
    struct SReplacing {};
    // A writer: opens a temporary file beside path in place of path, for CommitFile to put in place.
    CBaseSerializer(std::ios::openmode mode, const std::string& path, SReplacing, bool raiseOnFailure);

    // The locale and, with the raise flag, the stream's exceptions.
    void Prepare();

    // Closes the file without ever throwing: a destructor must not raise, even when the last flush fails.
    void CloseQuietly() noexcept;

    // Closes the temporary file and, when keep is set and everything reached the disk, moves it over the path.
    // Otherwise the temporary file is removed. Empty on success, else why the file could not be completed.
    std::string CommitFile(bool keep) noexcept;

    // Stops the stream from raising, so that the archive's last writes in its destructor cannot throw.
    void StopRaising() noexcept;

private:
    std::string m_Path;
    std::unique_ptr<CPartialFile> m_pPartial;
    bool m_bRaise;
};

namespace Detail {
template <int N> struct ArchiveKinds;
template <> struct ArchiveKinds<0> {
    using Output = boost::archive::xml_oarchive;
    using Input = boost::archive::xml_iarchive;
};
template <> struct ArchiveKinds<1> {
    using Output = boost::archive::text_oarchive;
    using Input = boost::archive::text_iarchive;
};
template <> struct ArchiveKinds<2> {
    using Output = CBinaryOArchive;
    using Input = CBinaryIArchive;
};
std::string SerializationError(const char* kind, const char* what);
} // namespace Detail

template <int N> class CSerializer : public CBaseSerializer {
public:
    using Archive = typename Detail::ArchiveKinds<N>::Output;

    explicit CSerializer(const std::string& path)
        : CBaseSerializer(std::ios::out | std::ios::trunc | std::ios::binary, path, SReplacing{}, true),
          m_nUncaught(std::uncaught_exceptions()) {}
    ~CSerializer() override {
        if (m_bClosed)
            return;
        // Left by an exception, the file is unfinished; it must not replace the one saved before.
        const bool complete = !m_bFailed && std::uncaught_exceptions() <= m_nUncaught;
        EndArchive();
        CommitFile(complete);
    }

    template <class T> void Serialize(const T& value, const char* name = nullptr) {
        if (m_bClosed)
            throw std::runtime_error(Detail::SerializationError("serialization", "the file is already closed"));
        try {
            // Errors while the header is written pass unchanged.
            if (!m_pArchive)
                m_pArchive = std::make_unique<Archive>(static_cast<std::ostream&>(*this));
            try {
                *m_pArchive << boost::serialization::make_nvp(name ? name : "obj", value);
            } catch (const boost::archive::archive_exception& e) {
                throw std::runtime_error(Detail::SerializationError("serialization", e.what()));
            }
        } catch (...) {
            m_bFailed = true;
            throw;
        }
    }

    // Ends the archive and puts the file in place, raising std::runtime_error when the file could not be completed
    // (disk full, a value that failed before, a path that cannot be replaced); the previous file is then kept.
    // Callers that must know the file is whole call this before they rely on it.
    void Close() {
        if (m_bClosed)
            return;
        m_bClosed = true;
        EndArchive();
        const std::string error = CommitFile(!m_bFailed);
        if (!error.empty())
            throw std::runtime_error(Detail::SerializationError(
                "serialization", ("the file " + GetPath() + " could not be written: " + error).c_str()));
    }

private:
    // The archive writes its end (the XML closing tag, the text archive's last line) when it is destroyed.
    void EndArchive() noexcept {
        StopRaising();
        try {
            m_pArchive.reset();
        } catch (...) {
            m_bFailed = true;
        }
    }

    std::unique_ptr<Archive> m_pArchive;
    int m_nUncaught;
    bool m_bFailed = false;
    bool m_bClosed = false;
};

template <int N> class CDeserializer : public CBaseSerializer {
public:
    using Archive = typename Detail::ArchiveKinds<N>::Input;

    explicit CDeserializer(const std::string& path) : CBaseSerializer(std::ios::in | std::ios::binary, path, false) {}
    ~CDeserializer() override {
        try {
            m_pArchive.reset();
        } catch (const boost::archive::archive_exception&) {
            // The archive checks its end as it goes; what was asked for has been read, and a reader that needs the
            // whole file read its last value.
        }
        CloseQuietly();
    }

    template <class T> void Deserialize(T& value, const char* name = nullptr) {
        try {
            if (!m_pArchive) {
                if (!static_cast<std::istream&>(*this))
                    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error,
                                                            GetPath().c_str());
                m_pArchive = std::make_unique<Archive>(static_cast<std::istream&>(*this));
            }
            *m_pArchive >> boost::serialization::make_nvp(name ? name : "obj", value);
        } catch (const boost::archive::archive_exception& e) {
            throw std::runtime_error(Detail::SerializationError("deserialization", e.what()));
        } catch (const std::ios::failure& e) {
            throw std::runtime_error(Detail::SerializationError("deserialization", e.what()));
        }
    }

private:
    std::unique_ptr<Archive> m_pArchive;
};

} // namespace Velt::Core
