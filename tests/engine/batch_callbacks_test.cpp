// A batch changed from the callbacks of the sprites it is adding or removing
// (an enemy's exit spawning an explosion while the level is emptied, debris
// added as something leaves): each sequence runs on a batch and on the same
// tree of sprites that draw themselves; both must look the same, every sprite
// under the batch must hold the slot its drawing order gives it, and every
// sprite that left must draw itself again.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureAtlas.h"
#include "sprite_fixture.h"
#include "support/log_capture.h"

using namespace lqtest;

namespace {

// A sprite that runs one-shot hooks after its own entry, exit and cleanup.
class HookedSprite : public CCSprite {
public:
    std::function<void()> onEnterHook, onExitHook, onCleanupHook;

    void onEnter() override {
        CCSprite::onEnter();
        if (auto f = std::exchange(onEnterHook, nullptr)) f();
    }
    void onExit() override {
        CCSprite::onExit();
        if (auto f = std::exchange(onExitHook, nullptr)) f();
    }
    void cleanup() override {
        CCSprite::cleanup();
        if (auto f = std::exchange(onCleanupHook, nullptr)) f();
    }
    bool hasChildrenFlag() const { return hasChildren_; }
    bool hasAChild() const { return children_ && children_->count() > 0; }
};

// Eight 8 x 8 cells of one colour each.
const RGBA kCells[] = {kRed, kGreen, kBlue, kYellow, kMagenta, {0, 255, 255, 255}, kWhite, {255, 128, 0, 255}};

CGRect cell(int i) { return CGRectMake(8 * i, 0, 8, 8); }

// The same tree under a batch node or under a plain node. At the root, in
// child order: first (z 0), a (z 0) with a1 (z -1) under it and a2 (z 1) over
// it, b (z 1), c (z 2). Every picture overlaps its neighbours, so a sprite
// drawn out of its turn shows.
struct Tree {
    CCTexture2D* sheet = nullptr;
    CCNode* root = nullptr;
    HookedSprite *first = nullptr, *a = nullptr, *a1 = nullptr, *a2 = nullptr, *b = nullptr, *c = nullptr;
    std::vector<Ref<HookedSprite>> all;  // every sprite made, to look at after it left

    // Root-level sprites are cells scaled 4 (32 x 32); sprites under `a` take its scale.
    HookedSprite* make(int colour, CGPoint p) {
        HookedSprite* s = CCSprite::spriteWithTexture<HookedSprite>(sheet, cell(colour));
        s->setPosition(p);
        all.emplace_back(s);
        return s;
    }
    HookedSprite* top(int colour, CGPoint p) {
        HookedSprite* s = make(colour, p);
        s->setScale(4);
        return s;
    }
    // The sprite a callback adds: over everything at the root, in the middle of `a` under it.
    HookedSprite* explosion(bool underA = false) { return underA ? make(6, ccp(3.5f, 4)) : top(6, ccp(118, 300)); }
};

struct Sequence {
    const char* what;
    // Sets the hooks and makes the call; the hooks that did not run are dropped after it.
    std::function<void(Tree&)> run;
};

const Sequence kSequences[] = {
    // --- Everything removed from the batch ------------------------------------------
    {"root emptied; an exit adds to the root",
     [](Tree& t) {
         t.b->onExitHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.root->removeAllChildrenWithCleanup(true);
     }},
    {"root emptied; a cleanup adds to the root",
     [](Tree& t) {
         t.b->onCleanupHook = [&t] { t.root->addChild(t.explosion(), 0); };
         t.root->removeAllChildrenWithCleanup(true);
     }},
    {"root emptied; a grandchild's exit adds two to the root",
     [](Tree& t) {
         t.a2->onExitHook = [&t] {
             t.root->addChild(t.explosion(), 1);
             t.root->addChild(t.top(7, ccp(130, 290)), -1);
         };
         t.root->removeAllChildrenWithCleanup(true);
     }},
    {"root emptied without cleanup; an exit adds a sprite with children",
     [](Tree& t) {
         t.first->onExitHook = [&t] {
             HookedSprite* e = t.explosion();
             e->addChild(t.make(7, ccp(0, 8)), -1);
             e->addChild(t.make(3, ccp(8, 0)), 1);
             t.root->addChild(e, 5);
         };
         t.root->removeAllChildrenWithCleanup(false);
     }},
    {"root emptied; an exit adds to a sibling not reached yet",
     [](Tree& t) {
         t.b->onExitHook = [&t] { t.c->addChild(t.make(6, ccp(0, 0))); };
         t.root->removeAllChildrenWithCleanup(true);
     }},
    {"root emptied; an exit takes a later sibling out and adds it back",
     [](Tree& t) {
         t.b->onExitHook = [&t] {
             Ref<CCNode> keep(t.c);
             t.root->removeChild(t.c, false);
             t.root->addChild(t.c, 2);
         };
         t.root->removeAllChildrenWithCleanup(true);
     }},
    // --- Everything removed from a batched sprite -------------------------------------
    {"sprite emptied; an exit adds to it",
     [](Tree& t) {
         t.a1->onExitHook = [&t] { t.a->addChild(t.explosion(true), 0); };
         t.a->removeAllChildrenWithCleanup(true);
     }},
    {"sprite emptied; a cleanup adds to it under it",
     [](Tree& t) {
         t.a2->onCleanupHook = [&t] { t.a->addChild(t.explosion(true), -1); };
         t.a->removeAllChildrenWithCleanup(true);
     }},
    {"sprite emptied; an exit takes a later child out and adds it back",
     [](Tree& t) {
         t.a1->onExitHook = [&t] {
             Ref<CCNode> keep(t.a2);
             t.a->removeChild(t.a2, false);
             t.a->addChild(t.a2, 1);
         };
         t.a->removeAllChildrenWithCleanup(true);
     }},
    {"sprite emptied; an exit adds to the root",
     [](Tree& t) {
         t.a1->onExitHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.a->removeAllChildrenWithCleanup(true);
     }},
    // --- A sibling added while one leaves or enters -------------------------------------
    {"removed from the root; its exit adds right after it",
     [](Tree& t) {
         t.b->onExitHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.root->removeChild(t.b, true);
     }},
    {"removed from the root; its cleanup adds right after it",
     [](Tree& t) {
         t.b->onCleanupHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.root->removeChild(t.b, true);
     }},
    {"added to the root; its entry adds right after it",
     [](Tree& t) {
         HookedSprite* d = t.top(7, ccp(150, 290));
         d->onEnterHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.root->addChild(d, 1);
     }},
    {"a sprite with children added to the root; a child's entry adds to the root",
     [](Tree& t) {
         HookedSprite* d = t.top(7, ccp(150, 290));
         HookedSprite* d1 = t.make(3, ccp(0, 8));
         d->addChild(d1, -1);
         d1->onEnterHook = [&t] { t.root->addChild(t.explosion(), 1); };
         t.root->addChild(d, 1);
     }},
    {"added to the root; its entry moves it to the top",
     [](Tree& t) {
         HookedSprite* d = t.top(7, ccp(110, 290));
         d->onEnterHook = [&t, d] { t.root->reorderChild(d, 3); };
         t.root->addChild(d, 0);
     }},
    {"removed from a batched sprite; its exit adds right after it",
     [](Tree& t) {
         t.a2->onExitHook = [&t] { t.a->addChild(t.explosion(true), 1); };
         t.a->removeChild(t.a2, true);
     }},
    {"a child under the sprite removed; its exit adds right after it",
     [](Tree& t) {
         t.a1->onExitHook = [&t] { t.a->addChild(t.explosion(true), -1); };
         t.a->removeChild(t.a1, true);
     }},
    {"added to a batched sprite; its entry adds right after it",
     [](Tree& t) {
         HookedSprite* d = t.make(7, ccp(6, 2));
         d->onEnterHook = [&t] { t.a->addChild(t.explosion(true), 1); };
         t.a->addChild(d, 1);
     }},
    {"added to a batched sprite without children; it leaves as it enters",
     [](Tree& t) {
         HookedSprite* d = t.make(7, ccp(6, 2));
         d->onEnterHook = [d] { d->removeFromParentAndCleanup(true); };
         t.b->addChild(d, 1);
     }},
    {"added under a batched sprite; its entry adds a sibling ahead of it",
     [](Tree& t) {
         HookedSprite* d = t.make(7, ccp(6, 2));
         d->onEnterHook = [&t] { t.a->addChild(t.explosion(true), -2); };
         t.a->addChild(d, -1);
     }},
};

class BatchCallbacks : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        sheet = textureFromBuffer(patternBuffer(64, 8, [](int x, int) { return kCells[x / 8]; }), false);
    }

    void build(Tree& t, bool batched) {
        t.sheet = sheet;
        t.root = batched ? static_cast<CCNode*>(CCSpriteBatchNode::batchNodeWithTexture(sheet)) : CCNode::node();
        t.first = t.top(0, ccp(100, 300));
        t.a = t.top(1, ccp(120, 300));
        t.a1 = t.make(2, ccp(0, 8));
        t.a2 = t.make(3, ccp(8, 0));
        t.b = t.top(4, ccp(140, 300));
        t.c = t.top(5, ccp(160, 300));
        t.root->addChild(t.first, 0);
        t.root->addChild(t.a, 0);
        t.a->addChild(t.a1, -1);
        t.a->addChild(t.a2, 1);
        t.root->addChild(t.b, 1);
        t.root->addChild(t.c, 2);
    }

    lqImageBuffer frame() {
        refresh(2);
        return view->layerContents();
    }

    // What is checked after each step of a sequence, on both trees.
    static void expectFlagsHold(const Tree& t) {
        for (const Ref<HookedSprite>& s : t.all) EXPECT_EQ(s->hasChildrenFlag(), s->hasAChild()) << s->description();
    }

    // Under the batch: descendants in drawing order, descendant i in slot i
    // holding quad i. Everything else made: drawing itself.
    static void expectSlotsHold(const Tree& t) {
        auto* batch = static_cast<CCSpriteBatchNode*>(t.root);
        std::vector<CCSprite*> order;
        std::function<void(CCNode*)> walk = [&](CCNode* n) {
            CCArray* children = n->children();
            uint32_t count = children ? children->count() : 0;
            uint32_t i = 0;
            for (; i < count && children->objectAtIndexAs<CCNode>(i)->zOrder() < 0; ++i)
                walk(children->objectAtIndexAs<CCNode>(i));
            if (n != batch) order.push_back(static_cast<CCSprite*>(n));
            for (; i < count; ++i) walk(children->objectAtIndexAs<CCNode>(i));
        };
        walk(batch);

        CCArray* d = batch->descendants();
        const uint32_t quads = batch->textureAtlas()->totalQuads();
        EXPECT_EQ(d->count(), order.size());
        EXPECT_EQ(quads, order.size());
        for (uint32_t i = 0; i < order.size(); ++i) {
            CCSprite* s = order[i];
            SCOPED_TRACE(s->description());
            EXPECT_EQ(s->atlasIndex(), i);
            EXPECT_EQ(s->batchNode(), batch);
            EXPECT_TRUE(s->usesBatchNode());
            if (i < d->count()) {
                EXPECT_EQ(d->objectAtIndex(i), s);
            }
            _ccV3F_C4B_T2F_Quad q = s->quad();
            if (i < quads) {
                EXPECT_EQ(std::memcmp(&q, batch->textureAtlas()->quads() + i, sizeof q), 0);
            }
        }
        for (const Ref<HookedSprite>& s : t.all) {
            CCNode* n = s.get();
            while (n && n != batch) n = n->parent();
            if (n) continue;
            SCOPED_TRACE(s->description());
            EXPECT_FALSE(s->usesBatchNode());
            EXPECT_EQ(s->atlasIndex(), kCCSpriteNotInAtlas);
            EXPECT_EQ(s->batchNode(), nullptr);
            EXPECT_EQ(s->textureAtlas(), nullptr);
        }
    }

    // The frames of one sequence: after the call; after every parent at the
    // root moved and turned; after a sprite added the usual way to the root
    // and to `a` (when still there).
    std::vector<lqImageBuffer> play(const Sequence& seq, bool batched, Tree& t) {
        CCScene* scene = CCScene::node();
        build(t, batched);
        scene->addChild(t.root);
        if (director->runningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        frames.clear();
        frame();

        auto check = [&](const char* step) {
            SCOPED_TRACE(step);
            expectFlagsHold(t);
            if (batched) expectSlotsHold(t);
        };
        {
            LogCapture logs;
            seq.run(t);
            for (const Ref<HookedSprite>& s : t.all) s->onEnterHook = s->onExitHook = s->onCleanupHook = nullptr;
            frames.push_back(frame());
            check("after the call");
            EXPECT_EQ(logs.count(), 0u) << (logs.count() ? logs.all()[0] : "");
        }

        CCArray* children = t.root->children();
        for (uint32_t i = 0; children && i < children->count(); ++i) {
            CCNode* n = children->objectAtIndexAs<CCNode>(i);
            if (!n->children() || n->children()->count() == 0) continue;
            n->setPosition(ccpAdd(n->position(), ccp(20, -120)));
            n->setRotation(90);
        }
        frames.push_back(frame());
        check("after the parents moved and turned");

        t.root->addChild(t.top(7, ccp(126, 310)), 1);
        if (t.a->parent() == t.root) t.a->addChild(t.make(5, ccp(2, 6)), 0);
        frames.push_back(frame());
        check("after more sprites added");
        return frames;
    }

    CCTexture2D* sheet = nullptr;
    std::vector<lqImageBuffer> frames;
};

TEST_F(BatchCallbacks, SlotsFollowTheTreeWhateverTheCallbacksChange) {
    for (const Sequence& seq : kSequences) {
        SCOPED_TRACE(seq.what);
        Tree plain, batched;
        std::vector<lqImageBuffer> want, got;
        {
            SCOPED_TRACE("sprites drawing themselves");
            want = play(seq, false, plain);
        }
        {
            SCOPED_TRACE("batched");
            got = play(seq, true, batched);
        }
        ASSERT_EQ(want.size(), got.size());
        for (size_t i = 0; i < want.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(differingPixels(want[i], got[i]), 0);
            if (differingPixels(want[i], got[i])) {
                saveShot(want[i], std::string("batch_callbacks_want_") + seq.what + "_" + std::to_string(i));
                saveShot(got[i], std::string("batch_callbacks_got_") + seq.what + "_" + std::to_string(i));
            }
        }
        // Not a comparison of empty frames.
        int lit = 0;
        for (int y = 0; y < want.back().height; ++y)
            for (int x = 0; x < want.back().width; ++x)
                if (want.back().at(x, y)[0] || want.back().at(x, y)[1] || want.back().at(x, y)[2]) ++lit;
        EXPECT_GT(lit, 1000);
    }
}

}  // namespace
