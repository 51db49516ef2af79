// Entry function: runs the platform's main loop with the game's application delegate.
#include "Classes/App/AppDelegate.h"
#include "host/backends/lqMallocTuning.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/uikit/UIApplication.h"

int main(int argc, char** argv) {
    // Before anything allocates: the frame loop keeps the memory it has.
    lqTuneMallocForFrames();
    lqRegisterApplicationDelegateClass<AppDelegate>("AppDelegate");
    int status;
    {
        NSAutoreleasePool pool;
        status = UIApplicationMain(argc, argv, nullptr, "AppDelegate");
    }
    return status != 0 ? status : AppDelegate::launchStatus();
}
