/*
 * Backing for the game network: one worker thread runs every queued request in order, and a switch
 * decides whether GK classes report as installed. A one-shot injected error fails the next
 * request, and a store of scores and achievements is kept through a settings file slot. Each store
 * accessor takes the store mutex and loads from the slot first, and every change rewrites the
 * whole store. lqGameKitWaitUntilIdle and lqGameKitReset let callers drain the queue and return to
 * an empty, signed-out state.
 */
#include "host/gamekit/lqGameKit.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSString.h"
#include "host/foundation/lqSettingsFile.h"
#include "host/gamekit/GKPlayer.h"

namespace {

// ---- The request thread ----

struct Worker {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<std::function<void()>> queue;
    // Incremented when a task is queued and decremented only after it returns, so zero means
    // nothing is queued or running; idle waits on this.
    int busy = 0;  // queued plus running
    // The thread is launched by the first lqGameKitPerform.
    bool started = false;
};

// Never freed: the thread it feeds lives for the process.
Worker* worker() {
    static Worker* w = new Worker();
    return w;
}

void workerLoop(Worker* w) {
    for (;;) {
        std::function<void()> work;
        {
            std::unique_lock<std::mutex> lock(w->mutex);
            // The predicate guards against spurious wakeups.
            w->wake.wait(lock, [&] { return !w->queue.empty(); });
            // The task is taken out under the lock and run after the lock is released, so a task
            // may queue further requests without blocking on this mutex.
            work = std::move(w->queue.front());
            w->queue.pop_front();
        }
        {
            // Each task gets its own pool, so objects it autoreleases for a completion handler
            // last until the handler has returned.
            NSAutoreleasePool pool;
            work();
        }
        std::lock_guard<std::mutex> lock(w->mutex);
        // Tasks run one at a time in queue order, so a report queued before a load is recorded
        // before the load reads.
        if (--w->busy == 0) w->idle.notify_all();
    }
}

// ---- Switches ----

std::mutex gStateMutex;
// While false, lqGameKitClassExists answers no for every name.
bool gInstalled = true;
// Held until the next request takes it, so one injection fails one request.
Ref<NSError> gInjected;

// ---- The store ----

struct Store {
    std::mutex mutex;
    lqSettingsFileSlot slot{"gamekit.plist", "Game network", "starting with no scores"};
    // category -> records, unsorted
    std::vector<std::pair<std::string, std::vector<lqGameKitScoreRecord>>> scores;
    std::vector<lqGameKitAchievementRecord> achievements;
};

Store* store() {
    static Store* s = new Store();
    return s;
}

std::string stringAt(NSDictionary* d, const char* key) {
    auto* s = d ? d->objectForKeyOfClass<NSString>(key) : nullptr;
    // A null dictionary, missing key or wrong type gives an empty string; numberAt gives 0 in the
    // same cases.
    return s ? s->str() : std::string();
}

double numberAt(NSDictionary* d, const char* key) {
    auto* n = d ? d->objectForKeyOfClass<NSNumber>(key) : nullptr;
    return n ? n->doubleValue() : 0;
}

// Call with the store's lock held.
void load(Store* s) {
    if (!s->slot.needsLoad()) return;
    NSAutoreleasePool pool;
    NSDictionary* root = s->slot.load();
    // With no root dictionary the store keeps what it already holds.
    if (!root) return;
    if (auto* scores = root->objectForKeyOfClass<NSDictionary>("scores")) {
        for (const auto& [category, value] : *scores) {
            auto* list = dynamic_cast<NSArray*>(value.get());
            // Entries of the wrong type are skipped one by one rather than rejecting the file.
            if (!list) continue;
            std::vector<lqGameKitScoreRecord> records;
            for (NSObject* o : *list) {
                auto* e = dynamic_cast<NSDictionary*>(o);
                if (!e) continue;
                auto* v = e->objectForKeyOfClass<NSNumber>("value");
                // A score without a numeric value is dropped, but a missing player, alias or date
                // becomes empty or 0.
                if (!v) continue;
                records.push_back(
                    {stringAt(e, "player"), stringAt(e, "alias"), v->longLongValue(), numberAt(e, "date")});
            }
            // Parsed records are appended to what the vectors hold; the functions that switch
            // slots clear the vectors alongside.
            s->scores.emplace_back(category, std::move(records));
        }
    }
    if (auto* achievements = root->objectForKeyOfClass<NSArray>("achievements")) {
        for (NSObject* o : *achievements) {
            auto* e = dynamic_cast<NSDictionary*>(o);
            // A non-dictionary entry gives a null e, which stringAt turns into an empty
            // identifier, so the entry is skipped.
            std::string id = stringAt(e, "identifier");
            if (id.empty()) continue;
            s->achievements.push_back({id, numberAt(e, "percent"), numberAt(e, "date")});
        }
    }
}

// Call with the store's lock held.
void save(Store* s) {
    // With no file behind the slot, changes stay in memory only.
    if (!s->slot.file()) return;
    NSAutoreleasePool pool;
    // The whole store is rewritten on every change, including categories that did not change.
    NSMutableDictionary* scores = NSMutableDictionary::dictionary();
    for (const auto& [category, records] : s->scores) {
        NSMutableArray* list = NSMutableArray::array();
        for (const lqGameKitScoreRecord& r : records) {
            NSMutableDictionary* e = NSMutableDictionary::dictionary();
            e->setObject(NSString::stringWithString(r.playerID), "player");
            e->setObject(NSString::stringWithString(r.alias), "alias");
            e->setObject(NSNumber::numberWithLongLong(r.value), "value");
            e->setObject(NSNumber::numberWithDouble(r.date), "date");
            list->addObject(e);
        }
        scores->setObject(list, category);
    }
    NSMutableArray* achievements = NSMutableArray::array();
    for (const lqGameKitAchievementRecord& a : s->achievements) {
        NSMutableDictionary* e = NSMutableDictionary::dictionary();
        e->setObject(NSString::stringWithString(a.identifier), "identifier");
        e->setObject(NSNumber::numberWithDouble(a.percentComplete), "percent");
        e->setObject(NSNumber::numberWithDouble(a.date), "date");
        achievements->addObject(e);
    }
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(scores, "scores");
    root->setObject(achievements, "achievements");
    // Every change loads first, which made the file.
    s->slot.file()->save(root);
}

}  // namespace

bool lqGameKitClassExists(const std::string& className) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    // A prefix test at position 0: GKScore is true, while a name with GK only in the middle is
    // false.
    return gInstalled && className.rfind("GK", 0) == 0;
}

void lqGameKitSetInstalled(bool installed) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    gInstalled = installed;
}

void lqGameKitUseStoreFile(const std::string& path) {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    // Clearing keeps the old file's records from mixing with the new file's when it is loaded.
    s->slot.useFile(path);
    s->scores.clear();
    s->achievements.clear();
}

void lqGameKitUseMemoryStore() {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->slot.useMemory();
    s->scores.clear();
    s->achievements.clear();
}

// Can be called from any thread, including from inside a running task.
void lqGameKitPerform(std::function<void()> work) {
    Worker* w = worker();
    std::lock_guard<std::mutex> lock(w->mutex);
    if (!w->started) {
        w->started = true;
        // Detached and never joined; the loop never exits.
        std::thread(workerLoop, w).detach();
    }
    w->queue.push_back(std::move(work));
    ++w->busy;
    w->wake.notify_one();
}

void lqGameKitWaitUntilIdle() {
    Worker* w = worker();
    std::unique_lock<std::mutex> lock(w->mutex);
    // Returns once busy reaches zero; it does not wait for tasks that other threads queue
    // afterwards.
    w->idle.wait(lock, [&] { return w->busy == 0; });
}

void lqGameKitFailNextRequest(NSError* error) {
    std::lock_guard<std::mutex> lock(gStateMutex);
    gInjected = error;
}

// Read and cleared under one lock, so only one request sees an injected error.
NSError* lqGameKitTakeInjectedError() {
    Ref<NSError> e;
    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        e = gInjected;
        gInjected = nullptr;
    }
    // The extra retain, balanced by autorelease, keeps the error alive after e drops its hold,
    // until the caller's pool drains.
    if (e) e->retain()->autorelease();
    return e.get();
}

void lqGameKitReset() {
    // Drains the queue first so no earlier request records into the store after it is cleared.
    lqGameKitWaitUntilIdle();
    {
        std::lock_guard<std::mutex> lock(gStateMutex);
        gInstalled = true;
        gInjected = nullptr;
    }
    GKLocalPlayer::lqSignOut();
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->slot.useDefaultFile();
    s->scores.clear();
    s->achievements.clear();
}

std::vector<lqGameKitScoreRecord> lqGameKitScores(const std::string& category) {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    for (const auto& [name, records] : s->scores) {
        if (name != category) continue;
        // Sorts a copy, so the stored order stays the order in which scores were recorded.
        std::vector<lqGameKitScoreRecord> sorted = records;
        // Ties keep the earlier score ahead, as a leaderboard ranks them.
        std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            // Higher values come first, and equal values sort by date with the earlier first.
            // Scores 500 at t=10, 700 at t=20 and 500 at t=5 sort as 700, 500 at t=5, 500 at t=10.
            return a.value != b.value ? a.value > b.value : a.date < b.date;
        });
        return sorted;
    }
    return {};
}

void lqGameKitRecordScore(const std::string& category, const lqGameKitScoreRecord& record) {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    std::vector<lqGameKitScoreRecord>* records = nullptr;
    for (auto& [name, list] : s->scores)
        if (name == category) records = &list;
    // An unknown category is appended at the end.
    if (!records) {
        s->scores.emplace_back(category, std::vector<lqGameKitScoreRecord>{});
        records = &s->scores.back().second;
    }
    for (lqGameKitScoreRecord& r : *records) {
        if (r.playerID != record.playerID) continue;
        // One record per player: an equal or lower value returns without saving, keeping the older
        // date and alias.
        if (record.value <= r.value) return;
        r = record;
        save(s);
        return;
    }
    // First score for this player in this category.
    records->push_back(record);
    save(s);
}

std::vector<lqGameKitAchievementRecord> lqGameKitAchievements() {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    return s->achievements;
}

void lqGameKitRecordAchievement(const lqGameKitAchievementRecord& record) {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    for (lqGameKitAchievementRecord& a : s->achievements) {
        if (a.identifier != record.identifier) continue;
        // Same best-kept rule as scores, per identifier: 50 after 80 is ignored, and an equal
        // percentage keeps the older date.
        if (record.percentComplete <= a.percentComplete) return;
        a = record;
        save(s);
        return;
    }
    s->achievements.push_back(record);
    save(s);
}

void lqGameKitResetAchievements() {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    s->achievements.clear();
    save(s);
}

double lqGameKitNow() {
    struct timeval tv {};
    lqGetTimeOfDay(&tv);
    // Microseconds become the fraction: 12 s and 500000 us give 12.5.
    return static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
}
