// How a sprite batch node hands out atlas slots: drawing order across nested
// sprites, insertion, removal, reordering, growth, and what removed sprites
// become.
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureAtlas.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSLog.h"
#include "sprite_fixture.h"
#include "support/log_capture.h"

using namespace lqtest;

namespace {

class BatchSlots : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        texture = solidTexture(32, 32, kWhite);
        batch = CCSpriteBatchNode::batchNodeWithTexture(texture);
    }

    // A 4 x 4 sprite on the batch's texture, tagged for reading slot orders back.
    CCSprite* sprite(int tag) {
        CCSprite* s = CCSprite::spriteWithTexture(texture, CGRectMake(0, 0, 4, 4));
        s->setTag(tag);
        return s;
    }

    // Tags in slot order, after checking that every sprite's index is its position
    // and the atlas holds one quad per sprite.
    std::vector<int> slots() {
        std::vector<int> tags;
        CCArray* d = batch->descendants();
        EXPECT_EQ(batch->textureAtlas()->totalQuads(), d->count());
        for (uint32_t i = 0; i < d->count(); ++i) {
            CCSprite* s = d->objectAtIndexAs<CCSprite>(i);
            EXPECT_EQ(s->atlasIndex(), i) << "sprite " << s->tag();
            EXPECT_EQ(s->batchNode(), batch);
            tags.push_back(s->tag());
        }
        return tags;
    }

    static void expectSelfRendered(CCSprite* s) {
        EXPECT_FALSE(s->usesBatchNode()) << s->tag();
        EXPECT_EQ(s->atlasIndex(), kCCSpriteNotInAtlas) << s->tag();
        EXPECT_EQ(s->batchNode(), nullptr) << s->tag();
        EXPECT_EQ(s->textureAtlas(), nullptr) << s->tag();
    }

    NSAutoreleasePool pool;
    CCTexture2D* texture = nullptr;
    CCSpriteBatchNode* batch = nullptr;
};

using Tags = std::vector<int>;

TEST_F(BatchSlots, NewBatchNodeHasAnEmptyAtlasOnItsTexture) {
    EXPECT_EQ(batch->texture(), texture);
    EXPECT_EQ(batch->textureAtlas()->capacity(), kCCBatchNodeInitialCapacity);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    EXPECT_NE(batch->children(), nullptr);
    // A premultiplied texture keeps the default blend; a straight one gets straight blending.
    EXPECT_EQ(batch->blendFunc(), (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}));
    CCSpriteBatchNode* straight = CCSpriteBatchNode::batchNodeWithTexture(solidTexture(8, 8, kWhite, false), 5);
    EXPECT_EQ(straight->blendFunc(), (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
    EXPECT_EQ(straight->textureAtlas()->capacity(), 5u);
    // A missing image: an atlas without texture.
    CCSpriteBatchNode* missing = CCSpriteBatchNode::batchNodeWithFile("/nonexistent/none.png");
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->texture(), nullptr);
    EXPECT_EQ(batch->description(), lqFormat("<CCSpriteBatchNode = %p | Tag = -1>", static_cast<void*>(batch)));
}

TEST_F(BatchSlots, EqualZKeepsInsertionOrderAndNegativeZGoesFirst) {
    batch->addChild(sprite(1));
    batch->addChild(sprite(2));
    batch->addChild(sprite(3));
    EXPECT_EQ(slots(), (Tags{1, 2, 3}));
    batch->addChild(sprite(4), -1);
    EXPECT_EQ(slots(), (Tags{4, 1, 2, 3}));
    batch->addChild(sprite(5), 1);
    batch->addChild(sprite(6), 0);
    EXPECT_EQ(slots(), (Tags{4, 1, 2, 3, 6, 5}));
}

TEST_F(BatchSlots, ChildrenOfASpriteSurroundItByTheirZ) {
    CCSprite* a = sprite(10);
    batch->addChild(a);
    a->addChild(sprite(11), -1);
    a->addChild(sprite(12), 1);
    EXPECT_EQ(slots(), (Tags{11, 10, 12}));
    // A new first child goes ahead of the negative siblings already there, and a grandchild.
    a->addChild(sprite(13), -2);
    CCSprite* c = sprite(14);
    a->addChild(c, 0);
    c->addChild(sprite(15), 0);
    EXPECT_EQ(slots(), (Tags{13, 11, 10, 14, 15, 12}));
    EXPECT_EQ(batch->lowestAtlasIndexInChild(a), 0u);
    EXPECT_EQ(batch->highestAtlasIndexInChild(a), 5u);
    EXPECT_EQ(batch->highestAtlasIndexInChild(c), 4u);
}

TEST_F(BatchSlots, ASiblingAfterASpriteWithOnlyNegativeChildrenGoesAfterThatSprite) {
    CCSprite* a = sprite(1);
    batch->addChild(a, 0);
    a->addChild(sprite(2), -1);
    a->addChild(sprite(3), -2);
    EXPECT_EQ(slots(), (Tags{3, 2, 1}));
    batch->addChild(sprite(4), 1);
    EXPECT_EQ(slots(), (Tags{3, 2, 1, 4}));
}

TEST_F(BatchSlots, ASubtreeBuiltBeforeInsertionGetsItsSlotsWhenAdded) {
    CCSprite* a = sprite(1);
    a->addChild(sprite(2), 1);
    a->addChild(sprite(3), -1);
    batch->addChild(sprite(0));
    batch->addChild(a);
    EXPECT_EQ(slots(), (Tags{0, 3, 1, 2}));
}

TEST_F(BatchSlots, RemovingASpriteFreesItsSubtreesSlotsAndReturnsThemToSelfRender) {
    batch->addChild(sprite(1));
    CCSprite* a = sprite(2);
    batch->addChild(a);
    CCSprite* under = sprite(3);
    CCSprite* over = sprite(4);
    a->addChild(under, -1);
    a->addChild(over, 1);
    batch->addChild(sprite(5));
    EXPECT_EQ(slots(), (Tags{1, 3, 2, 4, 5}));

    a->retain();
    batch->removeChild(a, true);
    EXPECT_EQ(slots(), (Tags{1, 5}));
    for (CCSprite* s : {a, under, over}) expectSelfRendered(s);
    // The removed subtree keeps its shape.
    EXPECT_EQ(under->parent(), a);
    a->release();

    // A child removed from a batched sprite.
    CCSprite* b = sprite(6);
    batch->addChild(b);
    CCSprite* bChild = sprite(7);
    b->addChild(bChild);
    EXPECT_EQ(slots(), (Tags{1, 5, 6, 7}));
    bChild->retain();
    b->removeChild(bChild, true);
    EXPECT_EQ(slots(), (Tags{1, 5, 6}));
    expectSelfRendered(bChild);
    bChild->release();

    batch->removeChildAtIndex(0, true);
    EXPECT_EQ(slots(), (Tags{5, 6}));
}

TEST_F(BatchSlots, RemovingAllChildrenEmptiesTheAtlasAndFreesEverySprite) {
    CCSprite* a = sprite(1);
    CCSprite* b = sprite(2);
    batch->addChild(a);
    a->addChild(b);
    a->retain();
    b->retain();
    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(slots(), Tags{});
    expectSelfRendered(a);
    expectSelfRendered(b);
    a->release();
    b->release();

    // A batched sprite removing all of its own children.
    CCSprite* c = sprite(3);
    batch->addChild(c);
    c->addChild(sprite(4), -1);
    c->addChild(sprite(5), 1);
    EXPECT_EQ(slots(), (Tags{4, 3, 5}));
    c->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(slots(), (Tags{3}));
}

TEST_F(BatchSlots, ReorderingMovesASubtreesSlotsAndTheSameZChangesNothing) {
    CCSprite* a = sprite(1);
    CCSprite* b = sprite(2);
    batch->addChild(a);
    batch->addChild(b);
    a->addChild(sprite(3));
    EXPECT_EQ(slots(), (Tags{1, 3, 2}));

    batch->reorderChild(a, 0);
    EXPECT_EQ(slots(), (Tags{1, 3, 2}));
    EXPECT_EQ(batch->children()->objectAtIndex(0), a);

    batch->reorderChild(a, 5);
    EXPECT_EQ(slots(), (Tags{2, 1, 3}));
    EXPECT_EQ(a->tag(), 1);
    EXPECT_EQ(a->zOrder(), 5);

    // Within a batched sprite.
    CCSprite* c = sprite(4);
    a->addChild(c, 2);
    EXPECT_EQ(slots(), (Tags{2, 1, 3, 4}));
    a->reorderChild(c, -1);
    EXPECT_EQ(slots(), (Tags{2, 4, 1, 3}));

    // A node that is not a child is left alone.
    CCSprite* stranger = sprite(9);
    batch->reorderChild(stranger, 3);
    batch->removeChild(stranger, true);
    a->removeChild(stranger, true);
    EXPECT_EQ(slots(), (Tags{2, 4, 1, 3}));
}

TEST_F(BatchSlots, AFullAtlasGrowsByAThirdBeforeTheNextInsertion) {
    for (int i = 0; i < 29; ++i) batch->addChild(sprite(i));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 29u);
    batch->addChild(sprite(29));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 40u);
    for (int i = 30; i < 41; ++i) batch->addChild(sprite(i));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 54u);
    for (int i = 41; i < 55; ++i) batch->addChild(sprite(i));
    EXPECT_EQ(batch->textureAtlas()->capacity(), 73u);
    std::vector<int> want;
    for (int i = 0; i < 55; ++i) want.push_back(i);
    EXPECT_EQ(slots(), want);

    // Capacity 0 grows to 1.
    CCSpriteBatchNode* empty = CCSpriteBatchNode::batchNodeWithTexture(texture, 0);
    ASSERT_NE(empty, nullptr);
    empty->addChild(sprite(1));
    EXPECT_GE(empty->textureAtlas()->capacity(), 1u);
    EXPECT_EQ(empty->textureAtlas()->totalQuads(), 1u);
}

TEST_F(BatchSlots, ASpriteThatFindsTheAtlasAtItsLargestGetsNoSlotAndTheOthersKeepTheirs) {
    // 16-bit indices: an atlas holds at most kCCTextureAtlasMaxQuads quads.
    batch = CCSpriteBatchNode::batchNodeWithTexture(texture, kCCTextureAtlasMaxQuads);
    for (uint32_t i = 0; i < kCCTextureAtlasMaxQuads; ++i) batch->addChild(sprite(static_cast<int>(i)));
    ASSERT_EQ(batch->textureAtlas()->totalQuads(), kCCTextureAtlasMaxQuads);

    CCSprite* extra = sprite(-5);
    batch->addChild(extra);
    EXPECT_EQ(batch->textureAtlas()->capacity(), kCCTextureAtlasMaxQuads);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), kCCTextureAtlasMaxQuads);
    expectSelfRendered(extra);
    EXPECT_EQ(batch->descendants()->count(), kCCTextureAtlasMaxQuads);
    CCSprite* last = batch->descendants()->lastObjectAs<CCSprite>();
    EXPECT_EQ(last->atlasIndex(), kCCTextureAtlasMaxQuads - 1);

    // Removing the slotless sprite leaves everyone else's slot alone.
    batch->removeChild(extra, true);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), kCCTextureAtlasMaxQuads);
    EXPECT_EQ(last->atlasIndex(), kCCTextureAtlasMaxQuads - 1);
}

TEST_F(BatchSlots, RebuildRenumbersInDrawingOrder) {
    CCSprite* a = sprite(1);
    batch->addChild(a);
    a->addChild(sprite(2), -1);
    batch->addChild(sprite(3));
    std::vector<int> before = slots();
    for (CCSprite* s : batch->descendants()->as<CCSprite>()) s->setAtlasIndex(99);
    EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), 3u);
    EXPECT_EQ(slots(), before);
    EXPECT_EQ(batch->rebuildIndexInOrder(a, 7), 9u);
    EXPECT_EQ(a->atlasIndex(), 8u);
}

TEST_F(BatchSlots, SpritesMadeForTheBatchAreBatchedButNotAdded) {
    CCSprite* made = batch->createSpriteWithRect(CGRectMake(0, 0, 8, 8));
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->usesBatchNode());
    EXPECT_EQ(made->batchNode(), batch);
    EXPECT_EQ(made->atlasIndex(), kCCSpriteNotInAtlas);
    EXPECT_EQ(made->texture(), texture);
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);

    // Children given to it before it has a slot get theirs with it.
    made->addChild(sprite(2));
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 0u);
    made->setTag(1);
    batch->addChild(made);
    EXPECT_EQ(slots(), (Tags{1, 2}));

    CCSprite* viaFactory = CCSprite::spriteWithBatchNode(batch, CGRectMake(0, 0, 2, 2));
    ASSERT_NE(viaFactory, nullptr);
    EXPECT_TRUE(viaFactory->usesBatchNode());
    EXPECT_EQ(viaFactory->textureRect(), CGRectMake(0, 0, 2, 2));

    CCSprite* inPixels = lqCreate<CCSprite>(
        [&](CCSprite* s) { return s->initWithBatchNodeRectInPixels(batch, CGRectMake(4, 4, 6, 6)); });
    ASSERT_NE(inPixels, nullptr);
    EXPECT_EQ(inPixels->textureRectInPixels(), CGRectMake(4, 4, 6, 6));
    EXPECT_EQ(inPixels->batchNode(), batch);
}

// Calls that would break the slot order are refused (or the slot goes last),
// each with one log line, and leave every sprite in its slot.
TEST_F(BatchSlots, MisusedCallsAreRefusedWithOneLineAndKeepTheSlotsInOrder) {
    CCSprite* a = sprite(1);
    batch->addChild(a);
    a->addChild(sprite(2), 1);
    batch->addChild(sprite(3));
    CCSprite* stranger = sprite(9);
    // A sprite holding a plain node, and a sprite after it: the plain node
    // would never be drawn, nor would sprites under it follow it.
    auto holdingAPlainNode = [&](bool deep) {
        CCSprite* s = sprite(20);
        CCSprite* holder = s;
        if (deep) {
            holder = sprite(21);
            s->addChild(holder, -1);
        }
        CCNode* plain = CCNode::node();
        holder->addChild(plain, 0);
        plain->addChild(sprite(22));
        holder->addChild(sprite(23), 0);
        return s;
    };
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {"a node that is not a sprite on the batch", [&] { batch->addChild(CCNode::node()); }, "not a sprite"},
        {"a node that is not a sprite on a batched sprite", [&] { a->addChild(CCNode::node(), 2); }, "not a sprite"},
        {"a sprite holding a plain node on the batch", [&] { batch->addChild(holdingAPlainNode(false)); },
         "CCSprite holds a CCNode, which is not a sprite"},
        {"a sprite holding one further down on the batch", [&] { batch->addChild(holdingAPlainNode(true), -1); },
         "CCSprite holds a CCNode, which is not a sprite"},
        {"a sprite holding a plain node on a batched sprite", [&] { a->addChild(holdingAPlainNode(true), 2); },
         "CCSprite holds a CCNode, which is not a sprite"},
        {"a child index at the count", [&] { batch->removeChildAtIndex(2, true); }, "beyond 2 children"},
        {"a child index far out", [&] { batch->removeChildAtIndex(0xFFFFFFFFu, true); }, "beyond 2 children"},
        {"a slot asked for a sprite without a parent", [&] { EXPECT_EQ(batch->atlasIndexForChild(stranger, 0), 3u); },
         "not among its parent's children"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture logs;
        EXPECT_NO_THROW(c.call());
        EXPECT_EQ(logs.count(c.line), 1u);
        EXPECT_EQ(logs.count(), 1u);
        EXPECT_EQ(slots(), (Tags{1, 2, 3}));
        EXPECT_EQ(batch->children()->count(), 2u);
        EXPECT_EQ(a->children()->count(), 1u);
    }

    // A slot index past the end: the sprite takes the last slot instead.
    LogCapture logs;
    CCSprite* late = sprite(4);
    batch->CCNode::addChild(late, 0, 4);
    EXPECT_NO_THROW(batch->insertChildInAtlasAtIndex(late, 7));
    EXPECT_EQ(logs.count("the slot goes last"), 1u);
    EXPECT_EQ(slots(), (Tags{1, 2, 3, 4}));

    // A plain node slipped in under the node's own add: the slot search
    // passes over it and reads nothing of a sprite from it.
    a->CCNode::addChild(CCNode::node(), 1, 8);
    a->addChild(sprite(5), 1);
    EXPECT_EQ(slots(), (Tags{1, 2, 5, 3, 4}));
    CCNode* plainFirst = CCNode::node();
    CCSprite* b = sprite(6);
    batch->addChild(b, 3);
    b->CCNode::addChild(plainFirst, -2, 8);
    b->addChild(sprite(7), -1);
    EXPECT_EQ(slots(), (Tags{1, 2, 5, 3, 4, 7, 6}));
    EXPECT_EQ(logs.count(), 1u);
}

// The legal form of the refused adds above: the same subtrees made of sprites
// only take their slots in drawing order, down to the deepest.
TEST_F(BatchSlots, ASubtreeOfSpritesOnlyIsAcceptedWhole) {
    CCSprite* a = sprite(1);
    batch->addChild(a);
    for (bool onSprite : {false, true}) {
        SCOPED_TRACE(onSprite ? "on a batched sprite" : "on the batch");
        CCSprite* s = sprite(10);
        CCSprite* holder = sprite(11);
        s->addChild(holder, -1);
        CCSprite* middle = sprite(12);
        holder->addChild(middle, 0);
        middle->addChild(sprite(13));
        holder->addChild(sprite(14), 0);
        LogCapture logs;
        if (onSprite) a->addChild(s, 2);
        else batch->addChild(s, -1);
        EXPECT_EQ(logs.count(), 0u);
        EXPECT_EQ(s->parent(), onSprite ? static_cast<CCNode*>(a) : batch);
        if (onSprite) EXPECT_EQ(slots(), (Tags{1, 11, 12, 13, 14, 10}));
        else EXPECT_EQ(slots(), (Tags{11, 12, 13, 14, 10, 1}));
        s->removeFromParentAndCleanup(true);
        EXPECT_EQ(slots(), (Tags{1}));
    }
}

TEST_F(BatchSlots, ABatchNodeThatGoesAwayReleasesTheSpritesItBatched) {
    CCSprite* kept = sprite(1);
    kept->retain();
    {
        NSAutoreleasePool inner;
        CCSpriteBatchNode* b = CCSpriteBatchNode::batchNodeWithTexture(texture);
        b->addChild(kept);
        EXPECT_TRUE(kept->usesBatchNode());
    }
    // The batch and its atlas are gone: the sprite draws by itself again, and
    // changing it touches no freed atlas.
    expectSelfRendered(kept);
    kept->setColor(ccc3(1, 2, 3));
    kept->setPosition(ccp(5, 5));
    kept->release();
}

}  // namespace
