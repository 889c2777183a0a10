// The strip editor's settings file: written and read back with every member, other RR label types kept, a missing
// or damaged file giving the defaults of the flags while the option objects keep what they hold, and the layout of
// the text archive (its members in order under one object).

#include "modules/stripeditor/StripEditorOptionsFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using namespace Velt;
using namespace Velt::StripEditor;
using namespace Velt::AnnotationSpecification;

namespace {

struct SPageMembers {
    bool centre = false;
    Graphics::CECGViewOptions view;
    bool overview = true;
    Graphics::CECGDrawOptions context;
    std::vector<std::pair<ANNOTATION_TYPE, bool>> info{{AT_RR_VALUE, true}, {AT_RRp_VALUE, false}};
    bool review = false;
    float seconds = -1, millivolts = -1;
    SStripEditorOptions Refs() { return {centre, view, overview, context, info, review, seconds, millivolts}; }
};

} // namespace

TEST(StripEditorOptionsFile, RoundTripOfEveryMember) {
    Velt::TestSupport::CTempFolder folder("stripeditor-options");
    const std::string path = StripEditorOptionsPath(folder.Path().string());
    EXPECT_EQ(std::filesystem::path(path).filename(), "StripEditor.txt");
    SPageMembers written;
    written.centre = true;
    written.view.RhythmViewOptions()->SecondsPerLead = 30;
    written.overview = false;
    written.context.ViewOptions.SecondsPerLead = 300;
    written.context.ViewOptions.MilliVoltsPerLead = 4;
    written.info = {{AT_RR_VALUE, false}, {AT_RRp_VALUE, true}, {AT_HR_MAX, true}};
    written.review = true;
    written.seconds = 2.5f;
    written.millivolts = 3.0f;
    ASSERT_TRUE(WriteStripEditorOptions(path, written.Refs()));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    EXPECT_EQ(text.str().rfind("22 serialization::archive ", 0), 0u) << text.str();

    SPageMembers read;
    ASSERT_TRUE(ReadStripEditorOptions(path, read.Refs()));
    EXPECT_TRUE(read.centre);
    EXPECT_EQ(read.view.RhythmViewOptions()->SecondsPerLead, 30);
    EXPECT_FALSE(read.overview);
    EXPECT_EQ(read.context.ViewOptions.SecondsPerLead, 300);
    EXPECT_EQ(read.context.ViewOptions.MilliVoltsPerLead, 4);
    EXPECT_EQ(read.info, written.info);
    EXPECT_TRUE(read.review);
    EXPECT_EQ(read.seconds, 2.5f);
    EXPECT_EQ(read.millivolts, 3.0f);
}

TEST(StripEditorOptionsFile, MissingOrDamagedFileGivesTheDefaults) {
    Velt::TestSupport::CTempFolder folder("stripeditor-options");
    const std::string path = StripEditorOptionsPath(folder.Path().string());
    SPageMembers members;
    members.centre = true;
    members.overview = false;
    members.review = true;
    members.seconds = 4;
    members.millivolts = 2;
    members.context.ViewOptions.SecondsPerLead = 600;
    EXPECT_FALSE(ReadStripEditorOptions(path, members.Refs()));
    EXPECT_FALSE(members.centre);
    EXPECT_TRUE(members.overview);
    EXPECT_FALSE(members.review);
    EXPECT_EQ(members.seconds, -1.0f);
    EXPECT_EQ(members.millivolts, -1.0f);
    // The option objects keep what they held.
    EXPECT_EQ(members.context.ViewOptions.SecondsPerLead, 600);

    ASSERT_TRUE(WriteStripEditorOptions(path, members.Refs()));
    std::stringstream text;
    text << std::ifstream(path).rdbuf();
    std::ofstream(path, std::ios::trunc) << text.str().substr(0, text.str().size() / 3);
    members.review = true;
    EXPECT_FALSE(ReadStripEditorOptions(path, members.Refs()));
    EXPECT_FALSE(members.review);
    // No configuration folder: nothing is read nor written.
    EXPECT_FALSE(WriteStripEditorOptions(StripEditorOptionsPath(""), members.Refs()));
}
