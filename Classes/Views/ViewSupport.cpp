#include "Classes/Views/ViewSupport.h"

#include <sys/time.h>

#include "host/foundation/LQRandom.h"
#include "host/foundation/NSDate.h"

void reseedRandomFromTimeOfDay() {
    struct timeval tv = {};
    lqGetTimeOfDay(&tv);
    lqSrandom(static_cast<unsigned int>(tv.tv_sec));
}
