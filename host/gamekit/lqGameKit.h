// The game network's local service: what the GK classes stand on.
//
// There is no server. The local player signs in offline; scores and
// achievements are kept on this machine, in the property list
// lqConfigDirectory()/gamekit.plist (written atomically after each change)
// or, for tests, in memory only. Requests complete as the platform's do:
// asynchronously, on the game network's own thread (one thread, requests in
// the order they were made), never inside the call that made them; each
// completion handler runs there inside an autorelease pool. Code that must
// touch the interface hands the result to the main queue itself.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/foundation/NSError.h"

inline const char* const GKErrorDomain = "GKErrorDomain";

enum GKErrorCode : NSInteger {
    GKErrorUnknown = 1,
    GKErrorCancelled = 2,
    GKErrorCommunicationsFailure = 3,
    GKErrorUserDenied = 4,
    GKErrorInvalidCredentials = 5,
    GKErrorNotAuthenticated = 6,
    GKErrorAuthenticationInProgress = 7,
    GKErrorInvalidPlayer = 8,
    GKErrorScoreNotSet = 9,
};

// Whether the named game-network class exists on this system ("GKLocalPlayer",
// "GKScore", ...): all of them do unless switched off, which stands for a
// system without the game network.
bool lqGameKitClassExists(const std::string& className);
void lqGameKitSetInstalled(bool installed);

// Where scores and achievements live. The default is the file in the
// configuration directory, chosen when the store is first used.
void lqGameKitUseStoreFile(const std::string& path);
void lqGameKitUseMemoryStore();

// Runs work on the game network's thread after the requests made before it.
void lqGameKitPerform(std::function<void()> work);
// Blocks until every request made so far has completed (tests).
void lqGameKitWaitUntilIdle();
// The next request completes with this error instead of doing its work
// (tests of the failure paths). Retained until used.
void lqGameKitFailNextRequest(NSError* error);
// Takes the error set by lqGameKitFailNextRequest (autoreleased), if any.
NSError* lqGameKitTakeInjectedError();

// Signed out, the memory store emptied, the classes installed, the default
// store file, no injected error. Waits for pending requests first (tests).
void lqGameKitReset();

// ---- The store (used by the GK classes; safe from any thread) ----

struct lqGameKitScoreRecord {
    std::string playerID;
    std::string alias;
    int64_t value = 0;
    double date = 0;  // seconds since the Unix epoch
};

// Best first (higher values rank first).
std::vector<lqGameKitScoreRecord> lqGameKitScores(const std::string& category);
// Keeps a player's best score per category; a lower score changes nothing.
void lqGameKitRecordScore(const std::string& category, const lqGameKitScoreRecord& record);

struct lqGameKitAchievementRecord {
    std::string identifier;
    double percentComplete = 0;
    double date = 0;
};
// In the order they were first reported.
std::vector<lqGameKitAchievementRecord> lqGameKitAchievements();
// Keeps the highest completion reported for the identifier.
void lqGameKitRecordAchievement(const lqGameKitAchievementRecord& record);
void lqGameKitResetAchievements();

// Seconds since the Unix epoch, on the host's time of day.
double lqGameKitNow();
