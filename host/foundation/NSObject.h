// The root object: an intrusive reference count with retain, release and
// autorelease. Objects are freed the moment their count reaches zero; that
// moment is part of the engine's behaviour, which is why this is not shared_ptr.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <utility>

class NSObject {
public:
    NSObject() = default;
    NSObject(const NSObject&) = delete;
    NSObject& operator=(const NSObject&) = delete;

    // The count is atomic: objects are handed between threads (loads, notices).
    NSObject* retain() {
        retainCount_.fetch_add(1, std::memory_order_relaxed);
        return this;
    }
    void release();
    // Hands one reference to the innermost autorelease pool of this thread.
    NSObject* autorelease();
    uint32_t retainCount() const { return retainCount_.load(std::memory_order_relaxed) & kCountMask; }
    // Retains unless the last reference is gone already (an object on its way
    // out, reached through a weak reference or a list that does not own it);
    // answers whether it did.
    bool lqTryRetain() {
        uint32_t word = retainCount_.load(std::memory_order_relaxed);
        while (word & kCountMask)
            if (retainCount_.compare_exchange_weak(word, word + 1, std::memory_order_acq_rel)) return true;
        return false;
    }
    // A weak reference (LQWeak) watches this object: its end clears them.
    void lqMarkWeaklyReferenced() { retainCount_.fetch_or(kWeaklyReferenced, std::memory_order_acq_rel); }

    // Demangled dynamic class name, e.g. "CCNode".
    std::string className() const;
    // "<ClassName = 0x1234>"; subclasses append their fields.
    virtual std::string description() const;

    // Identity hash, as the platform's default.
    uintptr_t hash() const { return reinterpret_cast<uintptr_t>(this); }

protected:
    // Destructors only release what the object owns; they never unschedule or
    // stop anything (cleanup breaks cycles before the last release).
    virtual ~NSObject();

private:
    // The top bit of the count's word marks an object a weak reference
    // watches: one word, so its last release always sees the mark, and no
    // field of its own, so no subclass's layout moves.
    static constexpr uint32_t kWeaklyReferenced = 1u << 31;
    static constexpr uint32_t kCountMask = kWeaklyReferenced - 1;
    std::atomic<uint32_t> retainCount_{1};
};

template <class T, class U>
inline bool isKindOf(const U* o) {
    return o && dynamic_cast<const T*>(o) != nullptr;
}

// Retain/release that tolerate null, as messages to nil do.
template <class T>
inline T* lqRetain(T* o) {
    if (o) o->retain();
    return o;
}
template <class T>
inline void lqRelease(T* o) {
    if (o) o->release();
}
template <class T>
inline T* lqAutorelease(T* o) {
    if (o) o->autorelease();
    return o;
}

// A strong intrusive pointer: retains what it holds, releases on reset.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : p_(p) {
        if (p_) p_->retain();
    }
    Ref(const Ref& o) : Ref(o.p_) {}
    Ref(Ref&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    template <class U>
    Ref(const Ref<U>& o) : Ref(static_cast<T*>(o.get())) {}
    ~Ref() {
        if (p_) static_cast<NSObject*>(p_)->release();
    }

    Ref& operator=(T* p) {
        // Retain first: assigning the object already held must not free it.
        if (p) p->retain();
        T* old = p_;
        p_ = p;
        if (old) static_cast<NSObject*>(old)->release();
        return *this;
    }
    Ref& operator=(const Ref& o) { return *this = o.p_; }
    Ref& operator=(Ref&& o) noexcept {
        if (this != &o) {
            T* old = p_;
            p_ = o.p_;
            o.p_ = nullptr;
            if (old) static_cast<NSObject*>(old)->release();
        }
        return *this;
    }
    Ref& operator=(std::nullptr_t) { return *this = static_cast<T*>(nullptr); }

    // Takes over a reference the caller already owns (from new or copy).
    static Ref adopt(T* p) {
        Ref r;
        r.p_ = p;
        return r;
    }

    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    operator T*() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// A reference to an object reached through a list, table or weak reference
// that does not own it, or null once its last release is under way (on any
// thread): such an object must be passed over, never retained back to life
// and freed a second time. Take it under the lock with which the object's end
// leaves that list, so its memory stays valid while it is asked; and let the
// reference go out of that lock, as the last release may take it.
template <class T>
Ref<T> lqRetainIfAlive(T* o) {
    if (!o || !o->lqTryRetain()) return nullptr;
    return Ref<T>::adopt(o);
}

// Two-phase construction: `new T` zeroes fields, the init step does the work.
// On failure the half-built object is released and null returned; the caller
// owns what it answers (alloc + init). An init step that raises also releases
// the half-built object.
template <class T, class Init>
T* lqAllocInit(Init&& init) {
    T* o = new T();
    bool ok = false;
    try {
        ok = std::forward<Init>(init)(o);
    } catch (...) {
        o->release();
        throw;
    }
    if (!ok) {
        o->release();
        return nullptr;
    }
    return o;
}

// The same, autoreleased on success, as the engine's class-level factories
// return their objects.
template <class T, class Init>
T* lqCreate(Init&& init) {
    T* o = lqAllocInit<T>(std::forward<Init>(init));
    if (o) o->autorelease();
    return o;
}
