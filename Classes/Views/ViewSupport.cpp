#include "Classes/Views/ViewSupport.h"

#include <sys/time.h>

#include "Classes/Common/GameUtils.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSDate.h"

void reseedRandomFromTimeOfDay() {
    struct timeval tv = {};
    lqGetTimeOfDay(&tv);
    lqSrandom(static_cast<unsigned int>(tv.tv_sec));
}

std::string fullScreenArt(const std::string& name) { return layout::wideX(0, 1) == 1 ? name + "_wide" : name; }
