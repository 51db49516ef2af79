// A per-thread stack of autorelease pools. The host drains the main one after
// every frame and every dispatched input event.
#pragma once

#include <vector>

class NSObject;

class NSAutoreleasePool {
public:
    NSAutoreleasePool();   // pushes itself on this thread's stack
    ~NSAutoreleasePool();  // drains and pops
    NSAutoreleasePool(const NSAutoreleasePool&) = delete;
    NSAutoreleasePool& operator=(const NSAutoreleasePool&) = delete;

    void drain();  // releases everything added so far; the pool stays in place
    size_t count() const { return objects_.size(); }

    static void addObject(NSObject* o);
    // The innermost pool of this thread, null when none.
    static NSAutoreleasePool* current();

private:
    std::vector<NSObject*> objects_;
};
