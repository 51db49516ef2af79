// A tree of sprites drawn through a batch node looks the same as the same
// tree drawn sprite by sprite.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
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
        if (director->runningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        refresh(2);
        return view->layerContents();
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

    int differing = 0, lit = 0;
    for (int y = 0; y < alone.height; ++y)
        for (int x = 0; x < alone.width; ++x) {
            const uint8_t* a = alone.at(x, y);
            const uint8_t* b = batched.at(x, y);
            if (a[0] || a[1] || a[2]) ++lit;
            for (int i = 0; i < 3; ++i)
                if (std::abs(a[i] - b[i]) > 2) {
                    ++differing;
                    break;
                }
        }
    EXPECT_GT(lit, 8000);
    EXPECT_EQ(differing, 0);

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

}  // namespace
