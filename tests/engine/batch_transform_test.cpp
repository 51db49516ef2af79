// The quads batched sprites write into their batch's atlas: their corners
// against the node tree's own transforms, the parent components a sprite
// takes on, hidden sprites, and when a quad is rewritten.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>

#include "engine/core/ccMacros.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureAtlas.h"
#include "gl_fixture.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

// One set of node properties for a sprite; skew defaults to zero, so cases written with five
// members carry no skew.
struct Pose {
    CGPoint position;
    float rotation;
    float scaleX, scaleY;
    CGPoint anchor;
    float skewX = 0, skewY = 0;
};

// Sets every Pose field, including a zero skew, so a sprite never keeps a property from an earlier
// pose.
void apply(CCSprite* s, const Pose& p) {
    s->setPosition(p.position);
    s->setRotation(p.rotation);
    s->setScaleX(p.scaleX);
    s->setScaleY(p.scaleY);
    s->setAnchorPoint(p.anchor);
    s->setSkewX(p.skewX);
    s->setSkewY(p.skewY);
}

// Each test gets its own 64 by 64 white texture and a batch node drawing from it. The pool member
// is built with the fixture, before SetUp runs, so objects autoreleased during the test are held
// by it.
class BatchTransform : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        texture = solidTexture(64, 64, kWhite);
        batch = CCSpriteBatchNode::batchNodeWithTexture(texture);
    }

    // The sprite shows the region w by h from the texture's origin; it has no slot until it is
    // added under the batch.
    CCSprite* sprite(float w, float h) { return CCSprite::spriteWithTexture(texture, CGRectMake(0, 0, w, h)); }

    // Reads the atlas itself at the sprite's index, so it shows what was written there, not the
    // sprite's own copy of its quad; only meaningful once the sprite has a slot.
    const _ccV3F_C4B_T2F_Quad& slot(CCSprite* s) { return batch->textureAtlas()->quads()[s->atlasIndex()]; }

    // The sprite's corners mapped by a transform (in pixels), against its slot.
    void expectSlotIs(CCSprite* s, const CGAffineTransform& t, float tolerance = 1e-3f) {
        // A reference into the atlas's storage, read before anything can change the atlas.
        const _ccV3F_C4B_T2F_Quad& q = slot(s);
        // The local box is built in pixels from the offset and the rect size, e.g. a 20 by 10
        // sprite at content scale 1 with zero offset gives bl (0,0), br (20,0), tl (0,10), tr
        // (20,10).
        CGPoint o = s->offsetPositionInPixels();
        CGSize r = s->textureRectInPixels().size;
        // Each corner keeps a reference to its vertex in the slot, so it is compared in place with
        // no copy.
        struct {
            const char* name;
            CGPoint local;
            const _ccV3F_C4B_T2F& v;
        } corners[] = {{"bl", o, q.bl},
                       {"br", ccp(o.x + r.width, o.y), q.br},
                       {"tl", ccp(o.x, o.y + r.height), q.tl},
                       {"tr", ccp(o.x + r.width, o.y + r.height), q.tr}};
        // Only x and y are compared here; tests that care about z check it on their own.
        for (const auto& c : corners) {
            CGPoint want = CGPointApplyAffineTransform(c.local, t);
            EXPECT_NEAR(c.v.vertices.x, want.x, tolerance) << c.name;
            EXPECT_NEAR(c.v.vertices.y, want.y, tolerance) << c.name;
        }
    }

    // Only positions are checked: a hidden sprite's slot may still hold colours and texture
    // coordinates.
    static bool isZeroQuad(const _ccV3F_C4B_T2F_Quad& q) {
        for (const _ccV3F_C4B_T2F* v : {&q.bl, &q.br, &q.tl, &q.tr})
            if (v->vertices.x != 0 || v->vertices.y != 0 || v->vertices.z != 0) return false;
        return true;
    }

    NSAutoreleasePool pool;
    CCTexture2D* texture = nullptr;
    CCSpriteBatchNode* batch = nullptr;
};

// The two poses of one parameterised case, the parent's and the child's, under the name that
// labels the case.
struct PoseCase {
    const char* name;
    Pose parent;
    Pose child;
};

// Failure messages name the case.
void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

// The fixture combined with a PoseCase parameter, so each listed case runs in its own fresh batch.
class BatchPoses : public BatchTransform, public ::testing::WithParamInterface<PoseCase> {};

// Without skew, a batched sprite's slot holds its corners exactly where the
// node tree would draw them: its own transform, then its parent sprite's.
TEST_P(BatchPoses, SlotCornersAreWhereTheNodeTreeWouldDrawThem) {
    const PoseCase& c = GetParam();
    CCSprite* parent = sprite(20, 10);
    CCSprite* child = sprite(6, 8);
    batch->addChild(parent);
    parent->addChild(child);
    apply(parent, c.parent);
    apply(child, c.child);
    // A nonzero z on the child only, so its slot's z can be told apart from the parent's.
    child->setVertexZ(3);
    // Draw writes the quads of marked sprites into their slots before they are read below.
    batch->draw();

    // The parent is a direct child of the batch, so its own transform alone places it.
    expectSlotIs(parent, parent->nodeToParentTransform());
    // Concat applies its first argument first: the child's own transform, then its parent's.
    expectSlotIs(child, CGAffineTransformConcat(child->nodeToParentTransform(), parent->nodeToParentTransform()));
    EXPECT_FLOAT_EQ(slot(child).tr.vertices.z, 3);
    EXPECT_FLOAT_EQ(slot(parent).tr.vertices.z, 0);
    // A draw leaves both sprites unmarked.
    EXPECT_FALSE(parent->dirty());
    EXPECT_FALSE(child->dirty());
}

// The case names become the test names, so each must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, BatchPoses,
    ::testing::Values(
        PoseCase{"identity", {{0, 0}, 0, 1, 1, {0.5f, 0.5f}}, {{0, 0}, 0, 1, 1, {0.5f, 0.5f}}},
        PoseCase{"moved", {{100, 50}, 0, 1, 1, {0.5f, 0.5f}}, {{7, -3}, 0, 1, 1, {0.5f, 0.5f}}},
        PoseCase{"turned", {{100, 50}, 90, 1, 1, {0.5f, 0.5f}}, {{7, 3}, -30, 1, 1, {0.5f, 0.5f}}},
        PoseCase{"scaled", {{10, 20}, 0, 2, 0.5f, {0, 0}}, {{4, 4}, 0, -1, 3, {1, 1}}},
        PoseCase{"everything", {{33, 44}, 37, 1.5f, 0.75f, {0.25f, 0.8f}}, {{-5, 9}, 200, 0.5f, 2, {0.6f, 0.1f}}}),
    [](const ::testing::TestParamInfo<PoseCase>& info) { return std::string(info.param.name); });

TEST_F(BatchTransform, SkewOfABatchChildIsAppliedNearestThePointButDeeperSpritesFollowTheNodeOrder) {
    CCSprite* top = sprite(10, 10);
    CCSprite* deep = sprite(4, 4);
    batch->addChild(top);
    top->addChild(deep);
    // Both sprites get the same pose: position (50,60), rotation 30, scale 2 by 0.5, centred
    // anchor, skew 20 by 10.
    Pose p{{50, 60}, 30, 2, 0.5f, {0.5f, 0.5f}, 20, 10};
    apply(top, p);
    apply(deep, p);
    batch->draw();

    // A child of the batch node: translate, rotate, scale, skew, minus the anchor.
    const float k = 0.017453292f;
    // Concat applies its first argument first, so the chain reads outward from the point: anchor,
    // skew, scale, rotation, position. With the 10 by 10 box and a centred anchor, bl (0,0)
    // becomes (-5,-5), about (-6.82,-5.88) after the skew and (-13.64,-2.94) after the scale.
    CGAffineTransform direct = CGAffineTransformMake(1, 0, 0, 1, -5, -5);
    // In this matrix form the y skew's tangent shifts y by x, and the x skew's tangent shifts x by
    // y.
    direct = CGAffineTransformConcat(direct, CGAffineTransformMake(1, tanf(10 * k), tanf(20 * k), 1, 0, 0));
    direct = CGAffineTransformConcat(direct, CGAffineTransformMake(2, 0, 0, 0.5f, 0, 0));
    // The angle is negated: the node's positive rotation turns clockwise here.
    direct = CGAffineTransformConcat(
        direct, CGAffineTransformMake(cosf(-30 * k), sinf(-30 * k), -sinf(-30 * k), cosf(-30 * k), 0, 0));
    direct = CGAffineTransformConcat(direct, CGAffineTransformMake(1, 0, 0, 1, 50, 60));
    expectSlotIs(top, direct);

    // Deeper: each sprite's part as the node tree has it (skew outside the scale).
    expectSlotIs(deep, CGAffineTransformConcat(deep->nodeToParentTransform(), top->nodeToParentTransform()));
}

TEST_F(BatchTransform, HonourBitsChooseWhichParentComponentsApply) {
    CCSprite* parent = sprite(20, 20);
    batch->addChild(parent);
    // The 20 by 20 parent at (100,50), turned 90 and doubled, so each honoured component moves the
    // child visibly.
    apply(parent, {{100, 50}, 90, 2, 2, {0.5f, 0.5f}});
    CCSprite* child = sprite(4, 4);
    parent->addChild(child);
    child->setPosition(ccp(5, 5));
    // The default centred anchor places the 4 by 4 child at (5,5) across 3 to 7 on both axes.
    const CGAffineTransform own = child->nodeToParentTransform();  // corners 3..7
    // Half the parent's 20 by 20 size, which applies even with no honour bits.
    const CGAffineTransform parentAnchor = CGAffineTransformMake(1, 0, 0, 1, -10, -10);

    struct Case {
        int32_t honor;
        CGAffineTransform parentPart;
    } cases[] = {
        {0, parentAnchor},
        {kCCHonorTranslate, CGAffineTransformConcat(parentAnchor, CGAffineTransformMake(1, 0, 0, 1, 100, 50))},
        {kCCHonorScale, CGAffineTransformConcat(parentAnchor, CGAffineTransformMake(2, 0, 0, 2, 0, 0))},
        {kCCHonorAll, parent->nodeToParentTransform()},
    };
    // Each case adds to the anchor offset only the parent components its bits allow; all bits give
    // the parent's full transform.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.honor);
        child->setHonorParentTransform(c.honor);
        // Marked by hand so the next draw recomputes the slot under the new bits.
        child->setDirty(true);
        batch->draw();
        expectSlotIs(child, CGAffineTransformConcat(own, c.parentPart));
    }
    // Honour bits 0: only the child's own box (3..7) shifted by the parent's anchor.
    child->setHonorParentTransform(0);
    child->setDirty(true);
    batch->draw();
    // Corner 3 minus the parent's anchor of 10 gives -7; corner 7 minus 10 gives -3.
    EXPECT_NEAR(slot(child).bl.vertices.x, -7, 1e-4);
    EXPECT_NEAR(slot(child).tr.vertices.y, -3, 1e-4);
}

TEST_F(BatchTransform, PositionsAreTakenInPixelsOnHighResolutionScreens) {
    // Content scale 2 holds for the test's scope, so one point is two pixels.
    ContentScale scale(2);
    CCSprite* s = sprite(4, 4);  // 8 x 8 pixels
    batch->addChild(s);
    s->setPosition(ccp(10, 10));
    batch->draw();
    // Position (10,10) is 20 pixels, less half of 8 pixels for the centred anchor: bl x is 16, tr
    // y is 20 plus 4, 24.
    EXPECT_FLOAT_EQ(slot(s).bl.vertices.x, 16);
    EXPECT_FLOAT_EQ(slot(s).tr.vertices.y, 24);
}

TEST_F(BatchTransform, HiddenSpritesAndSpritesUnderHiddenOnesKeepTheirSlotWithAZeroQuad) {
    CCSprite* parent = sprite(10, 10);
    CCSprite* child = sprite(4, 4);
    CCSprite* other = sprite(4, 4);
    batch->addChild(parent);
    parent->addChild(child);
    batch->addChild(other);
    parent->setPosition(ccp(30, 30));
    other->setPosition(ccp(60, 60));
    batch->draw();
    // Copied, not referenced, so it can be compared with the slot after hiding and showing.
    const _ccV3F_C4B_T2F_Quad shown = slot(parent);
    ASSERT_FALSE(isZeroQuad(shown));

    parent->setVisible(false);
    batch->draw();
    EXPECT_TRUE(isZeroQuad(slot(parent)));
    EXPECT_TRUE(isZeroQuad(slot(child)));
    EXPECT_FALSE(isZeroQuad(slot(other)));
    // Hiding keeps all three slots: the atlas neither shrinks nor shifts its indices.
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 3u);
    EXPECT_EQ(parent->atlasIndex(), 0u);
    EXPECT_FALSE(parent->dirty());

    parent->setVisible(true);
    batch->draw();
    // Shown again, the parent's slot comes back byte for byte as first written.
    EXPECT_EQ(std::memcmp(&slot(parent), &shown, sizeof shown), 0);
    EXPECT_FALSE(isZeroQuad(slot(child)));

    // Only the child hidden.
    child->setVisible(false);
    batch->draw();
    EXPECT_TRUE(isZeroQuad(slot(child)));
    EXPECT_FALSE(isZeroQuad(slot(parent)));
}

TEST_F(BatchTransform, MovingASpriteMarksItsSubtreeOnceUntilItIsRedrawn) {
    CCSprite* parent = sprite(10, 10);
    CCSprite* child = sprite(4, 4);
    CCSprite* grandchild = sprite(2, 2);
    batch->addChild(parent);
    parent->addChild(child);
    child->addChild(grandchild);
    batch->draw();
    ASSERT_FALSE(parent->dirty());
    ASSERT_FALSE(grandchild->dirty());

    parent->setPosition(ccp(3, 3));
    EXPECT_TRUE(parent->dirty());
    EXPECT_TRUE(child->dirty());
    EXPECT_TRUE(grandchild->dirty());

    // Already marked: a second change does not walk the subtree again.
    grandchild->setDirty(false);
    parent->setRotation(10);
    // The parent was already marked, so the rotation leaves the grandchild as set.
    EXPECT_FALSE(grandchild->dirty());

    // Redrawn: the next change walks again.
    batch->draw();
    EXPECT_FALSE(child->dirty());
    parent->setScale(2);
    EXPECT_TRUE(grandchild->dirty());
    batch->draw();

    // Every setter that moves the quad marks it.
    struct Setter {
        const char* name;
        std::function<void(CCSprite*)> set;
    } setters[] = {
        {"position", [](CCSprite* s) { s->setPosition(ccp(1, 2)); }},
        {"positionInPixels", [](CCSprite* s) { s->setPositionInPixels(ccp(2, 1)); }},
        {"rotation", [](CCSprite* s) { s->setRotation(45); }},
        {"skewX", [](CCSprite* s) { s->setSkewX(5); }},
        {"skewY", [](CCSprite* s) { s->setSkewY(5); }},
        {"scaleX", [](CCSprite* s) { s->setScaleX(3); }},
        {"scaleY", [](CCSprite* s) { s->setScaleY(3); }},
        {"scale", [](CCSprite* s) { s->setScale(4); }},
        {"vertexZ", [](CCSprite* s) { s->setVertexZ(1); }},
        {"anchorPoint", [](CCSprite* s) { s->setAnchorPoint(ccp(0, 1)); }},
        {"visible", [](CCSprite* s) { s->setVisible(true); }},
    };
    // Each setter on the child marks the child and the grandchild but not the parent; the draw
    // clears them before the next setter. Visible set to true marks even though it was already
    // true.
    for (const Setter& s : setters) {
        SCOPED_TRACE(s.name);
        s.set(child);
        EXPECT_TRUE(child->dirty());
        EXPECT_TRUE(grandchild->dirty());
        EXPECT_FALSE(parent->dirty());
        batch->draw();
    }
}

TEST_F(BatchTransform, RectFlipAndColourChangesTouchOnlyTheSpriteUnlessItsSizeChanges) {
    CCSprite* parent = sprite(10, 10);
    CCSprite* child = sprite(4, 4);
    batch->addChild(parent);
    parent->addChild(child);
    batch->draw();

    // Another region of the same size leaves the anchor, and the child, where they were.
    parent->setTextureRect(CGRectMake(2, 2, 10, 10));
    EXPECT_TRUE(parent->dirty());
    EXPECT_FALSE(child->dirty());
    batch->draw();
    // Another size moves the anchor in pixels: the child goes with it.
    parent->setTextureRect(CGRectMake(0, 0, 12, 12));
    EXPECT_TRUE(parent->dirty());
    EXPECT_TRUE(child->dirty());
    batch->draw();
    expectSlotIs(child, CGAffineTransformConcat(child->nodeToParentTransform(), parent->nodeToParentTransform()));
    parent->setFlipX(true);
    EXPECT_TRUE(parent->dirty());
    EXPECT_FALSE(child->dirty());
    batch->draw();

    // A colour with a slot is written at once, without waiting for a draw.
    parent->setColor(ccc3(10, 20, 30));
    EXPECT_FALSE(parent->dirty());
    EXPECT_EQ(slot(parent).tl.colors, ccc4(10, 20, 30, 255));
    parent->setOpacity(0);
    // At opacity 0 all four channels are expected to be zero.
    EXPECT_EQ(slot(parent).br.colors, ccc4(0, 0, 0, 0));
    // The child's colour is not touched by its parent's.
    EXPECT_EQ(slot(child).br.colors, ccc4(255, 255, 255, 255));

    // Without a slot the sprite is only marked.
    CCSprite* loose = batch->createSpriteWithRect(CGRectMake(0, 0, 2, 2));
    ASSERT_FALSE(loose->dirty());
    loose->setColor(ccc3(1, 2, 3));
    EXPECT_TRUE(loose->dirty());
    EXPECT_EQ(loose->quad().tl.colors, ccc4(1, 2, 3, 255));
    EXPECT_EQ(batch->textureAtlas()->totalQuads(), 2u);

    // A self-rendered sprite is never marked.
    CCSprite* alone = sprite(2, 2);
    alone->setPosition(ccp(4, 4));
    alone->setColor(ccc3(4, 5, 6));
    EXPECT_FALSE(alone->dirty());
}

// A sprite that only moved rewrites just its corners; whatever else happens
// to it, or around it in the atlas, its slot must end up byte for byte as a
// sprite made afresh in the same state writes it, and its quad must read the
// same. Every edit follows a few moves and draws, and every shuffle of the
// batch around it.
TEST_F(BatchTransform, ASlotEndsAsAFreshSpriteWritesItWhateverHappenedBefore) {
    struct Edit {
        const char* name;
        std::function<void(CCSprite*)> apply;
    };
    const Edit edits[] = {
        {"moved", [](CCSprite* s) { s->setPosition(ccp(31.25f, 17.5f)); }},
        {"coloured", [](CCSprite* s) { s->setColor(ccc3(10, 200, 30)); }},
        {"faded", [](CCSprite* s) { s->setOpacity(100); }},
        {"new rect", [](CCSprite* s) { s->setTextureRect(CGRectMake(8, 4, 12, 20)); }},
        {"flipped",
         [](CCSprite* s) {
             s->setFlipX(true);
             s->setFlipY(true);
         }},
        {"new frame",
         [this](CCSprite* s) {
             s->setDisplayFrame(CCSpriteFrame::frameWithTexture(texture, CGRectMake(16, 16, 8, 8), false, ccp(2, -1),
                                                                CGSizeMake(14, 12)));
         }},
        {"turned and scaled",
         [](CCSprite* s) {
             s->setRotation(33);
             s->setScaleX(1.5f);
             s->setScaleY(-0.5f);
         }},
    };
    // Each shuffle returns the batch the sprite ends up in, which the edit's draw must use.
    struct Shuffle {
        const char* name;
        std::function<CCSpriteBatchNode*(CCSpriteBatchNode* home, CCSprite* s)> apply;  // the batch it ends in
    };
    const Shuffle shuffles[] = {
        {"nothing", [](CCSpriteBatchNode* home, CCSprite*) { return home; }},
        {"a sprite put in before it",
         [this](CCSpriteBatchNode* home, CCSprite*) {
             // Z -1 puts the new sprite between the z -5 sprite and s, at z 0.
             home->addChild(sprite(3, 3), -1);
             return home;
         }},
        {"the sprite before it taken out",
         [](CCSpriteBatchNode* home, CCSprite*) {
             // Index 0 is the z -5 sprite, the one just before s.
             home->removeChildAtIndex(0, true);
             return home;
         }},
        {"reordered",
         [](CCSpriteBatchNode* home, CCSprite* s) {
             // Z 7 puts s after the z 3 sprite, so its slot moves.
             home->reorderChild(s, 7);
             return home;
         }},
        {"hidden, drawn, shown",
         [](CCSpriteBatchNode* home, CCSprite* s) {
             s->setVisible(false);
             home->draw();
             s->setVisible(true);
             return home;
         }},
        {"moved to another batch",
         [this](CCSpriteBatchNode* home, CCSprite* s) {
             CCSpriteBatchNode* other = CCSpriteBatchNode::batchNodeWithTexture(texture);
             other->addChild(sprite(5, 5));
             // Holds s while it is out of every batch, since the removal does not clean it up.
             Ref<CCSprite> keep(s);
             home->removeChild(s, false);
             other->addChild(s);
             return other;
         }},
    };

    // Six shuffles by seven edits: 42 combinations, each built from scratch.
    for (const Shuffle& shuffle : shuffles)
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(shuffle.name) + ", then " + edit.name);
            CCSpriteBatchNode* home = CCSpriteBatchNode::batchNodeWithTexture(texture);
            home->addChild(sprite(6, 6), -5);
            CCSprite* s = sprite(10, 14);
            home->addChild(s);
            home->addChild(sprite(4, 4), 3);
            // Three moves with draws, so the edit lands on a sprite whose last rewrite touched
            // only its corners.
            for (int i = 0; i < 3; ++i) {
                s->setPosition(ccp(5.5f * i, 3.0f + i));
                home->draw();
            }
            CCSpriteBatchNode* now = shuffle.apply(home, s);
            edit.apply(s);
            now->draw();

            CCSprite* fresh = sprite(10, 14);
            // The position the loop left s at: 5.5 times 2 is 11, 3 plus 2 is 5.
            fresh->setPosition(ccp(11, 5));
            edit.apply(fresh);
            CCSpriteBatchNode* freshBatch = CCSpriteBatchNode::batchNodeWithTexture(texture);
            freshBatch->addChild(fresh);
            freshBatch->draw();

            // Read from the batch the sprite ended in, at the index it has now.
            const _ccV3F_C4B_T2F_Quad& got = now->textureAtlas()->quads()[s->atlasIndex()];
            const _ccV3F_C4B_T2F_Quad& want = freshBatch->textureAtlas()->quads()[fresh->atlasIndex()];
            EXPECT_EQ(std::memcmp(&got, &want, sizeof got), 0);
            _ccV3F_C4B_T2F_Quad read = s->quad();
            EXPECT_EQ(std::memcmp(&read, &got, sizeof got), 0);
        }
}

// Whether a sprite's own transform alone places its quad follows its parent:
// moved from the batch to under another sprite and back, its corners follow.
TEST_F(BatchTransform, ASpriteMovedUnderAnotherAndBackFollowsItsNewParent) {
    CCSprite* holder = sprite(20, 20);
    CCSprite* s = sprite(6, 4);
    batch->addChild(holder);
    batch->addChild(s);
    holder->setPosition(ccp(100, 40));
    holder->setRotation(90);
    s->setPosition(ccp(3, 7));
    batch->draw();
    // As a direct child of the batch, s ignores the turned holder.
    expectSlotIs(s, s->nodeToParentTransform());

    Ref<CCSprite> keep(s);
    batch->removeChild(s, false);
    holder->addChild(s);
    batch->draw();
    expectSlotIs(s, CGAffineTransformConcat(s->nodeToParentTransform(), holder->nodeToParentTransform()));
    s->setPosition(ccp(-2, 5));
    batch->draw();
    expectSlotIs(s, CGAffineTransformConcat(s->nodeToParentTransform(), holder->nodeToParentTransform()));

    holder->removeChild(s, false);
    batch->addChild(s);
    s->setPosition(ccp(9, 9));
    batch->draw();
    expectSlotIs(s, s->nodeToParentTransform());

    // The parent set directly, as the node tree does.
    s->setParent(holder);
    s->setDirty(true);
    batch->draw();
    expectSlotIs(s, CGAffineTransformConcat(s->nodeToParentTransform(), holder->nodeToParentTransform()));
    // Puts back the parent that matches the batch's children.
    s->setParent(batch);
}

// A sprite pointed at another slot and marked dirty (as a tile map reuses a
// sprite for another cell) writes its whole quad there, not only corners.
TEST_F(BatchTransform, ASpritePointedAtAnotherSlotAndMarkedWritesItsWholeQuadThere) {
    CCSprite* mover = sprite(10, 10);
    // A region starting at 32 of 64 pixels, coloured, so its slot differs from the mover's in
    // colour and texture coordinates.
    CCSprite* other = CCSprite::spriteWithTexture(texture, CGRectMake(32, 32, 16, 16));
    batch->addChild(mover);
    batch->addChild(other);
    other->setColor(ccc3(1, 2, 3));
    for (int i = 0; i < 3; ++i) {
        mover->setPosition(ccp(i, 2 * i));
        batch->draw();
    }
    // Pointed at the other sprite's slot after draws that rewrote only its corners.
    mover->setAtlasIndex(other->atlasIndex());
    mover->setDirty(true);
    // Called directly, with no draw, so only the mover's own update writes the slot.
    mover->updateTransform();
    const _ccV3F_C4B_T2F_Quad& q = slot(other);
    _ccV3F_C4B_T2F_Quad want = mover->quad();
    EXPECT_EQ(std::memcmp(&q, &want, sizeof q), 0);
    // Colour and texture coordinates come from the mover: white, and u 0 because its region starts
    // at x 0 where the other's starts at 32 of 64, u 0.5.
    EXPECT_EQ(q.tl.colors, ccc4(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0);
}

}  // namespace
