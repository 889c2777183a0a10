/*
 * Supplies the pair of archive classes that Boost's serialization code writes to and reads from.
 * Boost's base templates hand each value to save_override or load_override: overloads for the
 * library's own bookkeeping types fix their width here, and the rest goes to the base class, which
 * comes back through save or load for primitive values. The data holds no type marks, so writer
 * and reader must agree on every width and on the order of values; a width changed in one class
 * has to change in the other, and files stored earlier then no longer read correctly.
 */
#pragma once
// Boost serialization archives in the binary layout of the suite's stored files (archive items and option files):
// the layout that the 32-bit builds of the library version 6 produced, kept byte for byte on every platform.
//
// Header: signature length (4 bytes, little-endian) and "serialization::archive", the library version (1 byte, 6),
// the sizes of int, long, float and double (4, 4, 4, 8), and the integer 1 (4 bytes). Then, little-endian: bool and
// char 1 byte, short 2, int and long 4 (a long that does not fit fails), long long 8, float 4, double 8; texts as a
// 4-byte length and their bytes; class ids 2 bytes, tracking flags 1, class versions 2, object ids 4, collection
// counts 4 and item versions 4.
//
// The reader refuses what this layout cannot hold: a count or length larger than what remains of the stream, and a
// header of another kind, raise boost::archive::archive_exception.

#include <boost/archive/basic_archive.hpp>
#include <boost/archive/detail/common_iarchive.hpp>
#include <boost/archive/detail/common_oarchive.hpp>
#include <boost/archive/detail/register_archive.hpp>
#include <boost/serialization/collection_size_type.hpp>
#include <boost/serialization/item_version_type.hpp>

#include <cstdint>
#include <istream>
#include <ostream>
#include <string>

namespace Velt::Core {

// The writer. Its overloads are private and the friends are the Boost templates that call them, so
// other code goes through the operators << and &.
class CBinaryOArchive : public boost::archive::detail::common_oarchive<CBinaryOArchive> {
    friend class boost::archive::detail::interface_oarchive<CBinaryOArchive>;
    friend class boost::archive::save_access;
    friend class boost::archive::detail::common_oarchive<CBinaryOArchive>;
    using Base = boost::archive::detail::common_oarchive<CBinaryOArchive>;

public:
    // Writes the header at once unless flags hold boost::archive::no_header, and throws when the
    // stream refuses it.
    explicit CBinaryOArchive(std::ostream& os, unsigned flags = 0);

    // Writes raw bytes without a length in front, so the reader has to know count already.
    void save_binary(const void* address, std::size_t count);

private:
    // Boost passes constant references, so an overload below for the exact type matches as well as
    // this template and is preferred to it.
    template <class T> void save_override(T& t) { Base::save_override(t); }
    // Takes no space in the stream; the reader's overload consumes nothing either, and the two
    // have to stay alike.
    void save_override(const boost::archive::class_id_optional_type&) {}
    // A negative id keeps its low two bytes: -1, Boost's mark for a null pointer, is stored as FF
    // FF.
    void save_override(const boost::archive::class_id_type& t) { Put(std::int16_t(t), 2); }
    void save_override(const boost::archive::class_id_reference_type& t) { Put(std::int16_t(t), 2); }
    void save_override(const boost::archive::object_id_type& t) { Put(std::uint32_t(t), 4); }
    void save_override(const boost::archive::object_reference_type& t) { Put(std::uint32_t(t), 4); }
    void save_override(const boost::archive::version_type& t) { Put(std::uint32_t(t), 2); }
    void save_override(const boost::archive::tracking_type& t) { Put(t.t ? 1 : 0, 1); }
    void save_override(const boost::archive::class_name_type& t) { save(std::string(t)); }
    void save_override(const boost::serialization::collection_size_type& t) { PutCount(std::size_t(t)); }
    void save_override(const boost::serialization::item_version_type& t) { Put(std::uint32_t(t), 4); }
    void save_override(const boost::serialization::library_version_type& t) { Put(std::uint32_t(t), 1); }

    void save(bool t) { Put(t ? 1 : 0, 1); }
    void save(char t) { Put(std::uint8_t(t), 1); }
    void save(signed char t) { Put(std::uint8_t(t), 1); }
    void save(unsigned char t) { Put(t, 1); }
    void save(wchar_t t) { Put(std::uint16_t(t), 2); }
    void save(short t) { Put(std::uint16_t(t), 2); }
    void save(unsigned short t) { Put(t, 2); }
    void save(int t) { Put(std::uint32_t(t), 4); }
    void save(unsigned int t) { Put(t, 4); }
    void save(long t);
    void save(unsigned long t);
    void save(long long t) { Put(std::uint64_t(t), 8); }
    void save(unsigned long long t) { Put(t, 8); }
    void save(float t);
    void save(double t);
    void save(const std::string& t);
    // Bookkeeping values that arrive through save get the same width as through save_override, for
    // example two bytes for a class version.
    void save(const boost::serialization::item_version_type& t) { save_override(t); }
    void save(const boost::serialization::collection_size_type& t) { save_override(t); }
    void save(const boost::archive::version_type& t) { save_override(t); }
    void save(const boost::archive::class_id_type& t) { save_override(t); }
    void save(const boost::archive::object_id_type& t) { save_override(t); }
    void save(const boost::archive::tracking_type& t) { save_override(t); }
    void save(const boost::serialization::library_version_type& t) { save_override(t); }

    void Put(std::uint64_t value, int bytes);
    void PutCount(std::size_t count);

    // Held by reference, so the stream has to outlive the archive.
    std::ostream& m_Stream;
};

// The reader, which takes each value with the width the writer gave it and raises an exception
// when the stream ends early.
class CBinaryIArchive : public boost::archive::detail::common_iarchive<CBinaryIArchive> {
    friend class boost::archive::detail::interface_iarchive<CBinaryIArchive>;
    friend class boost::archive::load_access;
    friend class boost::archive::detail::common_iarchive<CBinaryIArchive>;
    using Base = boost::archive::detail::common_iarchive<CBinaryIArchive>;

public:
    // Reads and checks the header, so a file of another kind makes the constructor throw. The
    // bytes left are measured from the stream's current position, so an archive may start in the
    // middle of a stream.
    explicit CBinaryIArchive(std::istream& is, unsigned flags = 0);

    void load_binary(void* address, std::size_t count);

private:
    template <class T> void load_override(T& t) { Base::load_override(t); }
    void load_override(boost::archive::class_id_optional_type&) {}
    void load_override(boost::archive::class_id_type& t) {
        // The step through int16_t restores the sign: FF FF becomes -1 and not 65535.
        t = boost::archive::class_id_type(int(std::int16_t(Get(2))));
    }
    void load_override(boost::archive::class_id_reference_type& t) {
        t = boost::archive::class_id_reference_type(boost::archive::class_id_type(int(std::int16_t(Get(2)))));
    }
    void load_override(boost::archive::object_id_type& t) { t = boost::archive::object_id_type(unsigned(Get(4))); }
    void load_override(boost::archive::object_reference_type& t) {
        t = boost::archive::object_reference_type(boost::archive::object_id_type(unsigned(Get(4))));
    }
    void load_override(boost::archive::version_type& t) { t = boost::archive::version_type(unsigned(Get(2))); }
    void load_override(boost::archive::tracking_type& t) { t = boost::archive::tracking_type(Get(1) != 0); }
    void load_override(boost::archive::class_name_type& t);
    void load_override(boost::serialization::collection_size_type& t) {
        // GetCount tests the count against the bytes left before Boost builds a collection from
        // it.
        t = boost::serialization::collection_size_type(GetCount());
    }
    void load_override(boost::serialization::item_version_type& t) {
        t = boost::serialization::item_version_type(unsigned(Get(4)));
    }
    void load_override(boost::serialization::library_version_type& t) {
        t = boost::serialization::library_version_type(unsigned(Get(1)));
    }

    void load(bool& t) { t = Get(1) != 0; }
    void load(char& t) { t = char(Get(1)); }
    void load(signed char& t) { t = static_cast<signed char>(Get(1)); }
    void load(unsigned char& t) { t = static_cast<unsigned char>(Get(1)); }
    void load(wchar_t& t) { t = wchar_t(Get(2)); }
    void load(short& t) { t = short(std::uint16_t(Get(2))); }
    void load(unsigned short& t) { t = static_cast<unsigned short>(Get(2)); }
    void load(int& t) { t = int(std::uint32_t(Get(4))); }
    void load(unsigned int& t) { t = unsigned(Get(4)); }
    // Where long has 64 bits, FF FF FF FF has to pass through int32_t to become -1; directly it
    // would be 4294967295.
    void load(long& t) { t = long(std::int32_t(std::uint32_t(Get(4)))); }
    void load(unsigned long& t) { t = static_cast<unsigned long>(Get(4)); }
    void load(long long& t) { t = static_cast<long long>(Get(8)); }
    void load(unsigned long long& t) { t = Get(8); }
    void load(float& t);
    void load(double& t);
    void load(std::string& t);
    void load(boost::serialization::item_version_type& t) { load_override(t); }
    void load(boost::serialization::collection_size_type& t) { load_override(t); }
    void load(boost::archive::version_type& t) { load_override(t); }
    void load(boost::archive::class_id_type& t) { load_override(t); }
    void load(boost::archive::object_id_type& t) { load_override(t); }
    void load(boost::archive::tracking_type& t) { load_override(t); }
    void load(boost::serialization::library_version_type& t) { load_override(t); }

    std::uint64_t Get(int bytes);
    std::size_t GetCount();
    void Need(std::uint64_t bytes);

    std::istream& m_Stream;
    // Set by the constructor and lowered by load_binary after each successful read, so reading the
    // stream by other means while the archive is in use would make it wrong.
    std::int64_t m_nRemaining = -1; // bytes left in the stream, -1 when unknown
};

} // namespace Velt::Core

// Lets classes exported with BOOST_CLASS_EXPORT be saved and loaded through base pointers with
// these archives. The macro opens Boost's own namespaces, so it has to stand outside Velt::Core.
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Velt::Core::CBinaryOArchive)
BOOST_SERIALIZATION_REGISTER_ARCHIVE(Velt::Core::CBinaryIArchive)
