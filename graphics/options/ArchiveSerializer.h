#pragma once
// Writes objects into a file as one Boost text archive and reads them back, in the order they were written. The
// file opens when the object is built; the archive (and its header) is made by the first value that passes. Archive
// errors come out as std::runtime_error "Error in serialization: ..." / "Error in deserialization: ...".

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/format.hpp>
#include <boost/serialization/nvp.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

namespace Velt::Core {

// The file stream under a serializer: remembers its path and, with the throw flag, makes a failure to open (and
// any later stream failure) raise the stream library's failure exception.
class CBaseSerializer : public std::basic_fstream<char> {
public:
    CBaseSerializer(const std::string& path, bool throwOnFailure, std::ios_base::openmode mode);
    ~CBaseSerializer() override;

    CBaseSerializer(const CBaseSerializer&) = delete;
    CBaseSerializer& operator=(const CBaseSerializer&) = delete;

    const std::string& GetPath() const { return m_Path; }

protected:
    // Closes the file without ever throwing: a destructor must not raise, even when the last flush fails.
    void CloseQuietly() noexcept;

private:
    std::string m_Path;
    bool m_bThrow;
};

template <int Kind> class CSerializer;
template <int Kind> class CDeserializer;

// Text-archive writer. The file is created or emptied at construction.
template <> class CSerializer<1> : public CBaseSerializer {
public:
    explicit CSerializer(const std::string& path)
        : CBaseSerializer(path, true, std::ios_base::out | std::ios_base::binary | std::ios_base::trunc) {}
    ~CSerializer() override {
        DestroyArchive();
        CloseQuietly();
    }

    template <typename T> void Serialize(T& object, const char* name = nullptr) {
        if (!m_Archive) {
            m_Archive = std::make_unique<boost::archive::text_oarchive>(*this);
        }
        try {
            *m_Archive << boost::serialization::make_nvp(name ? name : "obj", object);
        } catch (const boost::archive::archive_exception& e) {
            throw std::runtime_error((boost::format("Error in serialization: %s") % e.what()).str());
        }
    }

    // Ends the archive and closes the file, raising std::runtime_error when the file could not be completed (disk
    // full, for instance). Callers that must know the file is whole call this before they rely on it.
    void Close();

private:
    void DestroyArchive() noexcept;

    std::unique_ptr<boost::archive::text_oarchive> m_Archive;
};

// Text-archive reader. A file that cannot be opened is reported by the first Deserialize.
template <> class CDeserializer<1> : public CBaseSerializer {
public:
    explicit CDeserializer(const std::string& path)
        : CBaseSerializer(path, false, std::ios_base::in | std::ios_base::binary) {}
    ~CDeserializer() override {
        m_Archive.reset();
        CloseQuietly();
    }

    template <typename T> void Deserialize(T& object, const char* name = nullptr) {
        try {
            if (!m_Archive) {
                m_Archive = std::make_unique<boost::archive::text_iarchive>(*this);
            }
            *m_Archive >> boost::serialization::make_nvp(name ? name : "obj", object);
        } catch (const boost::archive::archive_exception& e) {
            throw std::runtime_error((boost::format("Error in deserialization: %s") % e.what()).str());
        }
    }

private:
    std::unique_ptr<boost::archive::text_iarchive> m_Archive;
};

} // namespace Velt::Core
