/*
 * Checks the device profiles that decide what UIScreen and UIDevice report, the system version
 * setting, and the comparison of version strings. TearDown restores the "phone" profile and system
 * version "4.3", so every later test starts from the same device whichever profile a test chose.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"

namespace {

class DeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        lqSelectDeviceProfile("phone");
        lqSetSystemVersion("4.3");
    }
};

TEST_F(DeviceTest, ProfilesReportPortraitBoundsScaleAndIdiom) {
    struct Case {
        const char* name;
        float w, h, scale;
        UIUserInterfaceIdiom idiom;
    };
    // Bounds are portrait, in points. "phone-retina" differs from "phone" only in scale.
    const Case cases[] = {
        {"phone", 320, 480, 1, UIUserInterfaceIdiomPhone},
        {"phone-retina", 320, 480, 2, UIUserInterfaceIdiomPhone},
        {"phone-wide", 320, 568, 2, UIUserInterfaceIdiomPhone},
        {"tablet", 768, 1024, 1, UIUserInterfaceIdiomPad},
    };
    std::vector<std::string> names;
    for (const Case& c : cases) {
        names.push_back(c.name);
        ASSERT_TRUE(lqSelectDeviceProfile(c.name)) << c.name;
        EXPECT_EQ(UIScreen::mainScreen()->bounds(), CGRectMake(0, 0, c.w, c.h)) << c.name;
        EXPECT_EQ(UIScreen::mainScreen()->scale(), c.scale) << c.name;
        EXPECT_EQ(UIDevice::currentDevice()->userInterfaceIdiom(), c.idiom) << c.name;
        EXPECT_EQ(UI_USER_INTERFACE_IDIOM(), c.idiom) << c.name;
    }
    // The names are expected in the same order as the table above.
    EXPECT_EQ(lqDeviceProfileNames(), names);
}

TEST_F(DeviceTest, UnknownProfileIsRefusedAndChangesNothing) {
    ASSERT_TRUE(lqSelectDeviceProfile("tablet"));
    std::string error;
    EXPECT_FALSE(lqSelectDeviceProfile("watch", &error));
    EXPECT_NE(error.find("watch"), std::string::npos);
    EXPECT_NE(error.find("phone-wide"), std::string::npos);  // lists what is known
    EXPECT_STREQ(lqCurrentDeviceProfile().name, "tablet");
    // An empty name is refused as well.
    EXPECT_FALSE(lqSelectDeviceProfile(""));
}

TEST_F(DeviceTest, SystemVersionIsASetting) {
    // "4.3" is the value TearDown restores.
    EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "4.3");
    lqSetSystemVersion("3.0");
    EXPECT_EQ(UIDevice::currentDevice()->systemVersion(), "3.0");
}

TEST(VersionCompare, ComparesDigitRunsByValue) {
    struct Case {
        const char* a;
        const char* b;
        NSComparisonResult r;
    };
    // Digit runs compare as numbers: "3.10" > "3.9", and "3.01" equals "3.1". With an equal
    // prefix, the longer version ranks after. Letters compare by character, so 'b' > 'a'. The last
    // case has more digits than 64 bits hold.
    const Case cases[] = {
        {"3.1", "4.3", NSOrderedAscending},
        {"4.3", "3.1", NSOrderedDescending},
        {"10.0", "9.2", NSOrderedDescending},
        {"3.10", "3.9", NSOrderedDescending},
        {"3.1", "3.1", NSOrderedSame},
        {"3.1", "3.01", NSOrderedSame},
        {"3.1", "3.1.2", NSOrderedAscending},
        {"3.0", "3.1", NSOrderedAscending},
        {"", "1", NSOrderedAscending},
        {"4.3b", "4.3a", NSOrderedDescending},
        {"99999999999999999999999", "100000000000000000000000", NSOrderedAscending},  // no overflow
    };
    for (const Case& c : cases) EXPECT_EQ(lqCompareVersions(c.a, c.b), c.r) << c.a << " vs " << c.b;
}

}  // namespace
