/*
 * Achievement progress objects and the three network requests on them. Load, report and reset each
 * queue a closure with lqGameKitPerform. On the request thread each closure first takes any
 * injected error, then requires sign-in, and only when neither applies does it touch the shared
 * achievement store. Reporting copies the identifier and percentage before queueing, so setter
 * calls made afterwards do not change a request already queued. Handlers run on the request
 * thread, and a null handler is skipped.
 */
#include "host/gamekit/GKAchievement.h"

#include "host/foundation/NSLog.h"
#include "host/gamekit/GKPlayer.h"
#include "host/gamekit/lqGameKit.h"

GKAchievement* GKAchievement::alloc_initWithIdentifier(const std::string& identifier) {
    return lqAllocInit<GKAchievement>([&](GKAchievement* a) { return a->initWithIdentifier(identifier); });
}

bool GKAchievement::initWithIdentifier(const std::string& identifier) {
    identifier_ = identifier;
    return true;
}

void GKAchievement::loadAchievementsWithCompletionHandler(
    std::function<void(NSArray* achievements, NSError* error)> completionHandler) {
    // Each loaded achievement is autoreleased into the pool the request thread wraps around this
    // task, so a handler that keeps one past its return must retain it.
    lqGameKitPerform([completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        // On any error the handler gets a null list rather than an empty array; with no error and
        // no records it gets an empty array.
        NSMutableArray* list = nullptr;
        if (!error) {
            list = NSMutableArray::array();
            for (const lqGameKitAchievementRecord& r : lqGameKitAchievements()) {
                GKAchievement* a = lqAutorelease(alloc_initWithIdentifier(r.identifier));
                a->percentComplete_ = r.percentComplete;
                a->lastReportedDate_ = r.date;
                list->addObject(a);
            }
        }
        if (completionHandler) completionHandler(list, error);
    });
}

void GKAchievement::reportAchievementWithCompletionHandler(std::function<void(NSError* error)> completionHandler) {
    // The closure holds this object until it runs, even if the caller releases it first.
    Ref<GKAchievement> self(this);
    std::string identifier = identifier_;
    double percent = percentComplete_;
    lqGameKitPerform([self, identifier, percent, completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        // The store keeps the higher of this and any earlier percentage for the identifier, so
        // reporting 40 after 70 leaves 70. The date is the time of recording, not of the call.
        if (!error) lqGameKitRecordAchievement({identifier, percent, lqGameKitNow()});
        if (completionHandler) completionHandler(error);
    });
}

void GKAchievement::resetAchievementsWithCompletionHandler(std::function<void(NSError* error)> completionHandler) {
    lqGameKitPerform([completionHandler] {
        NSError* error = lqGameKitTakeInjectedError();
        if (!error) error = lqGameKitRequireSignIn();
        if (!error) lqGameKitResetAchievements();
        if (completionHandler) completionHandler(error);
    });
}

std::string GKAchievement::description() const {
    return lqFormat("<%s %p>(identifier: %s, percentComplete: %g)", className().c_str(), static_cast<const void*>(this),
                    identifier_.c_str(), percentComplete_);
}
