// The settings files as their three stores use them: the user defaults, the
// game network's scores and the tournament record. Each row drives one store
// through its public face, so the file rules are checked where a player meets them.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSUserDefaults.h"
#include "host/foundation/lqSettingsFile.h"
#include "host/gamekit/lqGameKit.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentClient.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"
#include "support/file_io.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Says it supports only the id `kTournamentId`; any other tournament id is reported unsupported to
// the client set up in `SetUp`.
class PlaysTournaments : public LQTournamentDelegate {
public:
    bool supportsTournamentWithId(const std::string& id) override { return id == kTournamentId; }
};

// One store as the game uses it: opened on a folder, a value changed (which
// writes, or tries to), closed as a run ends, and the value read back.
struct StoreRow {
    // Goes into `SCOPED_TRACE` so a failure names the store it came from.
    const char* name;
    // The file's name inside the test folder; the tests also build the `.tmp-` and `.corrupt`
    // names they expect from it.
    const char* fileName;
    // Points the store at a folder and makes it load there at once, so any log line about the file
    // is written while the test is watching.
    std::function<void(const std::string& dir)> open;
    // Stores a value through the store's public calls, which makes the store write its file or try
    // to.
    std::function<void(int64_t value)> change;
    // Ends the run: the defaults are dropped, and the other two stores wait until their pending
    // writes are done, so the file can be checked straight after.
    std::function<void()> close;
    // Gives 0 when the store holds nothing, which is how the tests see that a file could not be
    // read.
    std::function<int64_t()> read;
};

class SettingsFile : public ::testing::Test {
protected:
    // Every row needs this state, and the record store's `change` most of all: it plays through
    // `client`, which must already be initialized.
    void SetUp() override {
        ASSERT_TRUE(lqSelectDeviceProfile("phone"));
        lqGameKitReset();
        lqTournamentReset();
        window = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(UIScreen::mainScreen()->bounds()));
        window->makeKeyAndVisible();
        client = LQTournamentClient::sharedClient();
        ASSERT_TRUE(client->initializeWithGameKey(kTournamentGameKey, LQTournamentSettings(), &delegate, nullptr));
    }
    void TearDown() override {
        // Injected read failures are switched off first, so the resets below and any later test
        // read files normally again.
        lqSettingsFileFailReadsWith(0);
        NSUserDefaults::resetStandardUserDefaults();
        lqSetConfigDirectory("");
        lqGameKitReset();
        lqTournamentReset();
        // The window is released before the shared application is destroyed.
        window = nullptr;
        UIApplication::lqDestroySharedApplication();
    }

    // Built anew on each call; the record row captures `this` to reach `client`, so the rows are
    // valid only while the fixture lives.
    std::vector<StoreRow> stores() {
        return {
            {"user defaults", "defaults.plist",
             [](const std::string& dir) {
                 lqSetConfigDirectory(dir);
                 // Called only for its effect: the shared defaults are created on the folder that
                 // was just set, and they load from it.
                 NSUserDefaults::standardUserDefaults();
             },
             [](int64_t v) {
                 NSUserDefaults::standardUserDefaults()->setInteger(v, "High Roll Score");
                 // Makes the defaults write at change time instead of leaving the value pending
                 // until close.
                 NSUserDefaults::standardUserDefaults()->synchronize();
             },
             [] { NSUserDefaults::resetStandardUserDefaults(); },
             [] {
                 return static_cast<int64_t>(NSUserDefaults::standardUserDefaults()->integerForKey("High Roll Score"));
             }},
            {"game network", "gamekit.plist",
             [](const std::string& dir) {
                 lqGameKitUseStoreFile(dir + "/gamekit.plist");
                 lqGameKitScores("board");
             },
             [](int64_t v) {
                 lqGameKitRecordScore("board", {"G:1", "Ann", v, 0});
             },
             [] { lqGameKitWaitUntilIdle(); },
             [] {
                 std::vector<lqGameKitScoreRecord> scores = lqGameKitScores("board");
                 // The first score on the board, or 0 when the board is empty.
                 return scores.empty() ? int64_t{0} : scores[0].value;
             }},
            {"tournament record", "tournaments.plist",
             [](const std::string& dir) {
                 lqTournamentUseStoreFile(dir + "/tournaments.plist");
                 lqTournamentRecords();
             },
             [this](int64_t v) {
                 client->openDashboard();
                 client->lqPlay(0);
                 // The value is passed as the tournament result, so the record written holds it;
                 // 4242 and 9999 both fit in `int`.
                 client->reportControlledTournamentOver(static_cast<int>(v));
             },
             [] { lqTournamentWaitUntilSaved(); },
             [] {
                 std::vector<lqTournamentRecord> records = lqTournamentRecords();
                 // The latest record, since each `change` adds one.
                 return records.empty() ? int64_t{0} : records.back().value;
             }},
        };
    }

    NSAutoreleasePool pool;
    VirtualClock clock;
    PlaysTournaments delegate;
    Ref<UIWindow> window;
    // Not owned here; it is set from `sharedClient()` in `SetUp`.
    LQTournamentClient* client = nullptr;
};

// A best time of 4242 in a file this run cannot read must still be there
// after the run changed it and ended: the file is the player's.
TEST_F(SettingsFile, AFileThatCannotBeReadIsNeverWrittenOver) {
    // One way to make the file unreadable, together with the step that makes it readable again.
    struct Form {
        const char* name;
        std::function<void(const std::string& path)> make;  // on a file holding 4242
        std::function<void(const std::string& path)> undo;
    };
    // The first two forms inject an errno into reads and ignore the path; the last two change the
    // file system itself.
    const std::vector<Form> forms = {
        {"permission denied", [](const std::string&) { lqSettingsFileFailReadsWith(EACCES); },
         [](const std::string&) { lqSettingsFileFailReadsWith(0); }},
        {"I/O error", [](const std::string&) { lqSettingsFileFailReadsWith(EIO); },
         [](const std::string&) { lqSettingsFileFailReadsWith(0); }},
        // Forms no user can read, root included: the file moved into a folder
        // or behind a FIFO that sits where the file should be.
        {"a folder in its place",
         [](const std::string& path) {
             // After these three steps the path names a folder, and the player's file lies inside
             // it as `inside`; `undo` reverses each step.
             fs::rename(path, path + ".real");
             fs::create_directory(path);
             fs::rename(path + ".real", path + "/inside");
         },
         [](const std::string& path) {
             fs::rename(path + "/inside", path + ".real");
             fs::remove(path);
             fs::rename(path + ".real", path);
         }},
        {"a FIFO in its place",
         [](const std::string& path) {
             fs::rename(path, path + ".real");
             // `ASSERT_EQ` works inside this lambda because the lambda returns void.
             ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
         },
         [](const std::string& path) {
             fs::remove(path);
             fs::rename(path + ".real", path);
         }},
    };
    // Every store is tried against every form, 3 × 4 = 12 cases, each in a fresh folder.
    for (const StoreRow& store : stores()) {
        for (const Form& form : forms) {
            SCOPED_TRACE(std::string(store.name) + ", " + form.name);
            TempDir dir;
            std::string path = dir.file(store.fileName);
            // The store first writes 4242 the normal way, and the file is checked to hold it
            // before anything is broken.
            store.open(dir.path());
            store.change(4242);
            store.close();
            std::string before = readFile(path);
            ASSERT_NE(before.find("4242"), std::string::npos);

            form.make(path);
            // `symlink_status` records what sits at the path without following it; this type and
            // the folder listing are compared after the run.
            fs::file_type type = fs::symlink_status(path).type();
            std::vector<std::string> entries = dir.entries();
            {
                LogCapture log;
                store.open(dir.path());
                // Whatever form the failure takes, `read` must give 0, because nothing was loaded.
                EXPECT_EQ(store.read(), 0) << "nothing could be read";
                // Exactly one warning for the whole run, even though the run also tries to save.
                EXPECT_EQ(log.count("will not be written over"), 1u);
                store.change(9999);
                store.close();
                // The store declines to write, so there must be no write-failure line.
                EXPECT_EQ(log.count("cannot write"), 0u) << "a refused save is not a failed write";
            }
            EXPECT_EQ(dir.entries(), entries) << "nothing kept aside, no temporary file left";
            EXPECT_EQ(fs::symlink_status(path).type(), type) << "replaced";
            form.undo(path);
            // Byte for byte the content saved before the file was made unreadable.
            EXPECT_EQ(readFile(path), before);

            // Once it can be read again, the player's value is back.
            store.open(dir.path());
            EXPECT_EQ(store.read(), 4242);
            store.close();
        }
    }
}

TEST_F(SettingsFile, SynchronizeReportsTheRefusalAndKeepsTheValuesPending) {
    TempDir dir;
    lqSetConfigDirectory(dir.path());
    NSUserDefaults::standardUserDefaults()->setInteger(4242, "High Roll Score");
    // Drops the shared instance, so the next `standardUserDefaults()` call loads the file again,
    // and that load now fails.
    NSUserDefaults::resetStandardUserDefaults();

    lqSettingsFileFailReadsWith(EACCES);
    NSUserDefaults* d = NSUserDefaults::standardUserDefaults();
    d->setInteger(7, "High Roll Score");
    // The save is refused and `synchronize` returns false, yet the value set in memory stays
    // readable.
    EXPECT_FALSE(d->synchronize());
    EXPECT_EQ(d->integerForKey("High Roll Score"), 7);
}

// Writes killed half way leave "<name>.tmp-XXXXXX"; each store clears its
// own when it loads, and nothing that merely looks like one.
TEST_F(SettingsFile, EachStoreRemovesItsOwnStaleTemporaryFilesOnLoad) {
    for (const StoreRow& store : stores()) {
        SCOPED_TRACE(store.name);
        TempDir dir;
        std::string name = store.fileName;
        // Six letters or digits after `.tmp-`, holding a cut-off plist like a write that was
        // stopped half way.
        const std::vector<std::string> stale = {name + ".tmp-AbC123", name + ".tmp-XyZ789"};
        for (const std::string& s : stale)
            writeFile(dir.file(s), "<?xml version=\"1.0\"?>\n<plist version=\"1.0\">\n<di");
        // Names that come close to the pattern without matching it: the wrong length, a dot or
        // dash in the suffix, no dash, another file's prefix, or a different suffix altogether.
        const std::vector<std::string> kept = {
            name + ".tmp-12345",  // not mkstemp's six characters
            name + ".tmp-1234567",      name + ".tmp-ab.def", name + ".tmp-ab-def", name + ".tmpXAbC123",
            "x" + name + ".tmp-AbC123",  // another file's
            name + ".corrupt",          "notes.txt",
        };
        for (const std::string& k : kept) writeFile(dir.file(k), "keep");
        // A folder and a symlink with matching names must both stay, and the symlink's target must
        // stay unchanged.
        fs::create_directory(dir.file(name + ".tmp-DIR123"));
        fs::create_symlink(dir.file("notes.txt"), dir.file(name + ".tmp-LNK123"));

        store.open(dir.path());
        store.close();
        // The expected listing is sorted before the comparison, so the order in which it was built
        // does not matter.
        std::vector<std::string> expected = kept;
        expected.push_back(name + ".tmp-DIR123");
        expected.push_back(name + ".tmp-LNK123");
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(dir.entries(), expected);
        EXPECT_EQ(readFile(dir.file("notes.txt")), "keep");
    }
}

// Damaged: kept aside whole with one line, and the store writes a fresh file.
TEST_F(SettingsFile, EachStoreKeepsADamagedFileAsideAndStartsAfresh) {
    for (const StoreRow& store : stores()) {
        SCOPED_TRACE(store.name);
        TempDir dir;
        std::string name = store.fileName;
        writeFile(dir.file(name), "<plist><dict><key>");
        // An earlier `.corrupt` already exists, so the damaged file has to go to `.corrupt.1` and
        // the earlier one is left untouched.
        writeFile(dir.file(name + ".corrupt"), "an earlier one");
        {
            LogCapture log;
            store.open(dir.path());
            EXPECT_EQ(store.read(), 0);
            EXPECT_EQ(log.count("is damaged"), 1u);
            // The single log line names the new place the damaged file was moved to.
            EXPECT_EQ(log.count(name + ".corrupt.1"), 1u);
        }
        EXPECT_EQ(readFile(dir.file(name + ".corrupt")), "an earlier one");
        EXPECT_EQ(readFile(dir.file(name + ".corrupt.1")), "<plist><dict><key>");
        // The store writes a fresh file, and it reads back in a new run.
        store.change(17);
        store.close();
        store.open(dir.path());
        EXPECT_EQ(store.read(), 17);
        store.close();
    }
}

// Runs with no fixture, so it makes its own pool; the `sub` folder does not exist yet, so the save
// has to create it.
TEST(SettingsFileStore, AMissingFileReadsAsNothingAndIsWrittenWithoutALine) {
    NSAutoreleasePool pool;
    TempDir dir;
    LogCapture log;
    lqSettingsFile file(dir.file("sub/one.plist"), "Test", "starting empty");
    // A missing file loads as null and is not treated as write-protected.
    EXPECT_EQ(file.load(), nullptr);
    EXPECT_FALSE(file.isWriteProtected());
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(NSNumber::numberWithInt(3), "n");
    EXPECT_TRUE(file.save(root));
    // Neither the missing file nor the first save writes a log line.
    EXPECT_TRUE(log.all().empty());
    // A separate instance on the same path reads back what the first one saved.
    auto* back = lqSettingsFile(dir.file("sub/one.plist"), "Test", "starting empty").load();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->objectForKeyOfClass<NSNumber>("n")->intValue(), 3);
}

}  // namespace
