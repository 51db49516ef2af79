// The tournament service's client, offline: every game is played inside one
// of its tournaments.
//
// There is no server. The dashboard (an overlay over the key window) offers
// the tournaments the game says it supports; its Play button starts one with
// a random seed. Forfeits, the messages pushed to the other players and the
// scores of game-controlled tournaments are recorded on this machine (the
// property list lqConfigDirectory()/tournaments.plist, written off the main
// thread, the program's end waiting for the last, or in memory for tests)
// and shown as in-game notices through the notice handler given at
// initialisation (the engine's notification node).
//
// A tournament runs from its start until the game forfeits it, reports a
// game-controlled tournament over, or (for a tournament the service
// controls) its time limit passes. The client then shows the result as a
// notice and, after the results delay, tells the delegate the tournament
// ended. A new tournament drops the one before without a callback.
//
// Every callback arrives on the main thread: the dashboard's appear and
// disappear callbacks inside openDashboard and the button's tap; a
// tournament's start on the main queue after the tap (as a server's answer
// would); its end from a main run-loop timer. Nothing blocks the main thread.
// The game key, identifiers and device token are never logged or shown.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "host/foundation/LQWeak.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSData;
class NSDictionary;
class NSString;
class NSTimer;
class LQTournamentDashboardView;

// Where notices stand on the screen.
enum LQNoticePosition : int {
    kLQNoticePositionTopLeft = 0,
    kLQNoticePositionTop = 1,
    kLQNoticePositionTopRight = 2,
    kLQNoticePositionBottomLeft = 3,
    kLQNoticePositionBottom = 4,
    kLQNoticePositionBottomRight = 5,
};

// Without high-resolution support the dashboard is drawn at one pixel per
// point. The dashboard always covers the window and the notices always
// follow the director's orientation here, whatever the two rotation flags say.
struct LQTournamentSettings {
    bool supportsHighResolution = true;
    bool dashboardMayRotate = true;
    bool noticesFollowOrientation = true;
    int noticePosition = kLQNoticePositionTop;
};

// What a tournament's start tells the game.
class LQTournamentDetails : public NSObject {
public:
    // Autoreleased.
    static LQTournamentDetails* detailsWith(const std::string& tournamentId, int32_t randomSeed, bool gameControlled);

    const std::string& tournamentId() const { return tournamentId_; }
    // 0 .. 0x7fffffff, for srandom.
    int32_t randomSeed() const { return randomSeed_; }
    // Whether the game ends the tournament by reporting it over with a score.
    bool isGameControlled() const { return gameControlled_; }

protected:
    ~LQTournamentDetails() override = default;

private:
    std::string tournamentId_;
    int32_t randomSeed_ = 0;
    bool gameControlled_ = false;
};

// A custom message another player sent during a tournament.
class LQTournamentCustomMessage : public NSObject {
public:
    static LQTournamentCustomMessage* messageWithText(const std::string& text);  // autoreleased
    NSString* text() const;

protected:
    ~LQTournamentCustomMessage() override;

private:
    Ref<NSString> text_;
};

// The callbacks of the game's tournament delegate (all optional).
class LQTournamentDelegate {
public:
    virtual ~LQTournamentDelegate() = default;
    virtual void tournamentDidStartWithDetails(LQTournamentDetails* details) { (void)details; }
    virtual void tournamentDidEnd() {}
    // Asked for every tournament the dashboard could offer; only those
    // answered YES are offered.
    virtual bool supportsTournamentWithId(const std::string& tournamentId) {
        (void)tournamentId;
        return false;
    }
    virtual void tournamentDashboardWillAppear() {}
    virtual void tournamentDashboardDidDisappear() {}
    virtual void tournamentDidReceiveCustomMessage(LQTournamentCustomMessage* message) { (void)message; }
};

enum class LQNoticeKind { Message, Score, Forfeit, Over };

struct LQTournamentNotice {
    std::string text;
    LQNoticeKind kind = LQNoticeKind::Message;
};

// Shows the client's in-game notices (the engine's notification node).
class LQTournamentNoticeHandler {
public:
    virtual ~LQTournamentNoticeHandler() = default;
    virtual void tournamentShowNotice(const LQTournamentNotice& notice) = 0;
    // Removes every notice at once.
    virtual void tournamentClearNotices() = 0;
    virtual void tournamentSetNoticePosition(int position) { (void)position; }
};

class LQTournamentClient : public NSObject {
public:
    // The one client, made on first use.
    static LQTournamentClient* sharedClient();
    // Closes the dashboard, stops the timers and drops the client (tests);
    // callbacks still queued then reach nobody.
    static void purgeSharedClient();

    // Launch. The key must be 40 lower-case hex digits; a bad key leaves the
    // client uninitialised (one log line, without the key) and answers false.
    // The delegate is not retained: the client outlives it, and a delegate
    // that is an NSObject stops being the delegate when it goes, so what is
    // still queued for it reaches nobody. A handler that is an NSObject is
    // retained.
    bool initializeWithGameKey(const std::string& gameKey, const LQTournamentSettings& settings,
                               LQTournamentDelegate* delegate, LQTournamentNoticeHandler* noticeHandler);
    bool isInitialized() const { return initialized_; }
    const LQTournamentSettings& settings() const { return settings_; }
    LQTournamentDelegate* delegate() const { return delegate_.get(); }

    // The push service's device token: kept for the service, nothing else.
    void registerDeviceToken(NSData* token);
    bool hasDeviceToken() const { return !deviceToken_.empty(); }
    // YES for the service's own URLs (scheme "lqtournament", any case).
    bool handleOpenURL(const std::string& url);
    // A remote or local notification: its alert text ("aps" -> "alert") is
    // shown as a notice when it is one of the service's ("tournament" key).
    void handleNotification(NSDictionary* notification);

    // Shows the dashboard over the key window (willAppear first). Nothing
    // when it is open or the client is not initialised.
    void openDashboard();
    bool isDashboardOpen() const { return dashboard_ != nullptr; }

    // During a running tournament: "%PLAYER_NAME%" is filled with the
    // player's name; the message is recorded and shown as a notice.
    void pushMessageToOtherPlayers(const std::string& text);
    // Ends the running tournament for the player (recorded once).
    void reportForfeit();
    // Ends a running game-controlled tournament with the score (whole seconds).
    void reportControlledTournamentOver(int score);
    // Removes every notice from the screen.
    void clearAndDismissNotices();

    // The running tournament (not yet forfeited or over), or null.
    LQTournamentDetails* currentTournament() const { return running_ ? current_.get() : nullptr; }
    // Whether a finished tournament's end is still to be told.
    bool isEndPending() const { return endTimer_ != nullptr; }

    // ---- Host side (tests, scripted runs) ----
    LQTournamentDashboardView* lqDashboard() const { return dashboard_; }
    // What the dashboard's buttons do: Play the offer at the index, Close.
    void lqPlay(size_t offerIndex);
    void lqCloseDashboard();
    // Delivers a custom message as if another player had sent it (main queue).
    void lqReceiveCustomMessage(const std::string& text);

    std::string description() const override;

protected:
    ~LQTournamentClient() override;

private:
    void showNotice(const std::string& text, LQNoticeKind kind);
    // Records the result, shows it and schedules the end callback.
    void finish(const std::string& notice, LQNoticeKind kind);
    void stopTimers();
    void endTimerFired(NSTimer* timer);
    void timeLimitFired(NSTimer* timer);
    void refreshDashboard();

    bool initialized_ = false;
    LQTournamentSettings settings_;
    LQWeak<LQTournamentDelegate> delegate_;
    LQTournamentNoticeHandler* notices_ = nullptr;
    Ref<NSObject> noticesOwner_;  // keeps an NSObject handler alive
    std::string gameKey_;
    std::string deviceToken_;
    Ref<LQTournamentDashboardView> dashboard_;
    std::vector<size_t> shownOffers_;  // indices into the offers, as the dashboard lists them
    Ref<LQTournamentDetails> current_;
    bool running_ = false;
    Ref<NSTimer> endTimer_;
    Ref<NSTimer> limitTimer_;
};

// ---- The offline service's settings (host side; they outlive the client) ----

// A tournament the service offers to the game.
struct lqTournamentOffer {
    std::string identifier;
    std::string title;
    bool gameControlled = true;
};
// Default: one game-controlled tournament with the game's configured identifier.
void lqTournamentSetOffers(std::vector<lqTournamentOffer> offers);
std::vector<lqTournamentOffer> lqTournamentOffers();
// Where seeds come from (default: the system's entropy source, or lqRandom()
// while a VirtualClock runs, so headless runs repeat); tests make them fixed.
void lqTournamentSetSeedSource(std::function<int32_t()> source);
// The local player's name (default "Player").
void lqTournamentSetPlayerName(const std::string& name);
std::string lqTournamentPlayerName();
// Seconds between a tournament's result and its end callback (default 3).
void lqTournamentSetResultsDelay(NSTimeInterval seconds);
// How long a tournament the service controls runs (default 300 s).
void lqTournamentSetTimeLimit(NSTimeInterval seconds);

// ---- The local record of results ----

struct lqTournamentRecord {
    std::string kind;   // "score", "forfeit" or "push"
    int64_t value = 0;  // the score
    std::string text;   // the message pushed
    double date = 0;    // seconds since the Unix epoch
};
// Oldest first; at most kTournamentRecordLimit are kept.
inline constexpr size_t kTournamentRecordLimit = 200;
std::vector<lqTournamentRecord> lqTournamentRecords();
// The store: the default file, another file, or memory only (each starts
// from what that place holds).
void lqTournamentUseStoreFile(const std::string& path);
void lqTournamentUseMemoryStore();
// Waits until every record so far is on the disk, however slow it is (the
// program's end, tests).
void lqTournamentWaitUntilSaved();
// Drops the client and restores every setting and the default store (tests).
void lqTournamentReset();
