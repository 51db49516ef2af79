// Players of the game network. There is one: the local player, who signs in
// offline under the login name (else "Player").
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSObject.h"

class GKPlayer : public NSObject {
public:
    const std::string& playerID() const { return playerID_; }
    const std::string& alias() const { return alias_; }

    // The players among the identifiers (NSString elements) that the network
    // knows; the handler runs on the game network's thread with them (an empty
    // array when none is known) or with an error (not signed in: GKErrorNotAuthenticated).
    static void loadPlayersForIdentifiers(NSArray* identifiers,
                                          std::function<void(NSArray* players, NSError* error)> completionHandler);

    std::string description() const override;

protected:
    ~GKPlayer() override = default;
    friend class GKLocalPlayer;

    std::string playerID_;
    std::string alias_;
};

class GKLocalPlayer : public GKPlayer {
public:
    // Shared; lives for the process.
    static GKLocalPlayer* localPlayer();

    bool isAuthenticated() const { return authenticated_.load(); }
    // Signs in (offline, it always succeeds unless a failure is injected); the
    // handler runs on the game network's thread with null or the error.
    // Starting while a sign-in is under way completes with
    // GKErrorAuthenticationInProgress.
    void authenticateWithCompletionHandler(std::function<void(NSError* error)> completionHandler);

    // Signed out again (tests; lqGameKitReset).
    static void lqSignOut();

protected:
    ~GKLocalPlayer() override = default;

private:
    std::atomic<bool> authenticated_{false};
    std::atomic<bool> authenticating_{false};
};

// The local player's identifier and alias, which every signed-in request uses.
std::string lqGameKitLocalPlayerID();
std::string lqGameKitLocalAlias();
// GKErrorNotAuthenticated unless the local player is signed in (autoreleased), else null.
NSError* lqGameKitRequireSignIn();
