#include "host/foundation/NSNotificationCenter.h"

#include <algorithm>

#include "host/foundation/NSLog.h"

NSNotification::~NSNotification() = default;

NSNotification* NSNotification::make(const std::string& name, NSObject* object, NSDictionary* userInfo) {
    auto* n = new NSNotification();
    n->name_ = name;
    n->object_ = object;
    n->userInfo_ = userInfo;
    return n;
}

NSNotification* NSNotification::notificationWithName(const std::string& name, NSObject* object,
                                                     NSDictionary* userInfo) {
    return lqAutorelease(make(name, object, userInfo));
}

std::string NSNotification::description() const {
    return lqFormat("<NSNotification = %p | name %s, object %p>", static_cast<const void*>(this), name_.c_str(),
                    static_cast<const void*>(object_.get()));
}

NSNotificationCenter::~NSNotificationCenter() = default;

NSNotificationCenter* NSNotificationCenter::defaultCenter() {
    static NSNotificationCenter* center = new NSNotificationCenter();  // lives for the process
    return center;
}

void NSNotificationCenter::addObserver(NSObject* observer, SEL selector, const std::string& name, NSObject* object) {
    if (!observer) return;
    auto e = std::make_shared<Entry>(Entry{observer, selector, name, object});
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.push_back(std::move(e));
}

void NSNotificationCenter::removeObserver(NSObject* observer) { removeObserver(observer, std::string(), nullptr); }

void NSNotificationCenter::removeObserver(NSObject* observer, const std::string& name, NSObject* object) {
    if (!observer) return;
    std::lock_guard<std::mutex> lock(mutex_);
    auto gone = [&](const std::shared_ptr<Entry>& e) {
        bool match = e->observer == observer && (name.empty() || e->name == name) && (!object || e->object == object);
        // A post under way holds the entry; the flag stops it calling a removed observer.
        if (match) e->active = false;
        return match;
    };
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), gone), entries_.end());
}

void NSNotificationCenter::postNotification(NSNotification* notification) {
    if (!notification) return;
    Ref<NSNotification> note(notification);
    std::vector<std::shared_ptr<Entry>> targets;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (const auto& e : entries_) {
            if ((e->name.empty() || e->name == note->name()) && (!e->object || e->object == note->object()))
                targets.push_back(e);
        }
    }
    for (const auto& e : targets) {
        Ref<NSObject> observer;  // alive for the length of its own call
        {
            // One whose last release is under way on another thread is still
            // listed until its end removes it, which waits for this lock: it
            // is passed over, not called while it ends and freed again.
            std::lock_guard<std::mutex> lock(mutex_);
            if (!e->active) continue;
            observer = lqRetainIfAlive(e->observer);
        }
        if (observer) e->selector(observer.get(), note.get());
    }
}

void NSNotificationCenter::postNotificationName(const std::string& name, NSObject* object, NSDictionary* userInfo) {
    // Owned rather than autoreleased: other threads post without a pool in place.
    Ref<NSNotification> note = Ref<NSNotification>::adopt(NSNotification::make(name, object, userInfo));
    postNotification(note.get());
}
