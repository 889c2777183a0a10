#include "app/QuorvelApp.h"
#include "app/SessionStore.h"

#include <gtest/gtest.h>

namespace {

TEST(StatusTest, SessionPathReplacesTheExtension) {
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec.ecg"), "/data/rec.ovra");
    EXPECT_EQ(Quorvel::SessionPathOf("/data/rec"), "/data/rec.ovra");
}

} // namespace

namespace {

TEST(OpenFilterTest, FormatOpenedLastComesFirstWhateverTheCase) {
    const std::list<std::string> names{"ISHNE", "Packed"};
    const std::list<std::string> extensions{"ecg", "vlt"};
    EXPECT_EQ(Quorvel::BuildOpenFilter(names, extensions, ""),
              "ISHNE Files (*.ecg)|*.ecg|Packed Files (*.vlt)|*.vlt|All Files (*.*)|*.*||");
    EXPECT_EQ(Quorvel::BuildOpenFilter(names, extensions, ".VLT"),
              "Packed Files (*.vlt)|*.vlt|ISHNE Files (*.ecg)|*.ecg|All Files (*.*)|*.*||");
    EXPECT_EQ(Quorvel::BuildOpenFilter({}, {}, ".ecg"), "All Files (*.*)|*.*||");
}

} // namespace
