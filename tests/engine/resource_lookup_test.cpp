/*
 * Checks how resource paths are resolved: the double-resolution lookup that swaps in an "@2x"
 * sibling only at content scale 2 and only when that sibling exists on disk, the removal of that
 * marker from a file name, and the resolution of relative names against the resource directory. A
 * fixture fills a temporary directory with base files and some of their variants. Each test sets
 * the content scale and resource directory through scoped helpers before calling the lookup
 * functions.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/support/CCFileUtils.h"
#include "resource_fixture.h"

using namespace lqtest;

namespace {

class ResourceLookupTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Stops before writing anything if the temporary directory could not be made, since every
        // later path is built from it.
        ASSERT_FALSE(dir.path().empty());
        // solo.png has no variant, so at scale 2 the lookup must fall back to it; plain and
        // plain@2x have no extension at all.
        for (const char* name : {"hero.png", "hero@2x.png", "solo.png", "tiles.pvr.ccz", "tiles@2x.pvr.ccz",
                                 "images/bg.png", "images/bg@2x.png", "plain", "plain@2x"})
            dir.write(name, bytesOf("x"));
    }
    TempDir dir;
};

TEST_F(ResourceLookupTest, ScaleOneLeavesEveryPathAsItIs) {
    ContentScale scale(1);
    for (const std::string name : {"hero.png", "hero@2x.png", "tiles.pvr.ccz", "images/bg.png"}) {
        // At scale 1 even a name with a variant on disk, such as hero.png, resolves to itself.
        EXPECT_EQ(CCFileUtils::getDoubleResolutionImage(dir.file(name)), dir.file(name));
        EXPECT_EQ(ccRemoveHDSuffixFromFile(name), name);
    }
}

TEST_F(ResourceLookupTest, ScaleTwoTakesAnExistingVariant) {
    ContentScale scale(2);
    struct Case {
        const char* given;
        const char* expected;
    } cases[] = {
        {"hero.png", "hero@2x.png"},           {"solo.png", "solo.png"},  // no variant on disk
        {"hero@2x.png", "hero@2x.png"},                                   // already the variant
        {"tiles.pvr.ccz", "tiles@2x.pvr.ccz"},                            // both extensions follow the marker
        {"images/bg.png", "images/bg@2x.png"}, {"plain", "plain@2x"},     // no extension at all
        {"missing.png", "missing.png"},
    };
    // Each result is compared as a full path in the temporary directory, and the given name is
    // streamed so that a failure names its case.
    for (const Case& c : cases)
        EXPECT_EQ(CCFileUtils::getDoubleResolutionImage(dir.file(c.given)), dir.file(c.expected)) << c.given;
}

TEST_F(ResourceLookupTest, RelativePathsResolveInTheResourceDirectory) {
    // The scoped helper makes relative names resolve inside the temporary directory for the rest
    // of this test.
    ResourceDir resources(dir.path());
    {
        ContentScale scale(1);
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("hero.png"), dir.file("hero.png"));
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("images/bg.png"), dir.file("images/bg.png"));
        // Not among the resources: the path comes back as given.
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("nowhere/x.png"), "nowhere/x.png");
        // Absolute paths are not looked up.
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("/no/such/file.png"), "/no/such/file.png");
    }
    // From here on the same relative names resolve to their @2x siblings.
    ContentScale scale(2);
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("hero.png"), dir.file("hero@2x.png"));
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("images/bg.png"), dir.file("images/bg@2x.png"));
    // An absolute path that exists but has no variant comes back unchanged, even at scale 2.
    EXPECT_EQ(CCFileUtils::fullPathFromRelativePath(dir.file("solo.png")), dir.file("solo.png"));
}

// A missing resource used to leave nothing but a blank where it belonged.
TEST_F(ResourceLookupTest, AMissingFileIsLoggedOnceByName) {
    ResourceDir resources(dir.path());
    ContentScale scale(1);
    LogCapture log;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(CCFileUtils::fullPathFromRelativePath("lookup-gone.png"), "lookup-gone.png");
        // Successful lookups between the misses must log nothing and must not make the same miss
        // log again.
        CCFileUtils::fullPathFromRelativePath("hero.png");
    }
    // Three misses of one name give exactly one message.
    EXPECT_EQ(log.count(), 1u);
    EXPECT_TRUE(log.contains("lookup-gone.png"));
    // The message also names the directory that was searched.
    EXPECT_TRUE(log.contains(dir.path()));
    // A different name, here an absolute one, gets its own message.
    CCFileUtils::fullPathFromRelativePath("/no/such/lookup-gone-too.png");
    EXPECT_EQ(log.count(), 2u);
    EXPECT_TRUE(log.contains("/no/such/lookup-gone-too.png"));
}

TEST(ResourceSuffixTest, RemovesEveryMarkerFromTheLastComponentOnly) {
    ContentScale scale(2);
    EXPECT_EQ(ccRemoveHDSuffixFromFile("bg@2x.png"), "bg.png");
    EXPECT_EQ(ccRemoveHDSuffixFromFile("a@2xb@2x.png"), "ab.png");
    // Markers in directory components stay.
    EXPECT_EQ(ccRemoveHDSuffixFromFile("dir@2x/bg@2x.png"), "dir@2x/bg.png");
    EXPECT_EQ(ccRemoveHDSuffixFromFile("dir@2x/bg.png"), "dir@2x/bg.png");
    EXPECT_EQ(ccRemoveHDSuffixFromFile("tiles@2x.pvr.ccz"), "tiles.pvr.ccz");
}

}  // namespace
