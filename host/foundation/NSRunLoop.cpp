#include "host/foundation/NSRunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSThread.h"
#include "host/foundation/NSTimer.h"
#include "host/quartz/CADisplayLink.h"

namespace {

std::mutex gMainLoopMutex;
NSRunLoop* gMainLoop = nullptr;  // lives for the process

// Other threads' loops, released when the thread ends.
struct ThreadLoop {
    NSRunLoop* loop = nullptr;
    ~ThreadLoop() { lqRelease(loop); }
};
thread_local ThreadLoop tLoop;

struct MainQueue {
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::function<void()>> work;
};
MainQueue& mainQueue() {
    static MainQueue* q = new MainQueue();  // lives for the process; posted from any thread
    return *q;
}

// Sets the loop's current mode for the length of a run; runs nest.
class ModeScope {
public:
    ModeScope(std::string& slot, std::string_view mode) : slot_(slot), saved_(slot) { slot_ = mode; }
    ~ModeScope() { slot_ = saved_; }

private:
    std::string& slot_;
    std::string saved_;
};

// Waits are capped so far-off limits ("distant future") stay representable.
constexpr NSTimeInterval kLongestWait = 3600;

}  // namespace

bool lqRunLoopModeMatches(std::string_view added, std::string_view running) {
    return added == running || (added == NSRunLoopCommonModes && running == NSDefaultRunLoopMode);
}

NSRunLoop* NSRunLoop::make() {
    auto* rl = new NSRunLoop();
    rl->thread_ = std::this_thread::get_id();
    return rl;
}

NSRunLoop* NSRunLoop::mainRunLoop() {
    std::lock_guard<std::mutex> lock(gMainLoopMutex);
    if (!gMainLoop) gMainLoop = new NSRunLoop();  // may be made from another thread: no thread id
    return gMainLoop;
}

NSRunLoop* NSRunLoop::currentRunLoop() {
    if (NSThread::isMainThread()) return mainRunLoop();
    if (!tLoop.loop) {
        // Touch the pool stack first so it is torn down after this loop at thread exit.
        NSAutoreleasePool::current();
        tLoop.loop = make();
    }
    return tLoop.loop;
}

void lqTearDownThreadRunLoop() {
    NSRunLoop* rl = tLoop.loop;
    tLoop.loop = nullptr;
    lqRelease(rl);
}

bool NSRunLoop::isMain() const { return this == gMainLoop; }

bool NSRunLoop::onOwnThread() const {
    return isMain() ? NSThread::isMainThread() : std::this_thread::get_id() == thread_;
}

NSRunLoop::~NSRunLoop() {
    // What is still scheduled can never fire again: invalidate it so targets are released.
    std::vector<Ref<NSTimer>> timers = std::move(timers_);
    std::vector<Ref<CADisplayLink>> links = std::move(links_);
    for (auto& t : timers) {
        t->runLoop_ = nullptr;
        t->invalidate();
    }
    for (auto& l : links) {
        l->runLoop_ = nullptr;
        l->invalidate();
    }
}

void NSRunLoop::addTimer(NSTimer* timer, std::string_view mode) {
    if (!timer || !timer->valid_ || (timer->runLoop_ && timer->runLoop_ != this)) return;
    if (std::find(timer->modes_.begin(), timer->modes_.end(), mode) == timer->modes_.end())
        timer->modes_.emplace_back(mode);
    if (!timer->runLoop_) {
        timer->runLoop_ = this;
        timers_.emplace_back(timer);
    }
}

void NSRunLoop::removeTimer(NSTimer* timer) {
    auto it = std::find_if(timers_.begin(), timers_.end(), [&](const Ref<NSTimer>& t) { return t.get() == timer; });
    if (it == timers_.end()) return;
    Ref<NSTimer> gone = std::move(*it);
    timers_.erase(it);
}

void NSRunLoop::addDisplayLink(CADisplayLink* link) { links_.emplace_back(link); }

void NSRunLoop::removeDisplayLink(CADisplayLink* link) {
    auto it = std::find_if(links_.begin(), links_.end(), [&](const Ref<CADisplayLink>& l) { return l.get() == link; });
    if (it == links_.end()) return;
    Ref<CADisplayLink> gone = std::move(*it);
    links_.erase(it);
}

namespace {

// Empties a borrowed list and hands its storage back to the run loop.
template <class T>
struct ScratchReturn {
    std::vector<Ref<T>>& list;
    std::vector<Ref<T>>& home;
    ~ScratchReturn() {
        list.clear();
        if (list.capacity() > home.capacity()) home.swap(list);
    }
};

}  // namespace

bool NSRunLoop::runMainQueue() {
    MainQueue& q = mainQueue();
    size_t n;
    {
        std::lock_guard<std::mutex> lock(q.m);
        n = q.work.size();
    }
    if (n == 0) return false;
    NSAutoreleasePool pool;
    // One at a time: a piece of work may spin the loop itself and take later work.
    for (size_t i = 0; i < n; ++i) {
        std::function<void()> work;
        {
            std::lock_guard<std::mutex> lock(q.m);
            if (q.work.empty()) break;
            work = std::move(q.work.front());
            q.work.pop_front();
        }
        work();
    }
    return true;
}

bool NSRunLoop::fireDueTimers(std::string_view mode) {
    NSTimeInterval now = lqHostTime();
    // Every refresh comes here: the list's storage is kept between calls (a
    // nested run finds it taken and makes its own).
    std::vector<Ref<NSTimer>> due;
    due.swap(dueScratch_);
    ScratchReturn<NSTimer> keep{due, dueScratch_};
    for (const Ref<NSTimer>& t : timers_)
        if (t->runsIn(mode) && t->fireDate_ <= now + kTimerLeeway) due.push_back(t);
    if (due.empty()) return false;
    // Earliest first, ties in the order they were scheduled (an insertion
    // sort: stable without the temporary buffer a library stable sort takes).
    for (size_t i = 1; i < due.size(); ++i)
        for (size_t j = i; j > 0 && due[j]->fireDate_ < due[j - 1]->fireDate_; --j) std::swap(due[j], due[j - 1]);
    NSAutoreleasePool pool;
    bool fired = false;
    for (const Ref<NSTimer>& t : due) {
        // An earlier callback may have invalidated, moved or (in a nested run) fired it.
        if (!t->valid_ || t->runLoop_ != this || !t->runsIn(mode) || t->fireDate_ > now + kTimerLeeway) continue;
        t->fireScheduled(now);
        fired = true;
    }
    return fired;
}

bool NSRunLoop::fireDisplayLinks(std::string_view mode, int64_t refresh, NSTimeInterval now) {
    std::vector<Ref<CADisplayLink>> links;
    links.swap(linkScratch_);
    ScratchReturn<CADisplayLink> keep{links, linkScratch_};
    for (const Ref<CADisplayLink>& l : links_)
        if (l->runsIn(mode)) links.push_back(l);
    if (links.empty()) return false;
    NSAutoreleasePool pool;
    bool fired = false;
    for (const Ref<CADisplayLink>& l : links) {
        if (!l->valid_ || l->runLoop_ != this || !l->runsIn(mode) || l->paused_) continue;
        if (refresh - l->lastRefresh_ < l->frameInterval_) continue;
        l->lastRefresh_ = refresh;
        l->timestamp_ = now;
        Ref<NSObject> target = l->target_;
        l->selector_(target.get(), l.get());
        fired = true;
    }
    return fired;
}

// Another thread's timers, links and queue are not ours to fire: such a run is
// refused, reporting that nothing was handled.
bool NSRunLoop::refuseForeignThread(const char* method) const {
    if (onOwnThread()) return false;
    NSLog("NSRunLoop: %s refused: not the run loop's thread", method);
    return true;
}

bool NSRunLoop::runOneRefresh() {
    if (refuseForeignThread("runOneRefresh")) return false;
    ModeScope scope(currentMode_, NSDefaultRunLoopMode);
    Ref<NSRunLoop> self(this);
    int64_t refresh = static_cast<int64_t>(++refreshCount_);
    NSTimeInterval now = lqHostTime();
    bool did = false;
    if (isMain()) did |= runMainQueue();
    did |= fireDueTimers(NSDefaultRunLoopMode);
    did |= fireDisplayLinks(NSDefaultRunLoopMode, refresh, now);
    return did;
}

bool NSRunLoop::runSourcesOnce(std::string_view mode) {
    bool did = false;
    if (inputSource_) {
        // A copy: the source may replace itself.
        std::function<bool()> poll = inputSource_;
        did |= poll();
    }
    if (isMain() && lqRunLoopModeMatches(mode, NSDefaultRunLoopMode)) did |= runMainQueue();
    did |= fireDueTimers(mode);
    return did;
}

std::optional<NSTimeInterval> NSRunLoop::nextFireDate(std::string_view mode) const {
    std::optional<NSTimeInterval> next;
    for (const Ref<NSTimer>& t : timers_)
        if (t->runsIn(mode) && (!next || t->fireDate_ < *next)) next = t->fireDate_;
    return next;
}

std::optional<NSTimeInterval> NSRunLoop::nextTimerFireDate() const { return nextFireDate(NSDefaultRunLoopMode); }

void NSRunLoop::waitForWork(NSTimeInterval seconds) {
    auto wait = std::chrono::duration<double>(std::min(seconds, kLongestWait));
    if (!isMain()) {
        std::this_thread::sleep_for(wait);
        return;
    }
    MainQueue& q = mainQueue();
    std::unique_lock<std::mutex> lock(q.m);
    q.cv.wait_for(lock, wait, [&] { return !q.work.empty(); });
}

bool NSRunLoop::runMode(std::string_view mode, NSTimeInterval limitDate) {
    if (refuseForeignThread("runMode")) return false;
    ModeScope scope(currentMode_, mode);
    Ref<NSRunLoop> self(this);
    if (runSourcesOnce(mode)) return true;
    NSTimeInterval now = lqHostTime();
    NSTimeInterval until = limitDate;
    if (auto next = nextFireDate(mode)) until = std::min(until, *next);
    if (until <= now) return false;
    waitForWork(until - now);
    return runSourcesOnce(mode);
}

void NSRunLoop::runUntilDate(NSTimeInterval limitDate) {
    // Refused once here rather than spinning on refused runs until the date.
    if (refuseForeignThread("runUntilDate")) return;
    while (lqHostTime() < limitDate) {
        bool handled = runMode(NSDefaultRunLoopMode, limitDate);
        if (!handled && VirtualClock::current()) break;
    }
}

void lqDispatchAsyncMain(std::function<void()> work) {
    if (!work) return;
    MainQueue& q = mainQueue();
    {
        std::lock_guard<std::mutex> lock(q.m);
        q.work.push_back(std::move(work));
    }
    q.cv.notify_all();
}

void lqDispatchSyncMain(std::function<void()> work) {
    if (!work) return;
    if (NSThread::isMainThread()) {
        work();
        return;
    }
    struct Done {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
        std::exception_ptr error;
    };
    auto state = std::make_shared<Done>();
    lqDispatchAsyncMain([state, work = std::move(work)] {
        std::exception_ptr error;
        try {
            work();
        } catch (...) {
            // Rethrown in the waiting thread, which would otherwise wait forever.
            error = std::current_exception();
        }
        std::lock_guard<std::mutex> lock(state->m);
        state->error = error;
        state->done = true;
        state->cv.notify_all();
    });
    std::unique_lock<std::mutex> lock(state->m);
    state->cv.wait(lock, [&] { return state->done; });
    if (state->error) std::rethrow_exception(state->error);
}

size_t lqMainQueuePending() {
    MainQueue& q = mainQueue();
    std::lock_guard<std::mutex> lock(q.m);
    return q.work.size();
}

void lqPerformSelectorOnMainThread(NSObject* target, SEL selector, NSObject* argument, bool waitUntilDone) {
    Ref<NSObject> t(target), a(argument);
    auto call = [t, a, selector] { selector(t.get(), a.get()); };
    if (waitUntilDone) lqDispatchSyncMain(call);
    else lqDispatchAsyncMain(call);
}
