#include "platform/os/UserPrompt.h"

#include <gtest/gtest.h>

using namespace Velt::Platform;

TEST(UserPromptTest, DefaultButtonFollowsTypeAndDefaultFlag) {
    struct Case {
        unsigned type;
        int expected;
    } cases[] = {
        {MB_OK, IDOK},
        {MB_YESNO, IDYES},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_OKCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2, IDCANCEL},
        {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DefaultButton(c.type), c.expected) << std::hex << c.type;
}

TEST(UserPromptTest, AnswererAnswersAndRestoresThePreviousPrompter) {
    IUserPrompter* before = &UserPrompter();
    {
        CScopedAnswerer answerer([](const std::string&, const std::string&, unsigned) { return IDNO; });
        EXPECT_EQ(MessageBox("Save changes?", "Quorvel", MB_YESNO), IDNO);
        EXPECT_EQ(answerer.Calls(), 1);
        EXPECT_EQ(answerer.LastText(), "Save changes?");
    }
    EXPECT_EQ(&UserPrompter(), before);
}

TEST(UserPromptTest, WaitCursorRestoresOnce) {
    struct CountingPrompter : IUserPrompter {
        int depth = 0;
        int MessageBox(const std::string&, const std::string&, unsigned) override { return IDOK; }
        void BeginWaitCursor() override { ++depth; }
        void EndWaitCursor() override { --depth; }
    } counting;
    IUserPrompter* previous = SetUserPrompter(&counting);
    {
        CWaitCursorScope scope;
        EXPECT_EQ(counting.depth, 1);
        EXPECT_TRUE(scope.Restore());
        EXPECT_FALSE(scope.Restore());
        EXPECT_EQ(counting.depth, 0);
    }
    EXPECT_EQ(counting.depth, 0);
    SetUserPrompter(previous);
}
