/*
 * Checks that a callback block can stand in for a target and selector. The sender selector hands
 * the sender to a one-argument callback, the plain call hands it null, and a no-argument callback
 * ignores the sender. An empty callback yields no block at all.
 */
#include <gtest/gtest.h>

#include "engine/support/CCBlocksAdditions.h"
#include "host/foundation/NSAutoreleasePool.h"

namespace {

TEST(Blocks, ActivateLikeATargetSelectorPairWithTheSender) {
    NSAutoreleasePool pool;
    NSObject* sender = new NSObject();
    NSObject* seen = nullptr;
    int calls = 0;
    CCBlock* block = CCBlock::blockWithCallback(CCBlock::Callback([&](NSObject* s) {
        seen = s;
        ++calls;
    }));
    SEL sel = CCBlock::senderSelector();
    EXPECT_STREQ(sel.name(), "ccCallbackBlockWithSender:");
    sel(block, sender);  // as a menu item activates its target
    EXPECT_EQ(seen, sender);
    block->ccCallbackBlock();
    EXPECT_EQ(seen, nullptr);
    EXPECT_EQ(calls, 2);

    int plain = 0;
    CCBlock* noArg = CCBlock::blockWithCallback(std::function<void()>([&] { ++plain; }));
    sel(noArg, sender);
    EXPECT_EQ(plain, 1);
    EXPECT_EQ(CCBlock::blockWithCallback(CCBlock::Callback()), nullptr);
    sender->release();
}

}  // namespace
