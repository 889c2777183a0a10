#include "model/editing/MeasurementTags.h"
#include "model/editing/ResetEditing.h"
#include "platform/os/UserPrompt.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace Velt;
using namespace Velt::Editing;
using namespace Velt::AnnotationSpecification;

TEST(ResetEditing, SessionPathReplacesTheLastExtension) {
    EXPECT_EQ(SessionFilePath("/data/rec01.ecg"), "/data/rec01.ovra");
    EXPECT_EQ(SessionFilePath("/data/rec01"), "/data/rec01.ovra");
    EXPECT_EQ(SessionFilePath("/data/rec.2019.ecg"), "/data/rec.2019.ovra");
    EXPECT_EQ(SessionFilePath("/data.v2/rec01"), "/data.v2/rec01.ovra");
}

TEST(ResetEditing, OnlyTwoExplicitYesAnswersDeleteTheSessionFile) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("velt-reset-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string recording = (folder / "rec01.ecg").string();
    const std::filesystem::path session = folder / "rec01.ovra";
    auto writeSession = [&] { std::ofstream(session) << "session"; };

    struct Case {
        const char* name;
        std::vector<int> answers;
        bool deleted;
        int questions;
    };
    const Case cases[] = {
        {"No first", {Platform::IDNO}, false, 1},
        {"Yes then No", {Platform::IDYES, Platform::IDNO}, false, 2},
        {"failed box", {0}, false, 1},
        {"cancelled second", {Platform::IDYES, Platform::IDCANCEL}, false, 2},
        {"Yes twice", {Platform::IDYES, Platform::IDYES}, true, 2},
    };
    for (const Case& c : cases) {
        writeSession();
        std::size_t next = 0;
        Platform::CScopedAnswerer answerer([&](const std::string&, const std::string&, unsigned type) {
            EXPECT_EQ(type & Platform::MB_TYPEMASK, unsigned(Platform::MB_YESNO));
            return next < c.answers.size() ? c.answers[next++] : Platform::IDYES;
        });
        EXPECT_EQ(ConfirmAndResetEditing(recording), c.deleted) << c.name;
        EXPECT_EQ(answerer.Calls(), c.questions) << c.name;
        EXPECT_EQ(std::filesystem::exists(session), !c.deleted) << c.name;
    }
    {
        Platform::CScopedAnswerer yes([](const std::string&, const std::string&, unsigned) { return Platform::IDYES; });
        EXPECT_FALSE(ConfirmAndResetEditing(recording)); // no session file any more
    }
    std::filesystem::create_directories(folder / "dir.ovra");
    EXPECT_FALSE(DeleteSessionFile((folder / "dir.ecg").string()));
    std::filesystem::remove_all(folder);
}

TEST(MeasurementTags, TablesHoldTheFixedVocabulary) {
    EXPECT_EQ(SubjectKeys().size(), 18u);
    EXPECT_EQ(ValueTags().size(), 25u);
    EXPECT_EQ(MacroTags().size(), 65u);
    for (const auto& [key, type] : ValueTags())
        EXPECT_EQ(MacroTags().at(key), type) << key;
    ANNOTATION_TYPE type = AT_CUSTOM;
    EXPECT_TRUE(FindValueTag("AT_QTcB", type));
    EXPECT_EQ(type, 49);
    EXPECT_TRUE(FindValueTag("R_AT_QTcB", type));
    EXPECT_EQ(type, 49);
    EXPECT_FALSE(FindValueTag("at_qtcb", type));
    EXPECT_FALSE(FindMacroTag("R_AT_RR", type));
    EXPECT_FALSE(FindMacroTag("R_AT_PAXIS", type));
    EXPECT_FALSE(FindValueTag("AT_RR", type));
    EXPECT_TRUE(FindMacroTag("AT_RR", type));
    EXPECT_EQ(type, 19);
    EXPECT_TRUE(IsSubjectKey("SUBJECTAGE"));
    EXPECT_FALSE(IsSubjectKey("SUBJECTAG"));
    EXPECT_FALSE(IsSubjectKey("SUBJECTAGE "));
}
