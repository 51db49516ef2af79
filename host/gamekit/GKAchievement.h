// The local player's progress on one achievement, in percent.
#pragma once

#include <functional>
#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSObject.h"

class GKAchievement : public NSObject {
public:
    static GKAchievement* alloc_initWithIdentifier(const std::string& identifier);  // owned by the caller
    virtual bool initWithIdentifier(const std::string& identifier);

    const std::string& identifier() const { return identifier_; }
    void setIdentifier(const std::string& i) { identifier_ = i; }
    double percentComplete() const { return percentComplete_; }
    void setPercentComplete(double p) { percentComplete_ = p; }
    bool isCompleted() const { return percentComplete_ >= 100.0; }
    // Seconds since the Unix epoch of the last report (loaded achievements).
    double lastReportedDate() const { return lastReportedDate_; }

    // The player's achievements, as reported so far (GKAchievement; an empty
    // array when none). The handler runs on the game network's thread.
    static void loadAchievementsWithCompletionHandler(
        std::function<void(NSArray* achievements, NSError* error)> completionHandler);
    // Records the completion (the highest reported is kept).
    void reportAchievementWithCompletionHandler(std::function<void(NSError* error)> completionHandler);
    // Forgets all of the player's achievements.
    static void resetAchievementsWithCompletionHandler(std::function<void(NSError* error)> completionHandler);

    std::string description() const override;

protected:
    ~GKAchievement() override = default;

private:
    std::string identifier_;
    double percentComplete_ = 0;
    double lastReportedDate_ = 0;
};
