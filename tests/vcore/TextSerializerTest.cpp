/*
 * Covers the text kind of archive, CSerializer<1> with CDeserializer<1>, by writing small files
 * and looking at them as raw text or through the reader. Each test works in its own folder, made
 * before it and deleted after it. The writer finishes its file in Close or in its destructor, so a
 * test closes the writer or lets its block end before it looks at the file.
 */
#include "vcore/Serializer.h"

#include <gtest/gtest.h>

#include <boost/serialization/string.hpp>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using Velt::Core::CDeserializer;
using Velt::Core::CSerializer;

namespace {

class ArchiveSerializerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name in the path keeps the files of different tests apart.
        m_Dir = fs::temp_directory_path() /
                ("velt-serializer-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_Dir);
    }
    void TearDown() override { fs::remove_all(m_Dir); }

    std::string PathOf(const std::string& name) const { return (m_Dir / name).string(); }
    static std::string ReadAll(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    fs::path m_Dir;
};

TEST_F(ArchiveSerializerTest, WritesOneHeaderAndReadsValuesBackInOrder) {
    const std::string path = PathOf("two.txt");
    {
        CSerializer<1> writer(path);
        int count = 42;
        std::string label = "lead II";
        writer.Serialize(count, "count");
        writer.Serialize(label);
    }
    const std::string text = ReadAll(path);
    EXPECT_EQ(text.find("serialization::archive"), text.rfind("serialization::archive"));
    // A string is stored as its length and then its characters, 7 for "lead II", which is how a
    // value with a space in it can be read back whole.
    EXPECT_NE(text.find("42 7 lead II"), std::string::npos) << text;

    CDeserializer<1> reader(path);
    int count = 0;
    std::string label;
    reader.Deserialize(count, "count");
    reader.Deserialize(label, "label");
    EXPECT_EQ(count, 42);
    EXPECT_EQ(label, "lead II");
}

TEST_F(ArchiveSerializerTest, ElementNamesAreNotStored) {
    int value = 7;
    {
        CSerializer<1> writer(PathOf("named.txt"));
        writer.Serialize(value, "Something");
    }
    {
        CSerializer<1> writer(PathOf("unnamed.txt"));
        writer.Serialize(value);
    }
    EXPECT_EQ(ReadAll(PathOf("named.txt")), ReadAll(PathOf("unnamed.txt")));
}

TEST_F(ArchiveSerializerTest, ReportsMissingEmptyAndDamagedFilesAsDeserializationErrors) {
    std::ofstream(PathOf("empty.txt")).close();
    std::ofstream(PathOf("damaged.txt")) << "22 serialization::archive 18 abc";
    std::ofstream(PathOf("foreign.txt")) << "this is not an archive at all";
    for (const char* name : {"missing.txt", "empty.txt", "damaged.txt", "foreign.txt"}) {
        CDeserializer<1> reader(PathOf(name)); // opening never throws
        int value = 5;
        try {
            reader.Deserialize(value);
            // The second read catches a file whose bad content does not show in the first. If both
            // succeed, FAIL returns from the test and by default throws nothing the handler below
            // could take for the expected error.
            reader.Deserialize(value);
            FAIL() << name << " was read";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("Error in deserialization: ", 0), 0u) << name << ": " << e.what();
        }
    }
}

TEST_F(ArchiveSerializerTest, WriterOnAnUncreatableFileThrowsFromItsConstructor) {
    EXPECT_THROW(CSerializer<1>(PathOf("no/such/folder/file.txt")), std::ios_base::failure);
}

TEST_F(ArchiveSerializerTest, CloseReportsACompleteFile) {
    const std::string path = PathOf("closed.txt");
    CSerializer<1> writer(path);
    double value = 0.1;
    writer.Serialize(value);
    EXPECT_NO_THROW(writer.Close());
    CDeserializer<1> reader(path);
    double read = 0;
    reader.Deserialize(read);
    // 0.1 has no exact binary form, so this equality holds only if the file carries enough digits
    // to give back the same double.
    EXPECT_EQ(read, 0.1);
}

TEST_F(ArchiveSerializerTest, NumbersIgnoreTheGlobalLocale) {
    struct CommaDecimal : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        std::string do_grouping() const override { return "\3"; }
        char do_thousands_sep() const override { return '.'; }
    };
    // Set before the writer exists, because a stream takes the global locale when it is
    // constructed. The locale owns the facet made with new and deletes it.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaDecimal));
    const std::string path = PathOf("locale.txt");
    {
        CSerializer<1> writer(path);
        // Under CommaDecimal a plain stream prints this as 12.345,5, so a comma in the file would
        // show that the global locale got in.
        float value = 12345.5f;
        writer.Serialize(value);
    }
    std::locale::global(previous);
    EXPECT_EQ(ReadAll(path).find(','), std::string::npos) << ReadAll(path);
}

} // namespace
