#include "Classes/Views/ViewSupport.h"

#include <sys/time.h>

#include "Classes/Common/GameUtils.h"
#include "engine/core/CCDirector.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSDate.h"
#include "services/LQTournamentNotificationNode.h"

void reseedRandomFromTimeOfDay() {
    struct timeval tv = {};
    lqGetTimeOfDay(&tv);
    lqSrandom(static_cast<unsigned int>(tv.tv_sec));
}

std::string fullScreenArt(const std::string& name) { return layout::wideX(0, 1) == 1 ? name + "_wide" : name; }

float screenWidth() { return layout::fractionX(0.5f) * 2; }

void keepNoticesClearOfPlayControls(LQTournamentNotificationNode* node) {
    if (!node) return;
    // The hint labels are 15 high at 270, the finish dialog's top edge is at
    // 235: the first notice fits between them, one point below the labels.
    const float hintBottom = layout::pos(0, 270 - 15 / 2.0f).y;
    node->setEdgeInset(CCDirector::sharedDirector()->winSize().height - hintBottom + 1);
    // One notice fits there: a second stacked under it would reach the dialog,
    // so the newest takes the place of the one before.
    node->setMaxNotices(1);
}
