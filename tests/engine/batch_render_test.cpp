// A tree of sprites drawn through a batch node looks the same as the same
// tree drawn sprite by sprite, edits between frames reach the screen, and
// what is drawn after a batch is blended as usual.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/support/CGPointExtension.h"
#include "sprite_fixture.h"

using namespace lqtest;

namespace {

// 64 x 32: quadrants in 0..32, a red square at 32..48 and a green one at 48..64 (top rows).
RGBA sheetColour(int x, int y) {
    if (x < 32) return quadrantColour(x, y, 32, 32);
    if (y >= 16) return kClear;
    return x < 48 ? kRed : kGreen;
}

const CGRect kQuadrants = CGRectMake(0, 0, 32, 32);
const CGRect kRedSquare = CGRectMake(32, 0, 16, 16);
const CGRect kGreenSquare = CGRectMake(48, 0, 16, 16);

class BatchRender : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        sheet = textureFromBuffer(patternBuffer(64, 32, sheetColour), true);
    }

    const uint8_t* at(float x, float y) { return pixel(static_cast<int>(x), static_cast<int>(480 - y)); }

    // The same tree under `root`: mirrored, turned, scaled, tinted, faded and nested sprites.
    void build(CCNode* root) {
        auto add = [&](CCNode* parent, CGRect rect, CGPoint p, int z = 0) {
            CCSprite* s = CCSprite::spriteWithTexture(sheet, rect);
            s->setPosition(p);
            parent->addChild(s, z);
            return s;
        };
        add(root, kQuadrants, ccp(40, 440));
        add(root, kQuadrants, ccp(100, 440))->setFlipX(true);
        add(root, kQuadrants, ccp(160, 440))->setFlipY(true);
        add(root, kQuadrants, ccp(220, 440))->setRotation(90);
        add(root, kQuadrants, ccp(280, 440))->setColor(ccc3(0, 255, 255));
        CCSprite* big = add(root, kQuadrants, ccp(60, 360));
        big->setScale(2);
        big->setOpacity(128);
        // Nested: a turned parent whose children sit under and over it.
        CCSprite* parent = add(root, kRedSquare, ccp(180, 360));
        parent->setRotation(180);
        parent->setScale(2);
        CCSprite* under = add(parent, kGreenSquare, ccp(8, 8), -1);
        under->setScale(1.5f);
        CCSprite* over = add(parent, kQuadrants, ccp(16, 16), 1);
        over->setScale(0.25f);
        // Mirrored and turned together, with a child of its own.
        CCSprite* both = add(root, kQuadrants, ccp(270, 360));
        both->setFlipX(true);
        both->setRotation(-90);
        add(both, kRedSquare, ccp(32, 32))->setScale(0.5f);
    }

    // Shows the scene and returns the frame it gives.
    lqImageBuffer show(CCScene* scene) {
        if (director->runningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        refresh(2);
        return view->layerContents();
    }

    lqImageBuffer render(bool batched) {
        CCScene* scene = CCScene::node();
        if (batched) {
            CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(sheet);
            build(batch);
            scene->addChild(batch);
            // An empty batch node draws nothing.
            CCSpriteBatchNode* empty = CCSpriteBatchNode::batchNodeWithTexture(sheet);
            empty->setPosition(ccp(160, 100));
            scene->addChild(empty);
        } else {
            CCNode* plain = CCNode::node();
            build(plain);
            scene->addChild(plain);
        }
        return show(scene);
    }

    CCTexture2D* sheet = nullptr;
};

TEST_F(BatchRender, BatchedTreeMatchesTheSameTreeDrawnSpriteBySprite) {
    lqImageBuffer alone = render(false);
    lqImageBuffer batched = render(true);
    saveShot(alone, "batch_reference");
    saveShot(batched, "batch_batched");
    ASSERT_EQ(alone.width, batched.width);
    ASSERT_EQ(alone.height, batched.height);

    int lit = 0;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            const uint8_t* a = alone.at(x, y);
            if (a[0] || a[1] || a[2]) ++lit;
        }
    EXPECT_GT(lit, 8000);
    EXPECT_EQ(differingPixels(alone, batched), 0);

    // Spot checks on the batched frame. The turned parent (red, 164..196 x
    // 344..376) lies over its negative-z child (green, 156..204 x 336..384);
    // its positive-z child (quadrants turned half round, 156..172 x 336..352)
    // lies over both.
    EXPECT_TRUE(colourNear(at(166, 370), kRed));
    EXPECT_TRUE(colourNear(at(159, 370), kGreen));
    EXPECT_TRUE(colourNear(at(160, 348), kWhite));
    EXPECT_TRUE(colourNear(at(168, 340), kRed));
    EXPECT_TRUE(colourNear(at(160, 100), {0, 0, 0, 255}));
}

// What reaches the screen after a batch was drawn and then changed: edits made
// between two frames show exactly as a tree built in the final state shows.
struct EditCase {
    const char* what;
    std::function<void(CCSpriteBatchNode*, std::vector<CCSprite*>&, CCTexture2D*)> edit;
};

CCSprite* spriteAt(CCTexture2D* sheet, CGRect rect, CGPoint p) {
    CCSprite* s = CCSprite::spriteWithTexture(sheet, rect);
    s->setPosition(p);
    return s;
}

const EditCase kEdits[] = {
    {"two sprites moved",
     [](auto*, auto& s, auto*) {
         s[1]->setPosition(ccpAdd(s[1]->position(), ccp(0, -60)));
         s[4]->setPosition(ccpAdd(s[4]->position(), ccp(10, -60)));
     }},
    {"a still sprite tinted", [](auto*, auto& s, auto*) { s[3]->setColor(ccc3(0, 255, 255)); }},
    {"a still sprite faded", [](auto*, auto& s, auto*) { s[2]->setOpacity(64); }},
    {"a tint and a move far apart",
     [](auto*, auto& s, auto*) {
         s[5]->setColor(ccc3(255, 0, 255));
         s[0]->setPosition(ccpAdd(s[0]->position(), ccp(0, -60)));
     }},
    {"inserted ahead of all",
     [](auto* b, auto&, auto* sheet) { b->addChild(spriteAt(sheet, kQuadrants, ccp(160, 300)), -1); }},
    {"inserted between two",
     [](auto* b, auto&, auto* sheet) { b->addChild(spriteAt(sheet, kRedSquare, ccp(160, 300)), 5); }},
    {"inserted under a batched sprite",
     [](auto*, auto& s, auto* sheet) { s[2]->addChild(spriteAt(sheet, kQuadrants, ccp(16, -40)), -1); }},
    {"removed", [](auto* b, auto& s, auto*) { b->removeChild(s[1], true); }},
    {"reordered to the end", [](auto* b, auto& s, auto*) { b->reorderChild(s[0], 11); }},
    {"hidden", [](auto*, auto& s, auto*) { s[4]->setVisible(false); }},
    {"a parent moved with its child", [](auto*, auto& s, auto*) { s[5]->setPosition(ccp(200, 300)); }},
    {"several in one frame",
     [](auto* b, auto& s, auto* sheet) {
         s[0]->setPosition(ccpAdd(s[0]->position(), ccp(0, -60)));
         s[5]->setColor(ccc3(255, 0, 255));
         b->removeChild(s[2], true);
         b->addChild(spriteAt(sheet, kGreenSquare, ccp(160, 300)), 3);
         s[4]->setOpacity(100);
         b->reorderChild(s[1], 12);
     }},
};

TEST_F(BatchRender, EditsBetweenFramesShowAsAFreshTreeInTheFinalState) {
    // Six sprites in a row at z 0, 2, .. 10 (room to insert between them),
    // each overlapping the next; the last has a child over it.
    auto tree = [&](CCScene* scene, std::vector<CCSprite*>& s) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(sheet);
        const CGRect pictures[] = {kQuadrants, kRedSquare, kGreenSquare};
        s.clear();
        for (int i = 0; i < 6; ++i) {
            CCSprite* sprite = spriteAt(sheet, pictures[i % 3], ccp(30 + 24 * i, 440));
            if (i % 3) sprite->setScale(2);
            batch->addChild(sprite, 2 * i);
            s.push_back(sprite);
        }
        s[5]->addChild(spriteAt(sheet, kQuadrants, ccp(8, -16)), 1);
        scene->addChild(batch);
        return batch;
    };
    for (const EditCase& c : kEdits) {
        SCOPED_TRACE(c.what);
        std::vector<CCSprite*> sprites;
        CCScene* fresh = CCScene::node();
        c.edit(tree(fresh, sprites), sprites, sheet);
        lqImageBuffer want = show(fresh);

        CCScene* drawn = CCScene::node();
        CCSpriteBatchNode* batch = tree(drawn, sprites);
        lqImageBuffer before = show(drawn);
        c.edit(batch, sprites, sheet);
        refresh(2);
        lqImageBuffer got = view->layerContents();

        EXPECT_GT(differingPixels(before, want), 100) << "the edit must show";
        EXPECT_EQ(differingPixels(want, got), 0);
        if (differingPixels(want, got)) {
            saveShot(want, std::string("batch_edit_want_") + c.what);
            saveShot(got, std::string("batch_edit_got_") + c.what);
        }
    }
}

// A parent sprite that changes size moves its anchor in pixels, and with it
// every sprite under it: batched children must follow at once, as the same
// children drawn one by one do, not when something else next moves them.
struct ResizeCase {
    const char* what;
    // Given the parent, its child and grandchild; before the first frame.
    std::function<void(CCSprite*, CCSprite*, CCSprite*)> setUp;
    std::function<void(CCSprite*, CCSprite*, CCSprite*)> edit;
    // Honour bits mean nothing to sprites drawn one by one: such a change is
    // checked against a batch built with it in place.
    bool honourBits = false;
};

const auto kNoSetUp = [](CCSprite*, CCSprite*, CCSprite*) {};

// 40 x 24 untrimmed, the green square 6 right of and 4 below its middle.
CCSpriteFrame* trimmedGreen(CCTexture2D* sheet) {
    return CCSpriteFrame::frameWithTexture(sheet, kGreenSquare, false, ccp(6, -4), CGSizeMake(40, 24));
}

TEST_F(BatchRender, ChildrenFollowABatchedParentThatChangesSize) {
    const ResizeCase cases[] = {
        {"the parent's rect to another size", kNoSetUp, [](auto* p, auto*, auto*) { p->setTextureRect(kRedSquare); }},
        {"the parent shows a frame of another untrimmed size", kNoSetUp,
         [&](auto* p, auto*, auto*) { p->setDisplayFrame(trimmedGreen(sheet)); }},
        {"the parent's content size set", kNoSetUp,
         [](auto* p, auto*, auto*) { p->setContentSize(CGSizeMake(48, 20)); }},
        {"the parent's content size in pixels set", kNoSetUp,
         [](auto* p, auto*, auto*) { p->setContentSizeInPixels(CGSizeMake(20, 44)); }},
        {"the middle sprite's rect to another size", kNoSetUp,
         [](auto*, auto* c, auto*) { c->setTextureRect(kQuadrants); }},
        {"the middle sprite's anchor moved", kNoSetUp, [](auto*, auto* c, auto*) { c->setAnchorPoint(ccp(0, 1)); }},
        {"the parent flipped across", kNoSetUp, [](auto* p, auto*, auto*) { p->setFlipX(true); }},
        {"the parent flipped upside down", kNoSetUp, [](auto* p, auto*, auto*) { p->setFlipY(true); }},
        {"a trimmed parent flipped both ways", [&](auto* p, auto*, auto*) { p->setDisplayFrame(trimmedGreen(sheet)); },
         [](auto* p, auto*, auto*) {
             p->setFlipX(true);
             p->setFlipY(true);
         }},
        {"the parent resized, then its child moved, in one frame", kNoSetUp,
         [](auto* p, auto* c, auto*) {
             p->setTextureRect(kRedSquare);
             c->setPosition(ccp(30, 44));
         }},
        {"the child moved, then the parent resized, in one frame", kNoSetUp,
         [](auto* p, auto* c, auto*) {
             c->setPosition(ccp(30, 44));
             p->setTextureRect(kRedSquare);
         }},
        {"the middle sprite takes its parent's whole transform again",
         [](auto*, auto* c, auto*) { c->setHonorParentTransform(kCCHonorTranslate); },
         [](auto*, auto* c, auto*) { c->setHonorParentTransform(kCCHonorAll); }},
        {"the middle sprite takes only its parent's position", kNoSetUp,
         [](auto*, auto* c, auto*) { c->setHonorParentTransform(kCCHonorTranslate); }, true},
    };
    // A turned, scaled parent over the quadrants; a red child beside it and a
    // small green grandchild beside that.
    auto tree = [&](CCScene* scene, bool batched, const ResizeCase& c) {
        CCNode* root = batched ? static_cast<CCNode*>(CCSpriteBatchNode::batchNodeWithTexture(sheet)) : CCNode::node();
        CCSprite* parent = spriteAt(sheet, kQuadrants, ccp(160, 300));
        parent->setRotation(90);
        parent->setScale(2);
        root->addChild(parent);
        CCSprite* child = spriteAt(sheet, kRedSquare, ccp(44, 20));
        parent->addChild(child);
        CCSprite* grandchild = spriteAt(sheet, kGreenSquare, ccp(24, 8));
        grandchild->setScale(0.5f);
        child->addChild(grandchild);
        scene->addChild(root);
        c.setUp(parent, child, grandchild);
        return std::vector<CCSprite*>{parent, child, grandchild};
    };
    auto drawnThenEdited = [&](bool batched, const ResizeCase& c, lqImageBuffer* before) {
        CCScene* scene = CCScene::node();
        std::vector<CCSprite*> s = tree(scene, batched, c);
        *before = show(scene);
        c.edit(s[0], s[1], s[2]);
        refresh(2);
        return view->layerContents();
    };
    for (const ResizeCase& c : cases) {
        SCOPED_TRACE(c.what);
        lqImageBuffer want, before, ignored;
        if (c.honourBits) {
            CCScene* fresh = CCScene::node();
            std::vector<CCSprite*> s = tree(fresh, true, c);
            c.edit(s[0], s[1], s[2]);
            want = show(fresh);
        } else {
            want = drawnThenEdited(false, c, &ignored);
        }
        lqImageBuffer got = drawnThenEdited(true, c, &before);

        EXPECT_GT(differingPixels(before, got), 30) << "the change must show";
        EXPECT_EQ(differingPixels(want, got), 0);
        if (differingPixels(want, got)) {
            saveShot(want, std::string("batch_resize_want_") + c.what);
            saveShot(got, std::string("batch_resize_got_") + c.what);
        }
    }
}

// A batch that blends its own way sets the usual blend again after drawing:
// a premultiplied sprite drawn next relies on it.
TEST_F(BatchRender, ASpriteDrawnAfterABatchOfAnotherBlendUsesTheUsualOne) {
    struct Case {
        const char* what;
        bool premultiplied;
        _ccBlendFunc own;  // {0, 0}: what the texture asks for
        RGBA batchWant;
    } cases[] = {
        // Straight alpha: half of the red sprite over half of the blue behind.
        {"texture without premultiplied alpha", false, {0, 0}, {128, 0, 64, 255}},
        {"added light", true, {GL_ONE, GL_ONE}, {128, 0, 128, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCScene* scene = CCScene::node();
        scene->addChild(CCLayerColor::layerWithColor(ccc4(0, 0, 128, 255)));
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(solidTexture(16, 16, kRed, c.premultiplied));
        if (c.own.src) batch->setBlendFunc(c.own);
        CCSprite* inBatch = CCSprite::spriteWithTexture(batch->texture());
        inBatch->setPosition(ccp(80, 400));
        inBatch->setOpacity(128);
        batch->addChild(inBatch);
        scene->addChild(batch);
        // Half-covering white, premultiplied: (128, 128, 128, 128).
        CCSprite* after = CCSprite::spriteWithTexture(solidTexture(16, 16, kWhite, true));
        after->setPosition(ccp(240, 400));
        after->setOpacity(128);
        scene->addChild(after);
        show(scene);

        // Colour only: what alpha the frame keeps does not show.
        auto seen = [&](float x, float y) {
            const uint8_t* p = at(x, y);
            return RGBA{p[0], p[1], p[2], 255};
        };
        EXPECT_TRUE(colourNear(seen(80, 400).data(), c.batchWant));
        // Added light would give (128, 128, 255), straight alpha (64, 64, 128).
        EXPECT_TRUE(colourNear(seen(240, 400).data(), {128, 128, 192, 255}));
    }
}

// Skew along either axis alone, or both: batched sprites draw as the same
// sprites drawn one by one, whether a child of the batch node (built
// directly) or under another sprite (walked up to the batch node).
TEST_F(BatchRender, SpritesSkewedAlongEitherAxisDrawAsTheSameSpritesAlone) {
    const struct {
        const char* what;
        float skewX, skewY;
    } cases[] = {{"along y only", 0, 30}, {"along x only", 30, 0}, {"along both", -20, 15}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto frame = [&](bool batched, bool skewed) {
            CCScene* scene = CCScene::node();
            CCNode* root =
                batched ? static_cast<CCNode*>(CCSpriteBatchNode::batchNodeWithTexture(sheet)) : CCNode::node();
            CCSprite* top = spriteAt(sheet, kQuadrants, ccp(90, 380));
            top->setScale(2);
            root->addChild(top);
            CCSprite* parent = spriteAt(sheet, kRedSquare, ccp(220, 200));
            parent->setRotation(90);
            root->addChild(parent);
            CCSprite* nested = spriteAt(sheet, kQuadrants, ccp(8, -40));
            nested->setScale(1.5f);
            parent->addChild(nested);
            if (skewed) {
                for (CCSprite* s : {top, nested}) {
                    s->setSkewX(c.skewX);
                    s->setSkewY(c.skewY);
                }
            }
            scene->addChild(root);
            return show(scene);
        };
        lqImageBuffer upright = frame(false, false);
        lqImageBuffer alone = frame(false, true);
        lqImageBuffer batched = frame(true, true);
        EXPECT_GT(differingPixels(upright, alone), 400) << "the skew must show";
        EXPECT_EQ(differingPixels(alone, batched), 0);
        if (differingPixels(alone, batched)) {
            saveShot(alone, std::string("batch_skew_want_") + c.what);
            saveShot(batched, std::string("batch_skew_got_") + c.what);
        }
    }
}

// Renumbering the slots in drawing order moves no quad: every sprite stays
// where it was drawn, at once and in later frames, also once a sprite that
// does not move is tinted or faded, and once another moves.
TEST_F(BatchRender, SpritesStayWhereTheyWereDrawnWhenTheBatchRenumbersItsSlots) {
    // Four sprites, one with children on either side of it in drawing order.
    auto tree = [&](CCScene* scene, std::vector<CCSprite*>& s) {
        CCSpriteBatchNode* batch = CCSpriteBatchNode::batchNodeWithTexture(sheet);
        const CGRect pictures[] = {kQuadrants, kRedSquare, kGreenSquare, kQuadrants};
        s.clear();
        for (int i = 0; i < 4; ++i) {
            CCSprite* sprite = spriteAt(sheet, pictures[i], ccp(40 + 60 * i, 440));
            batch->addChild(sprite, i);
            s.push_back(sprite);
        }
        CCSprite* under = spriteAt(sheet, kGreenSquare, ccp(0, 0));
        under->setScale(2);
        s[3]->addChild(under, -1);
        CCSprite* over = spriteAt(sheet, kRedSquare, ccp(32, 32));
        s[3]->addChild(over, 1);
        s.push_back(under);
        s.push_back(over);
        scene->addChild(batch);
        return batch;
    };
    // Where each sprite ends up, taken a step at a time over several frames:
    // a slot then holds corners its sprite has not been given back.
    const CGPoint kMoves[] = {ccp(0, -100), ccp(20, -150), ccp(-10, -200), ccp(0, -250), ccp(8, -8), ccp(-4, 12)};
    auto moveStep = [&](std::vector<CCSprite*>& s, float part) {
        for (size_t i = 0; i < s.size(); ++i) s[i]->setPosition(ccpAdd(s[i]->position(), ccpMult(kMoves[i], part)));
    };
    auto tint = [](std::vector<CCSprite*>& s) {
        s[1]->setColor(ccc3(0, 255, 255));
        s[2]->setOpacity(100);
        s[4]->setColor(ccc3(255, 0, 255));
    };

    // The final picture of each step, from trees built that way.
    std::vector<CCSprite*> f;
    CCScene* moved = CCScene::node();
    tree(moved, f);
    moveStep(f, 1);
    lqImageBuffer wantMoved = show(moved);
    CCScene* tinted = CCScene::node();
    tree(tinted, f);
    moveStep(f, 1);
    tint(f);
    lqImageBuffer wantTinted = show(tinted);
    CCScene* last = CCScene::node();
    tree(last, f);
    moveStep(f, 1);
    tint(f);
    f[0]->setPosition(ccpAdd(f[0]->position(), ccp(0, 60)));
    lqImageBuffer wantLast = show(last);

    std::vector<CCSprite*> s;
    CCScene* drawn = CCScene::node();
    CCSpriteBatchNode* batch = tree(drawn, s);
    lqImageBuffer first = show(drawn);
    for (int i = 0; i < 4; ++i) {
        moveStep(s, 0.25f);
        refresh(1);
    }
    ASSERT_EQ(differingPixels(wantMoved, view->layerContents()), 0);
    ASSERT_GT(differingPixels(first, wantMoved), 500) << "the moves must show";

    EXPECT_EQ(batch->rebuildIndexInOrder(batch, 0), 6u);
    for (uint32_t i = 0; i < 6; ++i) EXPECT_EQ(batch->descendants()->objectAtIndexAs<CCSprite>(i)->atlasIndex(), i);
    refresh(1);
    EXPECT_EQ(differingPixels(wantMoved, view->layerContents()), 0) << "at once";
    refresh(3);
    EXPECT_EQ(differingPixels(wantMoved, view->layerContents()), 0) << "frames later";

    tint(s);
    refresh(2);
    EXPECT_EQ(differingPixels(wantTinted, view->layerContents()), 0) << "tinted and faded";
    s[0]->setPosition(ccpAdd(s[0]->position(), ccp(0, 60)));
    refresh(2);
    EXPECT_EQ(differingPixels(wantLast, view->layerContents()), 0) << "one moved again";
    if (HasFailure()) saveShot(view->layerContents(), "batch_rebuild_got");
}

}  // namespace
