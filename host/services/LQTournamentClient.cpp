/*
 * Implements the offline tournament service: a lazily made global client, a main-thread Config of
 * host settings, and a mutex-guarded Store of result records kept through a settings-file slot.
 * After initialisation with a valid game key the dashboard lists the offers the delegate supports,
 * plus past results. Play closes it, makes details with a fresh seed, arms a time limit for offers
 * the game does not control, and reports the start on the main queue. A forfeit, a controlled
 * score or the time limit calls finish, which shows a notice and ends the tournament through
 * endTimerFired after resultsDelay seconds.
 */
#include "host/services/LQTournamentClient.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <random>

#include "host/foundation/LQRandom.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSRunLoop.h"
#include "host/foundation/NSString.h"
#include "host/foundation/NSTimer.h"
#include "host/foundation/lqSettingsFile.h"
#include "host/services/LQServiceSettings.h"
#include "host/services/LQTournamentDashboard.h"

namespace {

// ---- Settings of the offline service (main thread) ----

struct Config {
    // An engaged but empty vector means no offers at all, unlike the disengaged default.
    std::optional<std::vector<lqTournamentOffer>> offers;  // empty optional: the default offer
    // When set, this wins over the virtual clock and entropy as the seed source.
    std::function<int32_t()> seedSource;
    std::string playerName = "Player";
    // Seconds between finish's notice and tournamentDidEnd; its setter clamps negatives to zero.
    NSTimeInterval resultsDelay = 3;
    // Seconds before an uncontrolled tournament ends by itself; the dashboard shows it rounded to
    // minutes, so 300 gives int(5 + 0.5) = 5.
    NSTimeInterval timeLimit = 300;
};

Config* config() {
    // Never deleted, so it stays valid for code that runs during static destruction.
    static Config* c = new Config();
    return c;
}

int32_t nextSeed() {
    // Masking with 0x7fffffff clears the sign bit, so each seed lies in 0..2147483647.
    if (config()->seedSource) return config()->seedSource() & 0x7fffffff;
    // On a virtual clock (headless, tests) every run must play the same game:
    // take the seed from the host's seeded generator, not from entropy.
    if (VirtualClock::current()) return static_cast<int32_t>(lqRandom() & 0x7fffffff);
    std::random_device entropy;
    return static_cast<int32_t>(entropy() & 0x7fffffffu);
}

std::string replaceAll(std::string text, const std::string& from, const std::string& to) {
    // Searching resumes after the inserted text, so a replacement that contains the pattern is not
    // expanded again: "a" to "aa" in "a" gives "aa" and stops.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// ---- The record of results ----

struct Store {
    std::mutex mutex;
    lqSettingsFileSlot slot{"tournaments.plist", "Tournament service", "starting with no records"};
    std::vector<lqTournamentRecord> records;
};

Store* store() {
    static Store* s = new Store();
    return s;
}

// Call with the store's lock held.
void load(Store* s) {
    // Returns at once when the slot reports nothing to load, so records already in memory are
    // kept.
    if (!s->slot.needsLoad()) return;
    NSAutoreleasePool pool;
    NSDictionary* root = s->slot.load();
    if (!root) return;
    auto* list = root->objectForKeyOfClass<NSArray>("records");
    if (!list) return;
    // Entries that are not dictionaries or lack a string kind are skipped; a missing value, text
    // or date keeps the record's default.
    for (NSObject* o : *list) {
        auto* e = dynamic_cast<NSDictionary*>(o);
        auto* kind = e ? e->objectForKeyOfClass<NSString>("kind") : nullptr;
        if (!kind) continue;
        lqTournamentRecord r;
        r.kind = kind->str();
        if (auto* v = e->objectForKeyOfClass<NSNumber>("value")) r.value = v->longLongValue();
        if (auto* t = e->objectForKeyOfClass<NSString>("text")) r.text = t->str();
        if (auto* d = e->objectForKeyOfClass<NSNumber>("date")) r.date = d->doubleValue();
        s->records.push_back(std::move(r));
    }
    // Only the newest kTournamentRecordLimit entries stay: with 30 more loaded than the limit, the
    // oldest 30 go from the front.
    if (s->records.size() > kTournamentRecordLimit)
        s->records.erase(s->records.begin(),
                         s->records.begin() + static_cast<std::ptrdiff_t>(s->records.size() - kTournamentRecordLimit));
}

// Every record is written with all four keys, the same ones load reads back.
void writeRecords(lqSettingsFile& file, const std::vector<lqTournamentRecord>& records) {
    NSMutableArray* list = NSMutableArray::array();
    for (const lqTournamentRecord& r : records) {
        NSMutableDictionary* e = NSMutableDictionary::dictionary();
        e->setObject(NSString::stringWithString(r.kind), "kind");
        e->setObject(NSNumber::numberWithLongLong(r.value), "value");
        e->setObject(NSString::stringWithString(r.text), "text");
        e->setObject(NSNumber::numberWithDouble(r.date), "date");
        list->addObject(e);
    }
    NSMutableDictionary* root = NSMutableDictionary::dictionary();
    root->setObject(list, "records");
    file.save(root);
}

void record(lqTournamentRecord r) {
    struct timeval tv = {0, 0};
    lqGetTimeOfDay(&tv);
    // The time is stamped here, replacing any date the caller passed: 12 s and 500000 µs give
    // 12.5.
    r.date = static_cast<double>(tv.tv_sec) + tv.tv_usec / 1e6;
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    s->records.push_back(std::move(r));
    // Appending one record can pass the limit by at most one, so dropping the single oldest entry
    // restores it.
    if (s->records.size() > kTournamentRecordLimit) s->records.erase(s->records.begin());
    // Without a file the records are kept only in memory.
    if (!s->slot.file()) return;
    // The write gets a copy of the records, so later appends cannot change what it saves and the
    // lock is not held while it runs.
    lqSettingsWriteLater([file = s->slot.file(), snapshot = s->records] { writeRecords(*file, snapshot); });
}

LQTournamentClient* gClient = nullptr;

}  // namespace

// ---- Details and messages ----

LQTournamentDetails* LQTournamentDetails::detailsWith(const std::string& tournamentId, int32_t randomSeed,
                                                      bool gameControlled) {
    auto* d = new LQTournamentDetails();
    d->tournamentId_ = tournamentId;
    d->randomSeed_ = randomSeed;
    d->gameControlled_ = gameControlled;
    // The result is autoreleased, so a caller that keeps it must take its own reference.
    d->autorelease();
    return d;
}

LQTournamentCustomMessage* LQTournamentCustomMessage::messageWithText(const std::string& text) {
    auto* m = new LQTournamentCustomMessage();
    m->text_ = NSString::stringWithString(text);
    m->autorelease();
    return m;
}

NSString* LQTournamentCustomMessage::text() const { return text_.get(); }

LQTournamentCustomMessage::~LQTournamentCustomMessage() = default;

// ---- The client ----

LQTournamentClient* LQTournamentClient::sharedClient() {
    if (!gClient) gClient = new LQTournamentClient();
    return gClient;
}

void LQTournamentClient::purgeSharedClient() {
    LQTournamentClient* c = gClient;
    if (!c) return;
    gClient = nullptr;
    c->delegate_ = nullptr;  // queued callbacks find nobody to call
    c->lqCloseDashboard();
    c->stopTimers();
    // The notice handler is dropped without being told, so the purged client shows no more
    // notices.
    c->notices_ = nullptr;
    c->noticesOwner_ = nullptr;
    c->running_ = false;
    // Drops the reference sharedClient made; blocks still queued with a Ref keep the object alive
    // until they run.
    c->release();
}

LQTournamentClient::~LQTournamentClient() {
    if (dashboard_) {
        dashboard_->setTapAction(nullptr);
        dashboard_->dismiss();
    }
}

bool LQTournamentClient::initializeWithGameKey(const std::string& gameKey, const LQTournamentSettings& settings,
                                               LQTournamentDelegate* delegate,
                                               LQTournamentNoticeHandler* noticeHandler) {
    // A bad key returns before anything is stored, leaving earlier settings and initialized_ as
    // they were.
    if (!lqIsHexIdentifier(gameKey, 40, true)) {
        NSLog("Tournament service: the game key is not valid; the service stays off");
        return false;
    }
    gameKey_ = gameKey;
    settings_ = settings;
    delegate_ = delegate;
    notices_ = noticeHandler;
    // Null when the handler is not an NSObject.
    noticesOwner_ = dynamic_cast<NSObject*>(noticeHandler);
    if (notices_) notices_->tournamentSetNoticePosition(settings.noticePosition);
    initialized_ = true;
    return true;
}

void LQTournamentClient::registerDeviceToken(NSData* token) {
    if (!token || token->length() == 0) return;
    // Each byte becomes two lower-case hex digits, high nibble first: 0xA3 gives "a3".
    static const char* digits = "0123456789abcdef";
    std::string hex;
    for (NSUInteger i = 0; i < token->length(); ++i) {
        hex += digits[token->bytes()[i] >> 4];
        hex += digits[token->bytes()[i] & 15];
    }
    deviceToken_ = hex;
}

bool LQTournamentClient::handleOpenURL(const std::string& url) {
    size_t colon = url.find(':');
    // A URL with no colon, or one starting with a colon, has no scheme and is refused.
    if (colon == std::string::npos || colon == 0) return false;
    std::string scheme = url.substr(0, colon);
    // The scheme is lower-cased first, so mixed-case schemes match too.
    for (char& ch : scheme) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return scheme == "lqtournament";
}

void LQTournamentClient::handleNotification(NSDictionary* notification) {
    // Only payloads carrying a tournament key are handled; the notice is the aps alert string, and
    // an empty or missing one shows nothing.
    if (!initialized_ || !notification || !notification->objectForKey("tournament")) return;
    auto* aps = notification->objectForKeyOfClass<NSDictionary>("aps");
    auto* alert = aps ? aps->objectForKeyOfClass<NSString>("alert") : nullptr;
    if (alert && !alert->str().empty()) showNotice(alert->str(), LQNoticeKind::Message);
}

void LQTournamentClient::openDashboard() {
    if (!initialized_) {
        NSLog("Tournament service: the dashboard cannot open before the service is initialised");
        return;
    }
    // Without a host window nothing opens and the delegate hears no willAppear.
    if (dashboard_ || !lqServiceOverlayView::hostWindow()) return;
    if (auto d = delegate_.lock()) d->tournamentDashboardWillAppear();
    // The delegate may have opened it meanwhile.
    if (dashboard_) return;
    dashboard_ = Ref<LQTournamentDashboardView>::adopt(LQTournamentDashboardView::alloc_initWithFrame(CGRectZero));
    // A game without high-resolution support gets its screens at one pixel per point.
    if (!settings_.supportsHighResolution) dashboard_->setContentScaleFactor(1);
    // Buttons at or above kPlayButton select the shown row button - kPlayButton; any other value
    // besides Close is ignored.
    dashboard_->setTapAction([this](int button) {
        if (button == LQTournamentDashboardView::kCloseButton) lqCloseDashboard();
        else if (button >= LQTournamentDashboardView::kPlayButton)
            lqPlay(static_cast<size_t>(button - LQTournamentDashboardView::kPlayButton));
    });
    refreshDashboard();
    dashboard_->showOverKeyWindow();
}

void LQTournamentClient::refreshDashboard() {
    if (!dashboard_) return;
    dashboard_->setPlayerName(lqTournamentPlayerName());
    std::vector<lqTournamentOffer> offers = lqTournamentOffers();
    std::vector<LQTournamentDashboardView::Offer> rows;
    // shownOffers_ maps each row to its index in the full offer list, since unsupported offers get
    // no row: with offers A, B, C and B unsupported it holds 0, 2.
    shownOffers_.clear();
    auto delegate = delegate_.lock();
    for (size_t i = 0; i < offers.size(); ++i) {
        // With no live delegate every offer is skipped and the list is empty.
        if (!delegate || !delegate->supportsTournamentWithId(offers[i].identifier)) continue;
        shownOffers_.push_back(i);
        std::string subtitle = offers[i].gameControlled ? "Ends when you finish: your total time is your score"
                                                        : lqFormat("Ends after %d minutes",
                                                                   static_cast<int>(config()->timeLimit / 60 + 0.5));
        rows.push_back({offers[i].title, subtitle});
    }
    dashboard_->setOffers(std::move(rows));
    std::vector<std::pair<std::string, std::string>> results;
    std::vector<lqTournamentRecord> records = lqTournamentRecords();
    // Records are walked newest first, and push records give no result row.
    for (auto r = records.rbegin(); r != records.rend(); ++r) {
        if (r->kind == "score")
            results.emplace_back("Tournament over", lqFormat("%lld s", static_cast<long long>(r->value)));
        else if (r->kind == "forfeit") results.emplace_back("Forfeited", "no score");
    }
    dashboard_->setResults(std::move(results));
}

void LQTournamentClient::lqCloseDashboard() {
    if (!dashboard_) return;
    Ref<LQTournamentDashboardView> view = dashboard_;
    dashboard_ = nullptr;
    shownOffers_.clear();
    view->setTapAction(nullptr);
    view->dismiss();
    if (auto d = delegate_.lock()) d->tournamentDashboardDidDisappear();
}

void LQTournamentClient::lqPlay(size_t offerIndex) {
    // The row is checked against shownOffers_ and the mapped index against the current offers,
    // since the host may have replaced the offers after the dashboard was filled.
    if (!dashboard_ || offerIndex >= shownOffers_.size()) return;
    std::vector<lqTournamentOffer> offers = lqTournamentOffers();
    size_t at = shownOffers_[offerIndex];
    if (at >= offers.size()) return;
    lqTournamentOffer offer = offers[at];
    // The dashboard goes first, so the game runs again before its game starts.
    lqCloseDashboard();
    // Timers of an earlier tournament are stopped so its limit or end cannot fire into this one.
    stopTimers();
    current_ = LQTournamentDetails::detailsWith(offer.identifier, nextSeed(), offer.gameControlled);
    running_ = true;
    if (!offer.gameControlled)
        limitTimer_ = NSTimer::scheduledTimerWithTimeInterval(
            config()->timeLimit, this, lq_selector(LQTournamentClient, timeLimitFired), nullptr, false);
    Ref<LQTournamentClient> self(this);
    Ref<LQTournamentDetails> details = current_;
    lqDispatchAsyncMain([self, details] {
        // A tournament replaced before its start arrived starts nothing.
        if (self->current_.get() != details.get() || !self->running_) return;
        if (auto d = self->delegate_.lock()) d->tournamentDidStartWithDetails(details);
    });
}

void LQTournamentClient::pushMessageToOtherPlayers(const std::string& text) {
    if (!running_) return;
    std::string filled = replaceAll(text, "%PLAYER_NAME%", lqTournamentPlayerName());
    // The text is recorded with the placeholder already filled in.
    record({"push", 0, filled, 0});
    showNotice(filled, LQNoticeKind::Message);
}

void LQTournamentClient::reportForfeit() {
    // A second forfeit of the same tournament changes nothing.
    if (!running_) return;
    record({"forfeit", 0, std::string(), 0});
    finish("You forfeited the tournament", LQNoticeKind::Forfeit);
}

void LQTournamentClient::reportControlledTournamentOver(int score) {
    // An uncontrolled tournament ends only by forfeit or time limit, so a score reported for it is
    // ignored.
    if (!running_ || !current_->isGameControlled()) return;
    record({"score", score, std::string(), 0});
    finish(lqFormat("Tournament over: your score is %d", score), LQNoticeKind::Score);
}

void LQTournamentClient::clearAndDismissNotices() {
    if (notices_) notices_->tournamentClearNotices();
}

void LQTournamentClient::lqReceiveCustomMessage(const std::string& text) {
    if (!initialized_) return;
    Ref<LQTournamentClient> self(this);
    // The message is made now and held by the block until it is delivered on the main queue.
    Ref<LQTournamentCustomMessage> message = LQTournamentCustomMessage::messageWithText(text);
    lqDispatchAsyncMain([self, message] {
        if (auto d = self->delegate_.lock()) d->tournamentDidReceiveCustomMessage(message);
    });
}

void LQTournamentClient::showNotice(const std::string& text, LQNoticeKind kind) {
    if (notices_) notices_->tournamentShowNotice({text, kind});
}

void LQTournamentClient::finish(const std::string& notice, LQNoticeKind kind) {
    // running_ goes false at once so further reports are refused while the notice shows; current_
    // stays set until endTimerFired.
    running_ = false;
    stopTimers();
    showNotice(notice, kind);
    endTimer_ = NSTimer::scheduledTimerWithTimeInterval(config()->resultsDelay, this,
                                                        lq_selector(LQTournamentClient, endTimerFired), nullptr, false);
}

void LQTournamentClient::stopTimers() {
    if (endTimer_) endTimer_->invalidate();
    if (limitTimer_) limitTimer_->invalidate();
    endTimer_ = nullptr;
    limitTimer_ = nullptr;
}

void LQTournamentClient::endTimerFired(NSTimer* timer) {
    // A timer that was replaced may still call in; only the current one counts.
    if (timer != endTimer_.get()) return;
    // keep and self hold the timer and client while endTimer_ is cleared and the delegate runs,
    // even if the delegate purges the client.
    Ref<NSTimer> keep = endTimer_;
    Ref<LQTournamentClient> self(this);
    endTimer_ = nullptr;
    current_ = nullptr;
    if (auto d = delegate_.lock()) d->tournamentDidEnd();
}

void LQTournamentClient::timeLimitFired(NSTimer* timer) {
    if (timer != limitTimer_.get()) return;
    Ref<NSTimer> keep = limitTimer_;
    limitTimer_ = nullptr;
    // If the tournament already finished, the time limit does nothing.
    if (running_) finish("Time is up: the tournament is over", LQNoticeKind::Over);
}

std::string LQTournamentClient::description() const {
    return lqFormat("<%s = %p | initialised = %s | dashboard = %s | tournament running = %s>", className().c_str(),
                    static_cast<const void*>(this), initialized_ ? "YES" : "NO", dashboard_ ? "open" : "closed",
                    running_ ? "YES" : "NO");
}

// ---- Host-side settings ----

void lqTournamentSetOffers(std::vector<lqTournamentOffer> offers) { config()->offers = std::move(offers); }

std::vector<lqTournamentOffer> lqTournamentOffers() {
    if (config()->offers) return *config()->offers;
    // Without host offers the game's one configured tournament is offered, controlled by the game.
    return {{kTournamentId, "Rolling Tournament", true}};
}

void lqTournamentSetSeedSource(std::function<int32_t()> source) { config()->seedSource = std::move(source); }

void lqTournamentSetPlayerName(const std::string& name) { config()->playerName = name; }

std::string lqTournamentPlayerName() { return config()->playerName; }

void lqTournamentSetResultsDelay(NSTimeInterval seconds) { config()->resultsDelay = std::max(0.0, seconds); }

void lqTournamentSetTimeLimit(NSTimeInterval seconds) { config()->timeLimit = std::max(0.0, seconds); }

std::vector<lqTournamentRecord> lqTournamentRecords() {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    load(s);
    return s->records;
}

void lqTournamentUseStoreFile(const std::string& path) {
    // The next load clears stale temporary files: none of ours may be in flight then.
    lqTournamentWaitUntilSaved();
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->slot.useFile(path);
    // Records of the previous store are dropped.
    s->records.clear();
}

void lqTournamentUseMemoryStore() {
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->slot.useMemory();
    s->records.clear();
}

void lqTournamentWaitUntilSaved() { lqSettingsWaitUntilWritten(); }

void lqTournamentReset() {
    // Purging first stops the client's timers and running tournament before the settings and store
    // are reset.
    LQTournamentClient::purgeSharedClient();
    // Waits for queued writes so none lands in a file after the slot returns to its default.
    lqTournamentWaitUntilSaved();
    *config() = Config();
    Store* s = store();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->slot.useDefaultFile();
    s->records.clear();
}
