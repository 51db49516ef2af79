// The entry function: command line, device profile, backend, application.
#include <cstdio>
#include <map>
#include <string>

#include "host/backends/lqBackend.h"
#include "host/backends/lqCommandLine.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/lqSettingsFile.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIApplication.h"
#include "host/uikit/UIDevice.h"
#include "host/uikit/lqResources.h"

namespace {

// The pair a registered delegate class name maps to: how to make a delegate and how to free it
// after the run.
struct DelegateClass {
    lqDelegateFactory make;
    std::function<void(UIApplicationDelegate*)> free;
};

std::map<std::string, DelegateClass>& delegateClasses() {
    // Allocated on first use and never destroyed, so registrations can come at any time, before or
    // during main.
    static auto* classes = new std::map<std::string, DelegateClass>();
    return *classes;
}

std::string programName(int argc, char** argv) {
    // "lanternquest" is used when there is no argv[0]; otherwise the directory is cut off, so
    // "/usr/bin/lq" gives "lq".
    if (argc < 1 || !argv || !argv[0]) return "lanternquest";
    std::string p = argv[0];
    size_t slash = p.find_last_of('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

void lqRegisterApplicationDelegateFactory(const char* name, lqDelegateFactory make,
                                          std::function<void(UIApplicationDelegate*)> free) {
    // A null name registers under the empty string; registering a name again replaces the earlier
    // pair.
    delegateClasses()[name ? name : ""] = {std::move(make), std::move(free)};
}

void UIApplication::lqRequestQuit() {
    if (backend_) backend_->requestQuit();
}

int UIApplicationMain(int argc, char** argv, const char* principalClassName, const char* delegateClassName) {
    std::string program = programName(argc, argv);
    lqCommandLine options;
    std::string error;
    switch (lqParseCommandLine(argc, argv, options, &error)) {
        // Help text goes to stdout with status 0; checks below run only for a Run outcome.
        case lqParseOutcome::Help: std::fputs(lqCommandLineUsage(program).c_str(), stdout); return 0;
        case lqParseOutcome::Error:
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return kLqExitBadCommandLine;
        case lqParseOutcome::Run: break;
    }
    // Only UIApplication itself is supported, so any named principal class is refused.
    if (principalClassName && *principalClassName) {
        std::fprintf(stderr, "%s: no principal class '%s' (only UIApplication)\n", program.c_str(), principalClassName);
        return 1;
    }
    // A null delegate class name is looked up as the empty string, matching how null names are
    // registered.
    auto cls = delegateClasses().find(delegateClassName ? delegateClassName : "");
    if (cls == delegateClasses().end()) {
        std::fprintf(stderr, "%s: no application delegate class '%s' registered\n", program.c_str(),
                     delegateClassName ? delegateClassName : "");
        return 1;
    }
    // The profile is set before the resources and backend, which read the screen it describes.
    if (!lqSelectDeviceProfile(options.device, &error)) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
        return kLqExitBadCommandLine;
    }
    if (!options.resources.empty()) lqSetResourceDirectory(options.resources);
    if (!lqCheckResourceDirectory(&error)) {
        std::fprintf(stderr, "%s: %s%s\n", program.c_str(), error.c_str(),
                     options.resources.empty() ? " (give one with --resources=DIR)" : "");
        // A failed check of the default directory gives 1; a bad directory given with --resources
        // counts as a command-line error.
        return options.resources.empty() ? 1 : kLqExitBadCommandLine;
    }

    std::unique_ptr<lqBackend> backend = lqMakeBackend(options, &error);
    // open returns true at once for a backend that is already open, as the auto backend can be.
    if (!backend || !backend->open(&error)) {
        // Once a backend exists its name prefixes the message instead of the program's.
        std::fprintf(stderr, "%s: %s\n", backend ? backend->name() : program.c_str(), error.c_str());
        return 1;
    }

    int status;
    {
        NSAutoreleasePool pool;
        UIApplication* app = UIApplication::sharedApplication();
        UIApplicationDelegate* delegate = cls->second.make();
        app->setDelegate(delegate);
        status = backend->run(app);
        // Shown alerts are dropped while the delegate is still set, then the delegate is detached
        // before the pool drains.
        UIAlertView::lqDropShownAlerts();
        app->setDelegate(nullptr);
        pool.drain();
        // The delegate is freed only after the pool drain has released objects autoreleased during
        // the run.
        cls->second.free(delegate);
    }
    backend.reset();
    // The backend goes first, then the shared application it was running.
    UIApplication::lqDestroySharedApplication();
    // The stores are written on a queue of their own; whatever ended the
    // run, what was queued reaches the disk before the process ends (the
    // window is gone meanwhile), or a quit right after a result would lose
    // it and leave a half-written file.
    lqSettingsWaitUntilWritten();
    return status;
}
