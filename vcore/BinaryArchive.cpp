/*
 * Writes and reads the bytes of the archives. What the writer stores passes through save_binary,
 * mostly by way of Put, and what the reader takes passes through load_binary, mostly by way of
 * Get, so stream errors are caught in one place on each side. The constructors deal with the
 * header before any object, unless no_header is given. The reader also keeps count of the bytes
 * left, when the stream can tell its size, and tests counts and lengths against it.
 */
#include "vcore/BinaryArchive.h"

#include <boost/archive/archive_exception.hpp>
#include <boost/archive/detail/archive_serializer_map.hpp>
#include <boost/archive/impl/archive_serializer_map.ipp>

#include <cstring>
#include <limits>

namespace boost::archive::detail {
// Boost defines the members of this template in the .ipp file included above, so they have to be
// instantiated for each archive class, or code that registers serializers does not link.
template class archive_serializer_map<Velt::Core::CBinaryOArchive>;
template class archive_serializer_map<Velt::Core::CBinaryIArchive>;
} // namespace boost::archive::detail

namespace Velt::Core {

namespace {

const char kSignature[] = "serialization::archive";
const unsigned kLibraryVersion = 6;
using boost::archive::archive_exception;

} // namespace

// The header takes 35 bytes: 4 for the length, 22 for the signature, 1 for the version, 4 for the
// sizes and 4 for the integer.
CBinaryOArchive::CBinaryOArchive(std::ostream& os, unsigned flags) : Base(flags), m_Stream(os) {
    if (flags & boost::archive::no_header)
        return;
    save(std::string(kSignature));
    Put(kLibraryVersion, 1);
    for (unsigned size : {4u, 4u, 4u, 8u})
        Put(size, 1);
    Put(1, 4);
}

void CBinaryOArchive::save_binary(const void* address, std::size_t count) {
    m_Stream.write(static_cast<const char*>(address), std::streamsize(count));
    if (!m_Stream)
        boost::serialization::throw_exception(archive_exception(archive_exception::output_stream_error));
}

// Stores the lowest byte first whatever the byte order of the machine: Put(0x1234, 2) writes 34
// 12. The buffer limits bytes to 8, and higher bytes of value are dropped.
void CBinaryOArchive::Put(std::uint64_t value, int bytes) {
    unsigned char buffer[8];
    for (int i = 0; i < bytes; ++i)
        buffer[i] = static_cast<unsigned char>(value >> (8 * i));
    save_binary(buffer, std::size_t(bytes));
}

void CBinaryOArchive::PutCount(std::size_t count) {
    if (count > std::numeric_limits<std::uint32_t>::max())
        boost::serialization::throw_exception(archive_exception(archive_exception::other_exception, "count too large"));
    Put(count, 4);
}

// The test matters where long has 64 bits: 3000000000 throws here instead of being cut to its low
// four bytes.
void CBinaryOArchive::save(long t) {
    if (t < std::numeric_limits<std::int32_t>::min() || t > std::numeric_limits<std::int32_t>::max())
        boost::serialization::throw_exception(
            archive_exception(archive_exception::other_exception, "long out of range"));
    Put(std::uint32_t(std::int32_t(t)), 4);
}

void CBinaryOArchive::save(unsigned long t) {
    if (t > std::numeric_limits<std::uint32_t>::max())
        boost::serialization::throw_exception(
            archive_exception(archive_exception::other_exception, "long out of range"));
    Put(t, 4);
}

void CBinaryOArchive::save(float t) {
    std::uint32_t bits;
    std::memcpy(&bits, &t, 4);
    Put(bits, 4);
}

void CBinaryOArchive::save(double t) {
    std::uint64_t bits;
    std::memcpy(&bits, &t, 8);
    Put(bits, 8);
}

void CBinaryOArchive::save(const std::string& t) {
    PutCount(t.size());
    if (!t.empty())
        save_binary(t.data(), t.size());
}

CBinaryIArchive::CBinaryIArchive(std::istream& is, unsigned flags) : Base(flags), m_Stream(is) {
    // Knowing the size lets every count and length be checked before anything is allocated for it.
    const std::istream::pos_type here = m_Stream.tellg();
    if (here != std::istream::pos_type(-1) && m_Stream.seekg(0, std::ios::end)) {
        const std::istream::pos_type end = m_Stream.tellg();
        m_Stream.seekg(here);
        if (end != std::istream::pos_type(-1))
            m_nRemaining = std::int64_t(end - here);
    }
    // Only the end-of-file bit is dropped; a stream that has failed stays failed, so the next read
    // raises an exception.
    m_Stream.clear(m_Stream.rdstate() & ~std::ios::eofbit);
    if (flags & boost::archive::no_header)
        return;
    std::string signature;
    try {
        load(signature);
    } catch (const archive_exception&) {
        // A stream too short for its signature, or a length beyond its end, is thereby reported as
        // a wrong signature and not as a read error.
        signature.clear();
    }
    if (signature != kSignature)
        boost::serialization::throw_exception(archive_exception(archive_exception::invalid_signature));
    const unsigned version = unsigned(Get(1));
    if (version == 0 || version > kLibraryVersion)
        boost::serialization::throw_exception(archive_exception(archive_exception::unsupported_version));
    // Boost's loading code asks the archive for this version to choose how older data is read, so
    // it is set before any object is loaded.
    set_library_version(boost::serialization::library_version_type(version));
    for (unsigned expected : {4u, 4u, 4u, 8u})
        if (Get(1) != expected)
            boost::serialization::throw_exception(archive_exception(archive_exception::incompatible_native_format));
    if (Get(4) != 1)
        boost::serialization::throw_exception(archive_exception(archive_exception::incompatible_native_format));
}

// Only tests, and takes nothing off the count. A negative m_nRemaining means that the size is
// unknown; then the short read in load_binary is what reveals a truncated stream.
void CBinaryIArchive::Need(std::uint64_t bytes) {
    if (m_nRemaining >= 0 && bytes > std::uint64_t(m_nRemaining))
        boost::serialization::throw_exception(archive_exception(archive_exception::input_stream_error));
}

void CBinaryIArchive::load_binary(void* address, std::size_t count) {
    Need(count);
    m_Stream.read(static_cast<char*>(address), std::streamsize(count));
    if (m_Stream.gcount() != std::streamsize(count))
        boost::serialization::throw_exception(archive_exception(archive_exception::input_stream_error));
    if (m_nRemaining >= 0)
        m_nRemaining -= std::int64_t(count);
}

std::uint64_t CBinaryIArchive::Get(int bytes) {
    unsigned char buffer[8] = {};
    load_binary(buffer, std::size_t(bytes));
    std::uint64_t value = 0;
    // For the bytes 34 12 the loop starts with the last one, 0x12, shifts it up and adds 0x34,
    // giving 0x1234.
    for (int i = bytes - 1; i >= 0; --i)
        value = (value << 8) | buffer[i];
    return value;
}

std::size_t CBinaryIArchive::GetCount() {
    const std::size_t count = std::size_t(Get(4));
    // Every element takes at least one byte, so a count beyond the rest of the stream is damage.
    Need(count);
    return count;
}

void CBinaryIArchive::load(float& t) {
    const std::uint32_t bits = std::uint32_t(Get(4));
    std::memcpy(&t, &bits, 4);
}

void CBinaryIArchive::load(double& t) {
    const std::uint64_t bits = Get(8);
    std::memcpy(&t, &bits, 8);
}

void CBinaryIArchive::load(std::string& t) {
    const std::size_t length = GetCount();
    t.resize(length);
    if (length)
        load_binary(t.data(), length);
}

void CBinaryIArchive::load_override(boost::archive::class_name_type& t) {
    std::string name;
    load(name);
    // One place in the buffer is kept for the terminating zero, which the stream does not store.
    if (name.size() > BOOST_SERIALIZATION_MAX_KEY_SIZE - 1)
        boost::serialization::throw_exception(archive_exception(archive_exception::invalid_class_name));
    std::memcpy(t, name.data(), name.size());
    t.t[name.size()] = '\0';
}

} // namespace Velt::Core
