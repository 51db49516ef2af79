#include "host/foundation/NSThread.h"

#include <chrono>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSRunLoop.h"

namespace {

std::thread::id mainThreadId() {
    static const std::thread::id id = std::this_thread::get_id();
    return id;
}
// Static initialisation runs on the main thread: pin its id before any other thread can ask.
[[maybe_unused]] const bool gMainThreadIdPinned = (mainThreadId(), true);

std::mutex gMainMutex;
std::atomic<NSThread*> gMainThread{nullptr};

// The object of a thread we started, set while its body runs.
thread_local NSThread* tCurrent = nullptr;

// The object made for a thread started elsewhere, released when that thread ends.
struct ForeignThread {
    NSThread* thread = nullptr;
    ~ForeignThread() { lqRelease(thread); }
};
thread_local ForeignThread tForeign;

}  // namespace

NSThread::~NSThread() {
    if (thread_.joinable()) {
        // The last reference may go on the thread itself, as it finishes.
        if (thread_.get_id() == std::this_thread::get_id()) thread_.detach();
        else thread_.join();
    }
}

bool NSThread::isMainThread() { return std::this_thread::get_id() == mainThreadId(); }

NSThread* NSThread::mainThread() {
    NSThread* t = gMainThread.load();
    if (t) return t;
    std::lock_guard<std::mutex> lock(gMainMutex);
    t = gMainThread.load();
    if (!t) {
        t = new NSThread();  // lives for the process
        t->main_ = true;
        t->name_ = "main";
        t->started_ = true;
        t->executing_ = true;
        gMainThread.store(t);
    }
    return t;
}

NSThread* NSThread::currentThread() {
    if (isMainThread()) return mainThread();
    if (tCurrent) return tCurrent;
    if (!tForeign.thread) {
        tForeign.thread = new NSThread();
        tForeign.thread->started_ = true;
        tForeign.thread->executing_ = true;
    }
    return tForeign.thread;
}

void NSThread::sleepForTimeInterval(NSTimeInterval seconds) {
    if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

NSThread* NSThread::threadWithBlock(std::function<void()> body) {
    auto* t = new NSThread();
    t->body_ = std::move(body);
    return lqAutorelease(t);
}

NSThread* NSThread::threadWithTarget(NSObject* target, SEL selector, NSObject* argument) {
    Ref<NSObject> t(target), a(argument);
    return threadWithBlock([t, a, selector] { selector(t.get(), a.get()); });
}

NSThread* NSThread::detachNewThread(std::function<void()> body) {
    NSThread* t = threadWithBlock(std::move(body));
    t->start();
    return t;
}

void NSThread::detachNewThreadSelector(SEL selector, NSObject* target, NSObject* argument) {
    threadWithTarget(target, selector, argument)->start();
}

void NSThread::start() {
    if (started_.exchange(true)) NSException::raise(NSInvalidArgumentException, "start: thread already started");
    retain();  // held by the running thread
    executing_ = true;
    thread_ = std::thread([this] { run(); });
}

void NSThread::run() {
    tCurrent = this;
    {
        NSAutoreleasePool pool;
        {
            // Whatever the body captured goes before the pool drains.
            std::function<void()> body = std::move(body_);
            if (body) body();
        }
        lqTearDownThreadRunLoop();
    }
    executing_ = false;
    finished_ = true;
    tCurrent = nullptr;
    release();
}

void NSThread::join() {
    if (!thread_.joinable() || thread_.get_id() == std::this_thread::get_id()) return;
    thread_.join();
}

std::string NSThread::name() const {
    std::lock_guard<std::mutex> lock(nameMutex_);
    return name_;
}

void NSThread::setName(const std::string& name) {
    std::lock_guard<std::mutex> lock(nameMutex_);
    name_ = name;
}
