/*
 * The single local player and its sign-in state, plus the check every request uses. localPlayer
 * creates the shared object once under a mutex. authenticateWithCompletionHandler sets atomic
 * flags on the request thread, and lqGameKitRequireSignIn reads them. Load and report requests
 * therefore fail with GKErrorNotAuthenticated until a queued sign-in has run. lqSignOut clears
 * both flags again.
 */
#include "host/gamekit/GKPlayer.h"

#include <cstdlib>

#include "host/foundation/NSLog.h"
#include "host/foundation/NSString.h"
#include "host/gamekit/lqGameKit.h"

namespace {
GKLocalPlayer* gLocal = nullptr;  // lives for the process
std::mutex gLocalMutex;
}  // namespace

// A fixed identifier; score records and new GKScore objects use it to mark the local player's
// entries.
std::string lqGameKitLocalPlayerID() { return "G:local"; }

std::string lqGameKitLocalAlias() {
    // An unset or empty USER gives the alias Player.
    const char* user = std::getenv("USER");
    return user && *user ? std::string(user) : std::string("Player");
}

NSError* lqGameKitRequireSignIn() {
    // The flag is read when the request runs on the queue, so a sign-in queued earlier has already
    // taken effect.
    if (GKLocalPlayer::localPlayer()->isAuthenticated()) return nullptr;
    return NSError::errorWithDomain(GKErrorDomain, GKErrorNotAuthenticated,
                                    "The requested operation could not be completed because no player is signed in.");
}

std::string GKPlayer::description() const {
    return lqFormat("<%s %p>(playerID: %s, alias: %s)", className().c_str(), static_cast<const void*>(this),
                    playerID_.c_str(), alias_.c_str());
}

void GKPlayer::loadPlayersForIdentifiers(NSArray* identifiers,
                                         std::function<void(NSArray* players, NSError* error)> completionHandler) {
    Ref<NSArray> ids = identifiers;
    lqGameKitPerform([ids, completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        if (error) {
            if (completionHandler) completionHandler(nullptr, error);
            return;
        }
        NSMutableArray* players = NSMutableArray::array();
        GKLocalPlayer* local = GKLocalPlayer::localPlayer();
        if (ids) {
            // Only NSString elements equal to the local player's ID produce a player; other
            // elements are ignored, and repeated IDs add the player once. A null array gives an
            // empty result.
            for (NSObject* o : *ids) {
                auto* s = dynamic_cast<NSString*>(o);
                if (s && s->str() == local->playerID() && !players->containsObject(local)) players->addObject(local);
            }
        }
        if (completionHandler) completionHandler(players, nullptr);
    });
}

GKLocalPlayer* GKLocalPlayer::localPlayer() {
    std::lock_guard<std::mutex> lock(gLocalMutex);
    if (!gLocal) {
        // Fixed for the process, so reading them needs no lock.
        gLocal = new GKLocalPlayer();
        gLocal->playerID_ = lqGameKitLocalPlayerID();
        gLocal->alias_ = lqGameKitLocalAlias();
    }
    return gLocal;
}

void GKLocalPlayer::authenticateWithCompletionHandler(std::function<void(NSError* error)> completionHandler) {
    // exchange returns the old value, so only the call that changes it from false to true goes on.
    // A second call before the first completes gets the busy error, still delivered on the request
    // thread.
    if (authenticating_.exchange(true)) {
        Ref<NSError> busy =
            NSError::errorWithDomain(GKErrorDomain, GKErrorAuthenticationInProgress, "A sign-in is already under way.");
        lqGameKitPerform([busy, completionHandler] {
            if (completionHandler) completionHandler(busy);
        });
        return;
    }
    Ref<GKLocalPlayer> self(this);
    lqGameKitPerform([self, completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        // An injected error leaves the player signed out. authenticating_ is cleared either way,
        // so a retry can start.
        if (!error) self->authenticated_.store(true);
        self->authenticating_.store(false);
        if (completionHandler) completionHandler(error);
    });
}

void GKLocalPlayer::lqSignOut() {
    GKLocalPlayer* p = localPlayer();
    p->authenticated_.store(false);
    p->authenticating_.store(false);
}
