#include "vcore/PropertyMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

using Velt::Core::CPropertyMap;

namespace {
// Counts live copies so that the map's destruction and replacement of values can be seen.
struct Tracked {
    static inline int live = 0;
    int value = 0;
    explicit Tracked(int v) : value(v) { ++live; }
    Tracked(const Tracked& o) : value(o.value) { ++live; }
    Tracked& operator=(const Tracked&) = default;
    ~Tracked() { --live; }
};

std::string ErrorOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<no error>";
}
} // namespace

TEST(PropertyMapTest, StoresReplacesAndFindsByExactName) {
    CPropertyMap map;
    map.SetProperty("Folder", std::string("/etc/velt/"));
    map.SetProperty("Flag", true);
    map.SetProperty("Flag", 7); // replaced, with another type

    EXPECT_TRUE(map.HasProperty("Flag"));
    EXPECT_FALSE(map.HasProperty("flag")); // names compare case-sensitively
    ASSERT_NE(map.GetProperty<int>("Flag"), nullptr);
    EXPECT_EQ(*map.GetProperty<int>("Flag"), 7);
    EXPECT_EQ(map.GetProperty<bool>("Flag"), nullptr); // another type gives null, not an error
    EXPECT_EQ(*map.GetProperty<std::string>("Folder"), "/etc/velt/");
}

TEST(PropertyMapTest, ReportsMissingNamesAndWrongTypesWithTheirTexts) {
    CPropertyMap map;
    map.SetProperty("Scale", 3.5);
    EXPECT_EQ(ErrorOf([&] { map.GetProperty<int>("Missing"); }), "Property Missing is not available");

    int out = 42;
    const std::string text = ErrorOf([&] { map.CopyProperty("Scale", out); });
    EXPECT_EQ(text.rfind("Cannot cast property Scale to requested type: ", 0), 0u) << text;
    EXPECT_GT(text.size(), std::string("Cannot cast property Scale to requested type: ").size());
    EXPECT_EQ(out, 42); // a failed copy leaves the output as it was

    double d = 0;
    map.CopyProperty("Scale", d);
    EXPECT_EQ(d, 3.5);
}

TEST(PropertyMapTest, CopiesEntriesAndDestroysValuesButNeverPointees) {
    auto pointee = std::make_unique<Tracked>(9);
    ASSERT_EQ(Tracked::live, 1);
    {
        CPropertyMap map;
        map.SetProperty("Value", Tracked(1));
        map.SetProperty("Pointer", pointee.get());
        EXPECT_EQ(Tracked::live, 2);

        CPropertyMap copy(map);
        EXPECT_EQ(Tracked::live, 3); // the copy holds its own value
        copy.GetProperty<Tracked>("Value")->value = 5;
        EXPECT_EQ(map.GetProperty<Tracked>("Value")->value, 1);
        EXPECT_EQ(*copy.GetProperty<Tracked*>("Pointer"), pointee.get());

        map.SetProperty("Value", 0); // replacing destroys the earlier value
        EXPECT_EQ(Tracked::live, 2);
        EXPECT_TRUE(copy.RemoveProperty("Value"));
        EXPECT_FALSE(copy.RemoveProperty("Value"));
        EXPECT_EQ(Tracked::live, 1);
    }
    EXPECT_EQ(Tracked::live, 1); // the object a stored pointer names survives the map
}
