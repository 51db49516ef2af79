// Threads: the main thread, threads we start (each runs inside an autorelease
// pool and tears down its run loop on exit), and objects for threads started
// elsewhere, made on first use of currentThread.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class NSThread : public NSObject {
public:
    static NSThread* currentThread();
    // The thread that started the process; its object lives for the process.
    static NSThread* mainThread();
    static bool isMainThread();
    // Real time, whatever clock is installed.
    static void sleepForTimeInterval(NSTimeInterval seconds);

    // Starts a thread calling target's selector with the argument; both are
    // retained until the selector returns.
    static void detachNewThreadSelector(SEL selector, NSObject* target, NSObject* argument);
    // Starts a thread running the body; answers its object (autoreleased).
    static NSThread* detachNewThread(std::function<void()> body);
    // Not started yet (autoreleased); start() runs it.
    static NSThread* threadWithTarget(NSObject* target, SEL selector, NSObject* argument);
    static NSThread* threadWithBlock(std::function<void()> body);

    // Starting twice raises NSInvalidArgumentException. The running thread holds
    // a reference to its object until it ends.
    void start();
    // Only sets the flag; the body decides when to look at it.
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    bool isExecuting() const { return executing_.load(); }
    bool isFinished() const { return finished_.load(); }
    // Waits until the thread has ended. Not from the thread itself; a thread
    // never started, or joined already, returns at once.
    void join();

    bool isMain() const { return main_; }
    std::string name() const;
    void setName(const std::string& name);

protected:
    ~NSThread() override;

private:
    void run();

    std::function<void()> body_;
    std::thread thread_;
    std::atomic<bool> started_{false};
    std::atomic<bool> cancelled_{false};
    std::atomic<bool> executing_{false};
    std::atomic<bool> finished_{false};
    bool main_ = false;
    mutable std::mutex nameMutex_;
    std::string name_;
};
