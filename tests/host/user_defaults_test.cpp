/*
 * Tests the NSUserDefaults store kept in defaults.plist: lookups with registered defaults, the
 * round trip through an XML property list, writes made only on change, failed writes kept pending,
 * writes deferred with lqSynchronizeLater, damaged files moved aside, cleanup of left temporary
 * files, refusal of non-property-list values, and how the configuration directory is resolved. The
 * fixture points the configuration directory at a fresh TempDir. Each open() makes a new store on
 * the same file, so a second store sees only what an earlier synchronize wrote. TearDown resets
 * the shared store before clearing the directory override.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"
#include "host/foundation/NSUserDefaults.h"
#include "support/file_io.h"
#include "support/held_queues.h"
#include "support/log_capture.h"
#include "support/regression_inputs.h"
#include "support/temp_dir.h"

namespace {

class UserDefaults : public ::testing::Test {
protected:
    // The shared store resolves its file from this directory, so the shared-store test finds its
    // file under dir.
    void SetUp() override { lqSetConfigDirectory(dir.path()); }
    void TearDown() override {
        // Resetting writes the shared store's pending values. Doing it before the override is
        // cleared keeps that write inside the temporary directory.
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
    }

    std::string file() const { return dir.file("defaults.plist"); }
    // Every call makes a new store that reads the file from scratch.
    Ref<NSUserDefaults> open() { return Ref<NSUserDefaults>::adopt(NSUserDefaults::alloc_initWithFile(file())); }

    NSAutoreleasePool pool;
    TempDir dir;
};

TEST_F(UserDefaults, AbsentKeysAnswerZeroAndRegisteredDefaultsFillIn) {
    auto d = open();
    EXPECT_EQ(d->objectForKey("Sound Enable"), nullptr);
    EXPECT_FALSE(d->boolForKey("Sound Enable"));
    EXPECT_EQ(d->integerForKey("High Score"), 0);

    NSMutableDictionary* reg = NSMutableDictionary::dictionary();
    reg->setObject(NSNumber::numberWithBool(true), "Sound Enable");
    reg->setObject(NSNumber::numberWithInt(7), "High Score");
    d->registerDefaults(reg);
    EXPECT_TRUE(d->boolForKey("Sound Enable"));
    EXPECT_EQ(d->integerForKey("High Score"), 7);

    // Stored values win over registered ones; registered ones are never written.
    d->setInteger(3, "High Score");
    EXPECT_EQ(d->integerForKey("High Score"), 3);
    ASSERT_TRUE(d->synchronize());
    auto again = open();
    // A registered default answers lookups but is not saved, so the fresh store sees nothing for
    // "Sound Enable" while the stored score 3 comes back.
    EXPECT_EQ(again->objectForKey("Sound Enable"), nullptr);
    EXPECT_EQ(again->integerForKey("High Score"), 3);
}

TEST_F(UserDefaults, ValuesSurviveAWriteAndAFreshRead) {
    {
        auto d = open();
        d->setBool(false, "Sound Enable");
        d->setInteger(-12, "Roll Score");
        // The largest 32-bit signed value must come back unchanged.
        d->setInteger(2147483647, "Big");
        d->setDouble(0.25, "Volume");
        d->setObject(NSString::stringWithString("hello"), "Name");
        ASSERT_TRUE(d->synchronize());
    }
    // An XML file a person can read.
    EXPECT_NE(readFile(file()).find("<key>Roll Score</key>"), std::string::npos);

    auto d = open();
    auto* sound = dynamic_cast<NSNumber*>(d->objectForKey("Sound Enable"));
    ASSERT_NE(sound, nullptr);
    // false is read back as a Bool number, not as the integer 0.
    EXPECT_EQ(sound->kind(), NSNumber::Kind::Bool);
    EXPECT_FALSE(d->boolForKey("Sound Enable"));
    EXPECT_EQ(d->integerForKey("Roll Score"), -12);
    EXPECT_EQ(d->integerForKey("Big"), 2147483647);
    EXPECT_EQ(d->doubleForKey("Volume"), 0.25);
    EXPECT_EQ(d->stringForKey("Name")->str(), "hello");
    // Typed getters read strings as the platform does.
    d->setObject(NSString::stringWithString("YES"), "Flag");
    d->setObject(NSString::stringWithString("42"), "Count");
    // The string "YES" reads as true and "42" as the integer 42.
    EXPECT_TRUE(d->boolForKey("Flag"));
    EXPECT_EQ(d->integerForKey("Count"), 42);
    // Removing writes the removal.
    d->removeObjectForKey("Name");
    ASSERT_TRUE(d->synchronize());
    EXPECT_EQ(open()->objectForKey("Name"), nullptr);
}

// Removing is a change of its own, not only one that rides along with a set.
TEST_F(UserDefaults, ARemovalAloneIsWrittenAndLasts) {
    {
        // The second block changes the file only by removing a key, and the other key must be
        // kept.
        auto d = open();
        d->setInteger(4242, "High Roll Score");
        d->setInteger(3, "Play Count");
        ASSERT_TRUE(d->synchronize());
    }
    {
        auto d = open();
        d->removeObjectForKey("High Roll Score");
        ASSERT_TRUE(d->synchronize());
    }
    auto d = open();
    EXPECT_EQ(d->objectForKey("High Roll Score"), nullptr);
    EXPECT_EQ(d->integerForKey("Play Count"), 3);
}

TEST_F(UserDefaults, SynchronizeWritesOnlyChangesAndLeavesNoTemporaryFiles) {
    auto d = open();
    // No change since opening means no file is created at all.
    ASSERT_TRUE(d->synchronize());
    EXPECT_TRUE(dir.entries().empty()) << "nothing changed, nothing written";

    d->setInteger(1, "Play Count");
    ASSERT_TRUE(d->synchronize());
    d->setInteger(2, "Play Count");
    ASSERT_TRUE(d->synchronize());
    // Two writes leave only the plist, with no temporary file beside it.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"defaults.plist"});
    EXPECT_EQ(open()->integerForKey("Play Count"), 2);
}

TEST_F(UserDefaults, AFailedWriteKeepsTheChangesPendingForTheNextTry) {
    // A write now, and one off the calling thread.
    for (bool later : {false, true}) {
        SCOPED_TRACE(later ? "later" : "synchronize");
        // synchronize reports a failure as false. The later path always returns true once the
        // queue has finished, so the expected result equals later and the logged "cannot write"
        // shows the failure.
        auto write = [later](NSUserDefaults* d) {
            if (!later) return d->synchronize();
            d->lqSynchronizeLater();
            lqSettingsWaitUntilWritten();
            return true;
        };
        LogCapture log;
        // The configuration directory's place is taken by a file: nothing can be written under it.
        std::string blocked = dir.file("config");
        writeFile(blocked, "not a directory");
        Ref<NSUserDefaults> d =
            Ref<NSUserDefaults>::adopt(NSUserDefaults::alloc_initWithFile(blocked + "/defaults.plist"));
        d->setInteger(5, "High Roll Score");
        EXPECT_EQ(write(d), later);
        EXPECT_EQ(log.count("cannot write"), 1u);
        // The failed value is still in memory and readable.
        EXPECT_EQ(d->integerForKey("High Roll Score"), 5);

        // Nothing changed since: what failed is written.
        std::remove(blocked.c_str());
        // Nothing was set since the failure, yet the value is written, and the missing config
        // directory has to be created for it.
        EXPECT_TRUE(write(d));
        Ref<NSUserDefaults> back =
            Ref<NSUserDefaults>::adopt(NSUserDefaults::alloc_initWithFile(blocked + "/defaults.plist"));
        EXPECT_EQ(back->integerForKey("High Roll Score"), 5);
        // Removes what the successful write made, so the next pass can place its blocking file
        // again.
        std::filesystem::remove_all(blocked);
    }
}

// A write asked for later leaves the caller at once, and writes the values
// as they are when it runs: never older ones over what a synchronize wrote
// meanwhile, and also for a store its owner has let go of.
TEST_F(UserDefaults, ALaterWriteLeavesTheCallerAndWritesTheLatestValues) {
    // While held is alive, deferred writes wait, as the empty directory check shows. Three blocks
    // follow. Two requests end with value 2 written. A synchronize of 4 is not overwritten by the
    // older deferred 3. A store released before its deferred write runs still gets 5 written.
    auto d = open();
    {
        HeldQueues held;
        d->setInteger(1, "Roll Score");
        d->lqSynchronizeLater();
        EXPECT_TRUE(dir.entries().empty()) << "the caller wrote";
        d->setInteger(2, "Roll Score");
        d->lqSynchronizeLater();
        held.release();
        EXPECT_EQ(open()->integerForKey("Roll Score"), 2);
    }
    {
        HeldQueues held;
        d->setInteger(3, "Roll Score");
        d->lqSynchronizeLater();
        d->setInteger(4, "Roll Score");
        ASSERT_TRUE(d->synchronize());
        held.release();
        EXPECT_EQ(open()->integerForKey("Roll Score"), 4);
    }
    {
        HeldQueues held;
        d->setInteger(5, "Roll Score");
        d->lqSynchronizeLater();
        d = nullptr;
        held.release();
        EXPECT_EQ(open()->integerForKey("Roll Score"), 5);
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"defaults.plist"});
}

TEST_F(UserDefaults, ADamagedFileReadsAsDefaultsAndIsKeptAside) {
    struct Case {
        std::string name;
        std::string contents;
    };
    std::string arrayRoot;
    {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lqPropertyListToBytes(NSMutableArray::array(), NSPropertyListXMLFormat_v1_0, bytes));
        arrayRoot.assign(bytes.begin(), bytes.end());
    }
    // A truncated document, an empty file and a valid list whose root is an array each count as
    // damaged, alongside the kept regression inputs.
    std::vector<Case> cases = {
        {"truncated", "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<dict>\n<key>Play Count</key>\n<integ"},
        {"empty", ""},
        {"root is not a dictionary", arrayRoot},
    };
    // Keys with a NUL once aborted the process at every start, before the file could be kept aside.
    for (const auto& [name, bytes] : lqtest::regressionInputs("plist"))
        cases.push_back({"kept input " + name, std::string(bytes.begin(), bytes.end())});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ec;
        // Every entry is cleared, so each case's damaged file is kept as plain ".corrupt" rather
        // than ".corrupt.1".
        for (const std::string& n : dir.entries()) std::filesystem::remove(dir.file(n), ec);
        writeFile(file(), c.contents);
        LogCapture log;
        auto d = open();
        EXPECT_EQ(d->integerForKey("Play Count"), 0);
        EXPECT_EQ(d->objectForKey("Sound Enable"), nullptr);
        // Kept, byte for byte, under another name; the log says where.
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"defaults.plist.corrupt"});
        EXPECT_EQ(readFile(dir.file("defaults.plist.corrupt")), c.contents);
        ASSERT_EQ(log.count("defaults.plist.corrupt"), 1u);

        // The next write starts a fresh, valid file.
        d->setInteger(1, "Play Count");
        ASSERT_TRUE(d->synchronize());
        EXPECT_EQ(open()->integerForKey("Play Count"), 1);
    }
}

// A write killed half way leaves its temporary file; opening the store clears
// those of its own file and nothing else.
TEST_F(UserDefaults, OpeningRemovesTemporaryFilesLeftByKilledWrites) {
    {
        auto d = open();
        d->setInteger(4, "Play Count");
        ASSERT_TRUE(d->synchronize());
    }
    // These names are "defaults.plist.tmp-" plus six letters or digits, as mkstemp makes. Opening
    // removes them.
    for (const char* stale : {"defaults.plist.tmp-AbC123", "defaults.plist.tmp-zzzzzz"})
        writeFile(dir.file(stale), "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<di");
    const std::vector<std::string> kept = {
        "defaults.plist.tmp-12345",  // not mkstemp's six characters
        "defaults.plist.tmp-1234567", "defaults.plist.tmp-ab.def",
        "gamekit.plist.tmp-AbC123",  // another file's
        "defaults.plist.corrupt",     "notes.txt",
    };
    for (const std::string& name : kept) writeFile(dir.file(name), "keep");
    // A directory with a matching six-character name is also kept, since only files are removed.
    std::filesystem::create_directory(dir.file("defaults.plist.tmp-DIR123"));

    auto d = open();
    EXPECT_EQ(d->integerForKey("Play Count"), 4);
    std::vector<std::string> expected = kept;
    expected.push_back("defaults.plist");
    expected.push_back("defaults.plist.tmp-DIR123");
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> entries = dir.entries();
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, expected);
}

TEST_F(UserDefaults, ASecondDamagedFileDoesNotOverwriteTheFirstOneKept) {
    LogCapture log;
    writeFile(file(), "first");
    // The store is released at the end of the statement; opening alone moves the damaged file
    // aside.
    open();
    writeFile(file(), "second");
    open();
    EXPECT_EQ(readFile(dir.file("defaults.plist.corrupt")), "first");
    EXPECT_EQ(readFile(dir.file("defaults.plist.corrupt.1")), "second");
}

TEST_F(UserDefaults, NonPropertyListValuesAreRefusedAtOnce) {
    auto d = open();
    // An NSValue holding a point is not a property-list type: setObject throws, stores nothing,
    // and a later synchronize still succeeds.
    EXPECT_THROW(d->setObject(NSValue::valueWithCGPoint(CGPointMake(1, 1)), "Point"), NSException);
    EXPECT_EQ(d->objectForKey("Point"), nullptr);
    EXPECT_TRUE(d->synchronize());
}

TEST_F(UserDefaults, TheSharedStoreLivesInTheConfigurationDirectory) {
    NSUserDefaults::standardUserDefaults()->setInteger(9, "Recent Score");
    // Resetting writes what is pending; the next shared store reads it back.
    NSUserDefaults::resetStandardUserDefaults();
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"defaults.plist"});
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->integerForKey("Recent Score"), 9);
    EXPECT_EQ(NSUserDefaults::standardUserDefaults()->filePath(), file());
}

TEST(ConfigDirectory, FollowsTheOverrideThenXdgConfigHomeThenHome) {
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    std::string savedXdg = oldXdg ? oldXdg : "";
    const char* oldHome = std::getenv("HOME");
    // Saves HOME and XDG_CONFIG_HOME so they can be restored at the end; this test has no fixture
    // and changes the process environment.
    std::string savedHome = oldHome ? oldHome : "";

    ::setenv("HOME", "/home/someone", 1);
    ::setenv("XDG_CONFIG_HOME", "/xdg/config", 1);
    lqSetConfigDirectory("/override");
    EXPECT_EQ(lqConfigDirectory(), "/override");
    lqSetConfigDirectory("");
    // Without an override, an absolute XDG_CONFIG_HOME is used with "lanternquest" appended.
    EXPECT_EQ(lqConfigDirectory(), "/xdg/config/lanternquest");
    // Relative and empty values do not count.
    ::setenv("XDG_CONFIG_HOME", "relative", 1);
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config/lanternquest is used, the same as
    // when the variable is unset.
    EXPECT_EQ(lqConfigDirectory(), "/home/someone/.config/lanternquest");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(lqConfigDirectory(), "/home/someone/.config/lanternquest");

    if (oldXdg) ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    if (oldHome) ::setenv("HOME", savedHome.c_str(), 1);
    else ::unsetenv("HOME");
}

}  // namespace
