// One settings file of the application: where it lives, how it is read and
// how it is written. The user defaults, the game network's store and the
// tournament record each sit on one of these, so all three follow the same
// rules.
//
// Reading (load):
// - temporary files that writes killed half way left beside the file
//   ("<name>.tmp-" and mkstemp's six letters or digits, regular files only,
//   in the file's own directory) are removed first;
// - a missing file reads as nothing stored;
// - a file that cannot be parsed, or whose root is not a dictionary, is
//   damaged: it is renamed aside (".corrupt", numbered when that name is
//   taken), one log line says where, and the store starts empty;
// - a file that exists but cannot be read (permissions, an I/O error, not a
//   regular file) is the player's and the cause may pass: one log line, the
//   store starts empty, and this object never writes over it. So is a damaged
//   file that could not be renamed aside.
//
// Writing (save) is atomic: an XML property list goes to a temporary file
// beside the target, is flushed, renamed over it, and the directory flushed.
//
// Safe to use from any thread; saves may come from another thread than the load.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class NSDictionary;
class NSObject;

// The directory for the application's own files: the override when one is set,
// else $XDG_CONFIG_HOME/lanternquest when that variable holds an absolute path,
// else $HOME/.config/lanternquest. Not made until something is written.
std::string lqConfigDirectory();
// Tests point this at a temporary directory; empty goes back to the default.
// Takes effect for stores made afterwards.
void lqSetConfigDirectory(const std::string& dir);

class lqSettingsFile {
public:
    // `owner` starts every log line ("User defaults"); `emptyStart` says what
    // the store does without the file ("using defaults").
    lqSettingsFile(std::string path, std::string owner, std::string emptyStart);
    lqSettingsFile(const lqSettingsFile&) = delete;
    lqSettingsFile& operator=(const lqSettingsFile&) = delete;

    // The file of that name in lqConfigDirectory().
    static std::string inConfigDirectory(const std::string& name);

    const std::string& path() const { return path_; }

    // The root dictionary (autoreleased: call inside a pool), or null when
    // there is nothing to read (see above).
    NSDictionary* load();
    // Whether load met a file it must not replace.
    bool isWriteProtected() const { return protected_.load(); }

    // Writes the tree atomically as an XML property list. False when it could
    // not be written (one log line) or when the file is write protected (no
    // line: load said so); the file on the disk is untouched then.
    bool save(const NSObject* root);
    // The same for a property list already encoded as XML.
    bool save(const std::vector<uint8_t>& xml);

private:
    std::string path_;
    std::string owner_;
    std::string emptyStart_;
    std::atomic<bool> protected_{false};
};

// Where one of the host's stores keeps its file: its name in
// lqConfigDirectory(), unless a test points it at a file of its own or keeps
// the store in memory. The first load after each change of place opens and
// reads the file. Not locked: the store's own lock guards it.
class lqSettingsFileSlot {
public:
    // `name` is the file's name in the folder; `owner` and `emptyStart` are
    // the file's (see lqSettingsFile).
    lqSettingsFileSlot(std::string name, std::string owner, std::string emptyStart);

    // Whether the place changed since the last load.
    bool needsLoad() const { return !loaded_; }
    // Opens and reads the file (nothing for a memory store): its root
    // dictionary (autoreleased: call inside a pool), or null.
    NSDictionary* load();
    // The file writes go to: null for a memory store, or before the load.
    // Shared, so writes queued elsewhere keep it alive.
    const std::shared_ptr<lqSettingsFile>& file() const { return file_; }

    void useDefaultFile();
    void useFile(const std::string& path);
    void useMemory();

private:
    std::string name_, owner_, emptyStart_;
    std::optional<std::string> path_;  // empty optional: the default file
    bool memoryOnly_ = false;
    bool loaded_ = false;
    std::shared_ptr<lqSettingsFile> file_;
};

// The host's stores write on one queue of their own, so the main thread never
// waits for the disk. Writes run one at a time in the order they were asked,
// whatever the store: one asked after another lands after it.
void lqSettingsWriteLater(std::function<void()> write);
// Waits until every write asked so far has run (not from a write itself):
// the program's end waits here, so nothing queued is lost to a quit.
void lqSettingsWaitUntilWritten();

// Tests: while non-zero, reading a settings file that exists fails with this
// errno, as a permission or disk error would. 0 turns it off.
void lqSettingsFileFailReadsWith(int error);
