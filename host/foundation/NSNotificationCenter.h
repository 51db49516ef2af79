// In-process notices. Observers are called on the posting thread, in the order
// they registered. Neither observers nor the senders they filter on are
// retained: an observer removes itself before it goes. An observer removed
// during a post (by itself or by an earlier observer), or whose last release
// is under way on another thread, is not called for the rest of it; one added
// during a post is first called by the next post.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class NSNotification : public NSObject {
public:
    // Autoreleased; retains the object and user info.
    static NSNotification* notificationWithName(const std::string& name, NSObject* object,
                                                NSDictionary* userInfo = nullptr);

    const std::string& name() const { return name_; }
    NSObject* object() const { return object_.get(); }
    NSDictionary* userInfo() const { return userInfo_.get(); }

    std::string description() const override;

protected:
    ~NSNotification() override;

private:
    friend class NSNotificationCenter;
    static NSNotification* make(const std::string& name, NSObject* object, NSDictionary* userInfo);  // owned

    std::string name_;
    Ref<NSObject> object_;
    Ref<NSDictionary> userInfo_;
};

class NSNotificationCenter : public NSObject {
public:
    // Shared; lives for the process. Safe to use from any thread.
    static NSNotificationCenter* defaultCenter();

    // The selector receives the NSNotification. An empty name matches every
    // name, a null object every sender. Registering twice calls twice.
    void addObserver(NSObject* observer, SEL selector, const std::string& name, NSObject* object);
    // Every registration of the observer.
    void removeObserver(NSObject* observer);
    // The observer's registrations for that name and sender; an empty name or
    // null object matches any.
    void removeObserver(NSObject* observer, const std::string& name, NSObject* object);

    void postNotification(NSNotification* notification);
    void postNotificationName(const std::string& name, NSObject* object, NSDictionary* userInfo = nullptr);

protected:
    ~NSNotificationCenter() override;

private:
    struct Entry {
        NSObject* observer;
        SEL selector;
        std::string name;
        const NSObject* object;
        bool active = true;
    };

    std::mutex mutex_;
    std::vector<std::shared_ptr<Entry>> entries_;
};
