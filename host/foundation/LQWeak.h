// A delegate kept without owning it, that its keeper calls later (from the
// main queue, a timer, an input event or another thread) and must never find
// gone: once the object's last reference is released, the reference answers
// null. The object is not kept alive by it.
//
// Only an NSObject can be watched. Any other object (a plain delegate of a
// test, say) is kept as the plain pointer it was given: it must outlive the
// calls or be unset first.
#pragma once

#include <memory>
#include <mutex>
#include <type_traits>
#include <utility>

#include "host/foundation/NSObject.h"

struct lqWeakBox;

namespace lqweak {
// The box shared by every weak reference to o; null when o is on its way out.
std::shared_ptr<lqWeakBox> boxFor(NSObject* o);
// The object, retained, or null once it is gone or going.
Ref<NSObject> load(const std::shared_ptr<lqWeakBox>& box);
}  // namespace lqweak

template <class T>
class LQWeak {
public:
    // The object held for as long as this lives: it cannot go during a call.
    class Strong {
    public:
        Strong() = default;
        T* get() const { return p_; }
        T* operator->() const { return p_; }
        explicit operator bool() const { return p_ != nullptr; }

    private:
        friend class LQWeak;
        Strong(Ref<NSObject> keep, T* p) : keep_(std::move(keep)), p_(p) {}
        Ref<NSObject> keep_;
        T* p_ = nullptr;
    };

    LQWeak() = default;
    LQWeak(T* p) { reset(p); }
    LQWeak& operator=(T* p) {
        reset(p);
        return *this;
    }

    // Safe from any thread.
    Strong lock() const {
        if (!p_) return {};
        if (!box_) return Strong(nullptr, p_);  // not watched: as given
        Ref<NSObject> keep = lqweak::load(box_);
        if (!keep) return {};
        return Strong(std::move(keep), p_);
    }
    // The object while it lives, not held: for accessors and comparisons on
    // the thread that would let go of it.
    T* get() const { return lock().get(); }

    // For a reference its keeper guards with a lock of its own: read and set
    // under it, but the object retained and released out of it, as its last
    // release may free something that takes that lock.
    template <class Mutex>
    Strong lock(Mutex& guard) const {
        LQWeak copy;
        {
            std::lock_guard<Mutex> hold(guard);
            copy = *this;
        }
        return copy.lock();
    }
    template <class Mutex>
    void set(T* p, Mutex& guard) {
        LQWeak fresh(p);
        std::lock_guard<Mutex> hold(guard);
        std::swap(*this, fresh);
    }

private:
    void reset(T* p) {
        p_ = p;
        box_ = nullptr;
        if (!p) return;
        NSObject* o = nullptr;
        if constexpr (std::is_base_of_v<NSObject, T>) o = p;
        else o = dynamic_cast<NSObject*>(p);
        if (!o) return;
        box_ = lqweak::boxFor(o);
        if (!box_) p_ = nullptr;  // set while going: gone
    }

    T* p_ = nullptr;
    std::shared_ptr<lqWeakBox> box_;
};
