/*
 * Sends values through CSerializer and CDeserializer by way of real files, in a temporary folder
 * made and removed around each test. A value is either read back and compared, or its bytes on
 * disk are held against a list written by hand. The writer's lifetime matters throughout: new
 * content takes the file's place when Close is called or a writer that had no failure is destroyed
 * normally, so many writers sit in blocks that end before the file is read. Failures are
 * recognised by the start of their text.
 */
#include "vcore/Serializer.h"

#include <gtest/gtest.h>

#include <boost/serialization/string.hpp>
#include <boost/serialization/vector.hpp>
#include <boost/serialization/version.hpp>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace Velt::Core;

namespace {

struct SItem {
    int number = 0;
    std::string text;
    float value = 0;
    std::vector<int> list;
    long count = 0;
    bool operator==(const SItem&) const = default;

    // The order of these lines is the order of the bytes that the binary layout test spells out,
    // so moving a field breaks that test. The names matter to archives that store element names.
    template <class Archive> void serialize(Archive& ar, const unsigned int) {
        ar& BOOST_SERIALIZATION_NVP(number);
        ar& BOOST_SERIALIZATION_NVP(text);
        ar& BOOST_SERIALIZATION_NVP(value);
        ar& BOOST_SERIALIZATION_NVP(list);
        ar& BOOST_SERIALIZATION_NVP(count);
    }
};

SItem Sample() {
    return SItem{-7, "abc", 1.5f, {1, 2}, 123456};
}

class SerializerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps two runs at the same time out of each other's folder.
        folder = fs::temp_directory_path() / ("velt_serializer_" + std::to_string(::getpid()));
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }
    std::vector<unsigned char> Bytes(const char* name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // Every name in the folder, hidden ones too: a temporary file left beside the file shows here.
    std::set<std::string> Names() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder))
            names.insert(entry.path().filename().string());
        return names;
    }
    fs::path folder;
};

// The block ends the writer before the reader opens the path, because the writer's destructor is
// what puts the file there.
template <int N> void RoundTrip(const std::string& path) {
    {
        CSerializer<N> out(path);
        out.Serialize(Sample(), "DbItem");
        out.Serialize(std::string("second"), "Text");
    }
    CDeserializer<N> in(path);
    SItem item;
    std::string second;
    in.Deserialize(item, "DbItem");
    in.Deserialize(second, "Text");
    EXPECT_EQ(item, Sample());
    EXPECT_EQ(second, "second");
}

// An empty result means nothing was thrown. The prefix checks below then fail, since rfind(prefix,
// 0) returns 0 only when the text starts with the prefix.
std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

} // namespace

// Stands outside the unnamed namespace because the macro opens boost::serialization itself, and
// ahead of the tests so that it is seen before RoundTrip is instantiated.
BOOST_CLASS_VERSION(SItem, 4)

TEST_F(SerializerFiles, EveryKindRoundTrips) {
    RoundTrip<0>(Path("item.xml"));
    RoundTrip<1>(Path("item.txt"));
    RoundTrip<2>(Path("item.bin"));
}

TEST_F(SerializerFiles, BinaryLayoutIsTheDocumentedOne) {
    {
        CSerializer<2> out(Path("item.velt"));
        out.Serialize(Sample(), "DbItem");
    }
    std::vector<unsigned char> expected = {22, 0, 0, 0};
    for (char c : std::string("serialization::archive"))
        expected.push_back((unsigned char)c);
    for (unsigned char b : {6, 4, 4, 4, 8, 1, 0, 0, 0})
        expected.push_back(b);
    // Class information once: tracking flag, class version 4; then the fields in order.
    for (unsigned char b : {0, 4, 0})
        expected.push_back(b);
    // -7 is F9 FF FF FF with the low byte first, the text has its length 3 before its letters, and
    // 1.5f is 0x3FC00000.
    for (unsigned char b : {0xF9, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 0x61, 0x62, 0x63, 0x00, 0x00, 0xC0, 0x3F})
        expected.push_back(b);
    // The list: count 2, item version 0, the two ints; then the long in 4 bytes.
    for (unsigned char b : {2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0x40, 0xE2, 0x01, 0x00})
        expected.push_back(b);
    EXPECT_EQ(Bytes("item.velt"), expected);

    {
        CSerializer<2> out(Path("two.velt"));
        out.Serialize(1);
        out.Serialize(2);
    }
    EXPECT_EQ(Bytes("two.velt").size(), 35u + 8u); // one header for both values
}

TEST_F(SerializerFiles, FailuresCarryTheirTexts) {
    // Opening a missing file for reading does not throw; the error comes with the first
    // Deserialize. The writer differs: it throws from its constructor when the folder is not
    // there.
    CDeserializer<2> missing(Path("missing.velt"));
    SItem item;
    EXPECT_EQ(ErrorOf([&] { missing.Deserialize(item); }).rfind("Error in deserialization: ", 0), 0u);
    EXPECT_THROW(CSerializer<2>((folder / "no" / "such" / "x.velt").string()), std::ios::failure);

    std::ofstream(Path("text.velt")) << "not an archive at all";
    CDeserializer<2> text(Path("text.velt"));
    EXPECT_EQ(ErrorOf([&] { text.Deserialize(item); }).rfind("Error in deserialization: ", 0), 0u);

    // A damaged count must not ask for gigabytes: it is refused as a stream error.
    {
        CSerializer<2> out(Path("big.velt"));
        out.Serialize(std::vector<int>{1, 2, 3});
    }
    std::vector<unsigned char> bytes = Bytes("big.velt");
    // The header takes 35 bytes, so the count starts at index 35. With its top byte left at 0 the
    // count goes from 3 to 0x00FFFFFF, or 16777215 items, while the file still holds three.
    bytes[35] = bytes[36] = bytes[37] = 0xFF; // the list's count
    {
        std::ofstream out(Path("big.velt"), std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    CDeserializer<2> damaged(Path("big.velt"));
    std::vector<int> list;
    EXPECT_EQ(ErrorOf([&] { damaged.Deserialize(list); }).rfind("Error in deserialization: ", 0), 0u);

    // A long that the stored layout cannot hold is refused on writing.
    CSerializer<2> out(Path("long.velt"));
    EXPECT_EQ(ErrorOf([&] { out.Serialize(SItem{0, "", 0, {}, 1L << 40}); }).rfind("Error in serialization: ", 0), 0u);
}

TEST_F(SerializerFiles, AnUnfinishedWriteLeavesThePreviousFile) {
    const std::string path = Path("item.velt");
    {
        CSerializer<2> out(path);
        out.Serialize(Sample());
    }
    const std::vector<unsigned char> before = Bytes("item.velt");
    // 1L << 40 needs 41 bits, more than the four bytes a long gets in the file.
    const SItem unstorable{0, "", 0, {}, 1L << 40};

    // A value that failed, whether the writer is then dropped or closed.
    {
        CSerializer<2> out(path);
        EXPECT_THROW(out.Serialize(unstorable), std::runtime_error);
    }
    {
        CSerializer<2> out(path);
        EXPECT_THROW(out.Serialize(unstorable), std::runtime_error);
        EXPECT_EQ(ErrorOf([&] { out.Close(); }).rfind("Error in serialization: ", 0), 0u);
    }
    // The caller's own failure halfway through.
    EXPECT_THROW(
        {
            CSerializer<2> out(path);
            out.Serialize(1);
            throw std::logic_error("caller gave up");
        },
        std::logic_error);
    // The last writer had stored its 1 without error, yet the exception passing through its block
    // kept it from replacing the file.
    EXPECT_EQ(Bytes("item.velt"), before);
    EXPECT_EQ(Names(), std::set<std::string>{"item.velt"});

    // Until it is complete the new content stays beside the file; Close puts it in place.
    CSerializer<2> out(path);
    out.Serialize(2);
    EXPECT_EQ(Bytes("item.velt"), before);
    out.Close();
    EXPECT_NE(Bytes("item.velt"), before);
    EXPECT_EQ(Names(), std::set<std::string>{"item.velt"});
    EXPECT_NO_THROW(out.Close());
}

TEST_F(SerializerFiles, CloseReportsAFileThatCannotBePutInPlace) {
    // A folder holds the name, so the finished archive cannot replace it.
    fs::create_directories(folder / "taken" / "inside");
    // Creating and filling the writer succeed although the name is taken; only Close finds out,
    // and it must leave the folder untouched and no temporary file beside it.
    CSerializer<0> out(Path("taken"));
    out.Serialize(1, "value");
    EXPECT_EQ(ErrorOf([&] { out.Close(); }).rfind("Error in serialization: ", 0), 0u);
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
    EXPECT_EQ(Names(), std::set<std::string>{"taken"});
}
