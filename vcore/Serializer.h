#pragma once
// The one way archive files are written and read: a binary file stream that remembers its path, and a writer and a
// reader that create their archive over it when the first value passes. The kind: 0 XML, 1 text, 2 binary (the
// stored files' binary layout, see BinaryArchive.h). Archive errors become std::runtime_error "Error in
// serialization: %s" / "Error in deserialization: %s"; a writer whose file cannot be created fails at once with the
// stream's failure exception.

#include "vcore/BinaryArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>
#include <boost/archive/xml_iarchive.hpp>
#include <boost/archive/xml_oarchive.hpp>
#include <boost/serialization/nvp.hpp>

#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>

namespace Velt::Core {

class CBaseSerializer : public std::fstream {
public:
    CBaseSerializer(std::ios::openmode mode, const std::string& path, bool raiseOnFailure) : m_Path(path) {
        if (raiseOnFailure)
            exceptions(std::ios::failbit | std::ios::badbit | std::ios::eofbit);
        open(path, mode);
    }
    const std::string& GetPath() const { return m_Path; }

private:
    std::string m_Path;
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
        : CBaseSerializer(std::ios::out | std::ios::trunc | std::ios::binary, path, true) {}
    ~CSerializer() override {
        // The archive may still write its end (the XML closing tag) before the stream closes.
        try {
            m_pArchive.reset();
        } catch (...) {
        }
    }

    template <class T> void Serialize(const T& value, const char* name = "obj") {
        if (!m_pArchive)
            m_pArchive = std::make_unique<Archive>(static_cast<std::ostream&>(*this));
        try {
            *m_pArchive << boost::serialization::make_nvp(name, value);
        } catch (const boost::archive::archive_exception& e) {
            throw std::runtime_error(Detail::SerializationError("serialization", e.what()));
        }
    }

private:
    std::unique_ptr<Archive> m_pArchive;
};

template <int N> class CDeserializer : public CBaseSerializer {
public:
    using Archive = typename Detail::ArchiveKinds<N>::Input;

    explicit CDeserializer(const std::string& path) : CBaseSerializer(std::ios::in | std::ios::binary, path, false) {}

    template <class T> void Deserialize(T& value, const char* name = "obj") {
        try {
            if (!m_pArchive) {
                if (!static_cast<std::istream&>(*this))
                    throw boost::archive::archive_exception(boost::archive::archive_exception::input_stream_error,
                                                            GetPath().c_str());
                m_pArchive = std::make_unique<Archive>(static_cast<std::istream&>(*this));
            }
            *m_pArchive >> boost::serialization::make_nvp(name, value);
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
