#include "host/foundation/LQWeak.h"

#include <mutex>
#include <unordered_map>

struct lqWeakBox {
    explicit lqWeakBox(NSObject* o) : object(o) {}
    NSObject* object;  // under the table's lock; null once the object went
};

namespace {

// Never destroyed: objects may go during the program's exit.
std::mutex& tableMutex() {
    static auto* m = new std::mutex();
    return *m;
}
std::unordered_map<const NSObject*, std::shared_ptr<lqWeakBox>>& table() {
    static auto* t = new std::unordered_map<const NSObject*, std::shared_ptr<lqWeakBox>>();
    return *t;
}

}  // namespace

std::shared_ptr<lqWeakBox> lqweak::boxFor(NSObject* o) {
    // Held while it is marked, so its last release, wherever it happens, sees the mark.
    if (!o->lqTryRetain()) return nullptr;
    std::shared_ptr<lqWeakBox> box;
    {
        std::lock_guard<std::mutex> lock(tableMutex());
        std::shared_ptr<lqWeakBox>& slot = table()[o];
        if (!slot) slot = std::make_shared<lqWeakBox>(o);
        box = slot;
        o->lqMarkWeaklyReferenced();
    }
    o->release();  // perhaps the last: the box is cleared then
    return box;
}

Ref<NSObject> lqweak::load(const std::shared_ptr<lqWeakBox>& box) {
    std::lock_guard<std::mutex> lock(tableMutex());
    // A count at zero is an object between its last release and the clearing below.
    return lqRetainIfAlive(box->object);
}

void lqWeakObjectGone(NSObject* o) {
    std::lock_guard<std::mutex> lock(tableMutex());
    auto it = table().find(o);
    if (it == table().end()) return;
    it->second->object = nullptr;
    table().erase(it);
}
