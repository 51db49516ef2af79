/*
 * Wraps the GameKit requests the game makes: sign-in, score report, top-score load, achievement
 * submit and reset, and player lookup. Each completion handler hands its result to
 * callDelegateOnMainThread, which queues callDelegate on the main thread. There the delegate is
 * called only if it is still alive and has the matching callback bit set. Achievements go through
 * a dictionary cache keyed by identifier, loaded on the first submit, guarded by a recursive mutex
 * and cleared by a reset so the next submit loads it again.
 */
#include "Classes/GameCenter/GameCenterManager.h"

#include "host/foundation/NSArray.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSString.h"
#include "host/gamekit/GameKit.h"
#include "host/uikit/UIDevice.h"

GameCenterManager* GameCenterManager::alloc_init() {
    return lqAllocInit<GameCenterManager>([](GameCenterManager* m) { return m->init(); });
}

bool GameCenterManager::init() { return true; }

GameCenterManager::~GameCenterManager() { earnedAchievementCache_ = nullptr; }

bool GameCenterManager::isGameCenterAvailable() {
    bool localPlayerClassAvailable = lqGameKitClassExists("GKLocalPlayer");
    // Needs both the class and a system version of at least 4.1: "4.0" compares ascending and
    // fails, while "4.1" and "5.0" pass.
    bool osVersionSupported =
        lqCompareVersions(UIDevice::currentDevice()->systemVersion(), "4.1") != NSOrderedAscending;
    return localPlayerClassAvailable && osVersionSupported;
}

void GameCenterManager::callDelegate(GameCenterCallback callback, NSObject* arg, NSError* error) {
    // Held for the call: the delegate may let go of the game state it belongs to.
    auto delegate = delegate_.lock();
    // A dead delegate or a missing bit drops the result after a log line.
    if (!delegate || !(delegate->gameCenterCallbacks() & gameCenterCallbackBit(callback))) {
        NSLog("Missed Method");
        return;
    }
    switch (callback) {
        case GameCenterCallback::ProcessGameCenterAuth: delegate->processGameCenterAuth(error); break;
        case GameCenterCallback::ScoreReported: delegate->scoreReported(error); break;
        case GameCenterCallback::ReloadScoresComplete:
            // dynamic_cast gives null if the argument is absent or of another type.
            delegate->reloadScoresComplete(dynamic_cast<GKLeaderboard*>(arg), error);
            break;
        case GameCenterCallback::AchievementSubmitted:
            delegate->achievementSubmitted(dynamic_cast<GKAchievement*>(arg), error);
            break;
        case GameCenterCallback::AchievementResetResult: delegate->achievementResetResult(error); break;
        case GameCenterCallback::MappedPlayerIDToPlayer:
            delegate->mappedPlayerIDToPlayer(dynamic_cast<GKPlayer*>(arg), error);
            break;
    }
}

void GameCenterManager::callDelegateOnMainThread(GameCenterCallback callback, NSObject* arg, NSError* error) {
    // The references keep the manager, argument and error alive until the queued block runs, after
    // the handler has returned.
    Ref<GameCenterManager> self(this);
    Ref<NSObject> argument(arg);
    Ref<NSError> err(error);
    lqDispatchAsyncMain([self, callback, argument, err] { self->callDelegate(callback, argument, err); });
}

void GameCenterManager::authenticateLocalUser() {
    GKLocalPlayer* player = GKLocalPlayer::localPlayer();
    // Already signed in: returns without any delegate call.
    if (player->isAuthenticated()) return;
    Ref<GameCenterManager> self(this);
    player->authenticateWithCompletionHandler([self](NSError* error) {
        self->callDelegateOnMainThread(GameCenterCallback::ProcessGameCenterAuth, nullptr, error);
    });
}

void GameCenterManager::reloadHighScoresForCategory(const std::string& category) {
    Ref<GKLeaderboard> leaderBoard = Ref<GKLeaderboard>::adopt(GKLeaderboard::alloc_init());
    leaderBoard->setCategory(category);
    leaderBoard->setTimeScope(GKLeaderboardTimeScopeAllTime);
    // Range 1,1 asks for only the top all-time score; the delegate gets the leaderboard, not the
    // array.
    leaderBoard->setRange(NSMakeRange(1, 1));
    Ref<GameCenterManager> self(this);
    leaderBoard->loadScoresWithCompletionHandler([self, leaderBoard](NSArray*, NSError* error) {
        self->callDelegateOnMainThread(GameCenterCallback::ReloadScoresComplete, leaderBoard, error);
    });
}

void GameCenterManager::reportScore(int64_t score, const std::string& category) {
    Ref<GKScore> scoreReporter = Ref<GKScore>::adopt(GKScore::alloc_initWithCategory(category));
    scoreReporter->setValue(score);
    Ref<GameCenterManager> self(this);
    scoreReporter->reportScoreWithCompletionHandler(
        [self](NSError* error) { self->callDelegateOnMainThread(GameCenterCallback::ScoreReported, nullptr, error); });
}

void GameCenterManager::submitAchievement(const std::string& identifier, double percentComplete) {
    // No cache yet: load what the player has earned, then submit against it.
    if (!earnedAchievementCache()) {
        Ref<GameCenterManager> self(this);
        GKAchievement::loadAchievementsWithCompletionHandler([self, identifier, percentComplete](NSArray* scores,
                                                                                                 NSError* error) {
            // On failure the cache stays unset, so the next submit loads again.
            if (error) {
                self->callDelegateOnMainThread(GameCenterCallback::AchievementSubmitted, nullptr, error);
                return;
            }
            NSMutableDictionary* tempCache = NSMutableDictionary::dictionaryWithCapacity(scores ? scores->count() : 0);
            if (scores) {
                for (NSObject* o : *scores) {
                    if (auto* score = dynamic_cast<GKAchievement*>(o)) tempCache->setObject(score, score->identifier());
                }
            }
            self->setEarnedAchievementCache(tempCache);
            // Runs again now that the cache is set, taking the submitWithCache path.
            self->submitAchievement(identifier, percentComplete);
        });
        return;
    }
    submitWithCache(identifier, percentComplete);
}

void GameCenterManager::submitWithCache(const std::string& identifier, double percentComplete) {
    Ref<GKAchievement> achievement;
    {
        // The request thread may be filling the cache at the same time.
        std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
        NSMutableDictionary* cache = earnedAchievementCache_;
        // A cache cleared meanwhile, as by a reset, ends the call with no report.
        if (!cache) return;
        achievement = cache->objectForKeyOfClass<GKAchievement>(identifier);
        if (achievement) {
            // Never lowers progress: with 50 cached, a request of 40 reports nothing, while 75
            // updates to 75 and reports; 100 blocks any request.
            if (achievement->percentComplete() >= 100.0 || achievement->percentComplete() >= percentComplete) {
                achievement = nullptr;
            } else {
                achievement->setPercentComplete(percentComplete);
            }
        } else {
            // A new entry goes into the cache, so a later lower request for it is skipped.
            achievement = Ref<GKAchievement>::adopt(GKAchievement::alloc_initWithIdentifier(identifier));
            achievement->setPercentComplete(percentComplete);
            cache->setObject(achievement, achievement->identifier());
        }
    }
    // Reporting happens outside the lock; skipped achievements give no delegate call.
    if (!achievement) return;
    Ref<GameCenterManager> self(this);
    achievement->reportAchievementWithCompletionHandler([self, achievement](NSError* error) {
        self->callDelegateOnMainThread(GameCenterCallback::AchievementSubmitted, achievement, error);
    });
}

void GameCenterManager::resetAchievements() {
    // Cleared first, so a submit made after this reloads the earned achievements.
    setEarnedAchievementCache(nullptr);
    Ref<GameCenterManager> self(this);
    GKAchievement::resetAchievementsWithCompletionHandler([self](NSError* error) {
        self->callDelegateOnMainThread(GameCenterCallback::AchievementResetResult, nullptr, error);
    });
}

void GameCenterManager::mapPlayerIDtoPlayer(const std::string& playerID) {
    Ref<GameCenterManager> self(this);
    NSArray* ids = NSArray::arrayWithObjects({NSString::stringWithString(playerID)});
    GKPlayer::loadPlayersForIdentifiers(ids, [self, playerID](NSArray* playerArray, NSError* error) {
        GKPlayer* player = nullptr;
        if (playerArray) {
            for (NSObject* o : *playerArray) {
                auto* tempPlayer = dynamic_cast<GKPlayer*>(o);
                // With no match, player stays null, and the delegate receives that along with the
                // error.
                if (tempPlayer && tempPlayer->playerID() == playerID) {
                    player = tempPlayer;
                    break;
                }
            }
        }
        self->callDelegateOnMainThread(GameCenterCallback::MappedPlayerIDToPlayer, player, error);
    });
}

NSMutableDictionary* GameCenterManager::earnedAchievementCache() const {
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    NSMutableDictionary* cache = earnedAchievementCache_;
    // Retained and autoreleased under the lock, so the caller's pointer survives a setter
    // replacing the cache until the autorelease pool drains.
    if (cache) cache->retain()->autorelease();
    return cache;
}

void GameCenterManager::setEarnedAchievementCache(NSMutableDictionary* cache) {
    std::lock_guard<std::recursive_mutex> lock(cacheMutex_);
    earnedAchievementCache_ = cache;
}
