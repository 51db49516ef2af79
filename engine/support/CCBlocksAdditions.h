// A block standing in for a target/selector pair: a holder of the callable is
// the target and ccCallbackBlockWithSender the selector, so the ordinary
// target/selector activation calls the block with the sender.
#pragma once

#include <functional>
#include <utility>

#include "host/foundation/NSObject.h"
#include "host/foundation/SEL.h"

class CCBlock : public NSObject {
public:
    using Callback = std::function<void(NSObject* sender)>;

    // Autoreleased; null for an empty callable.
    static CCBlock* blockWithCallback(Callback callback) {
        if (!callback) return nullptr;
        auto* b = new CCBlock();
        b->callback_ = std::move(callback);
        return lqAutorelease(b);
    }
    static CCBlock* blockWithCallback(std::function<void()> callback) {
        if (!callback) return nullptr;
        return blockWithCallback(Callback([cb = std::move(callback)](NSObject*) { cb(); }));
    }

    // The block as a call without an argument.
    void ccCallbackBlock() { callback_(nullptr); }
    void ccCallbackBlockWithSender(NSObject* sender) { callback_(sender); }

    // The selector to store beside a block target.
    static SEL senderSelector() { return lq_selector(CCBlock, ccCallbackBlockWithSender); }

protected:
    ~CCBlock() override = default;

private:
    Callback callback_;
};
