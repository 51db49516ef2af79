#include "host/foundation/NSObject.h"

#include <cxxabi.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <typeinfo>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"

// In LQWeak.cpp: the weak references to o answer null from now on.
void lqWeakObjectGone(NSObject* o);

// An object freed some other way than by its last release (one on the stack).
NSObject::~NSObject() {
    if (retainCount_.load(std::memory_order_acquire) & kWeaklyReferenced) lqWeakObjectGone(this);
}

void NSObject::release() {
    const uint32_t word = retainCount_.fetch_sub(1, std::memory_order_acq_rel);
    if ((word & kCountMask) != 1) return;
    // Before any destructor runs: a weak reference must not reach a half-destroyed object.
    if (word & kWeaklyReferenced) {
        lqWeakObjectGone(this);
        retainCount_.store(0, std::memory_order_relaxed);  // nothing can retain it now
    }
    delete this;
}

NSObject* NSObject::autorelease() {
    NSAutoreleasePool::addObject(this);
    return this;
}

std::string NSObject::className() const {
    const char* mangled = typeid(*this).name();
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> d(abi::__cxa_demangle(mangled, nullptr, nullptr, &status), std::free);
    return status == 0 && d ? std::string(d.get()) : std::string(mangled);
}

std::string NSObject::description() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(this));
    return "<" + className() + " = " + buf + ">";
}

namespace {
thread_local std::vector<NSAutoreleasePool*> tPools;
}

NSAutoreleasePool::NSAutoreleasePool() { tPools.push_back(this); }

NSAutoreleasePool::~NSAutoreleasePool() {
    drain();
    // Pools nest strictly; tolerate a mismatched pop rather than corrupt the stack.
    for (auto it = tPools.rbegin(); it != tPools.rend(); ++it) {
        if (*it == this) {
            tPools.erase(std::next(it).base());
            break;
        }
    }
}

void NSAutoreleasePool::drain() {
    // Releasing may autorelease more objects into this pool; keep going until empty.
    while (!objects_.empty()) {
        std::vector<NSObject*> batch;
        batch.swap(objects_);
        for (NSObject* o : batch) o->release();
    }
}

void NSAutoreleasePool::addObject(NSObject* o) {
    if (tPools.empty()) {
        NSLog("*** autorelease with no pool in place: %s leaks", o->className().c_str());
        return;
    }
    tPools.back()->objects_.push_back(o);
}

NSAutoreleasePool* NSAutoreleasePool::current() { return tPools.empty() ? nullptr : tPools.back(); }
