// The eleven preset emitters: their parameters against the window, their
// rates, and what a few of them look like through the director.
#include <gtest/gtest.h>

#include <algorithm>

#include "director_fixture.h"
#include "engine/core/CCScene.h"
#include "engine/particles/CCParticleExamples.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"
#include "host/foundation/LQRandom.h"
#include "resource_fixture.h"
#include "sprite_fixture.h"

namespace {

// makeDefault builds the preset through CCNode::node, so it keeps the class's own default particle
// count. It has the same signature as makeFifty so a PresetCase can hold both as plain function
// pointers.
template <class T>
CCParticleSystemQuad* makeDefault() {
    return CCNode::node<T>();
}
template <class T>
CCParticleSystemQuad* makeFifty() {
    // Builds the same class with 50 particles, so the test can check how each preset's emission
    // rate follows its count.
    return lqCreate<T>([](T* p) { return p->initWithTotalParticles(50); });
}

// One row per preset, holding the values the parameterised test expects on a freshly made emitter.
// Every row has a duration of -1 except the explosion's 0.1.
struct PresetCase {
    const char* name;
    CCParticleSystemQuad* (*make)();
    CCParticleSystemQuad* (*makeFifty)();
    uint32_t count;
    float duration;
    float rate;                // with the default count
    float rateFifty;           // with 50 particles
    CGPoint position, posVar;  // in a 320 x 480 window
    CGPoint gravity;
    float life;
    bool additive;
};

// Failure messages name the case.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << c.name; }

// Fills the first three fields of a row: the class name as a string, which names the test instance
// and failure messages, and the two factory instantiations for that class.
#define LQ_PRESET(Class) #Class, makeDefault < Class>, makeFifty < Class>

// Most rows expect a rate of count / life. For example, fire expects 250 / 3 ≈ 83.3, and 50 / 3 ≈
// 16.7 with fifty particles. The sun expects 350 / 1. The explosion instead expects count /
// duration: 700 / 0.1 = 7000 and 50 / 0.1 = 500.
const PresetCase kPresets[] = {
    {LQ_PRESET(CCParticleFireworks), 1500, -1, 1500 / 3.5f, 50 / 3.5f, {160, 240}, {0, 0}, {0, -90}, 3.5f, false},
    {LQ_PRESET(CCParticleFire), 250, -1, 250 / 3.0f, 50 / 3.0f, {160, 60}, {40, 20}, {0, 0}, 3, true},
    {LQ_PRESET(CCParticleSun), 350, -1, 350, 50, {160, 240}, {0, 0}, {0, 0}, 1, true},
    {LQ_PRESET(CCParticleGalaxy), 200, -1, 50, 12.5f, {160, 240}, {0, 0}, {0, 0}, 4, true},
    {LQ_PRESET(CCParticleFlower), 250, -1, 62.5f, 12.5f, {160, 240}, {0, 0}, {0, 0}, 4, true},
    {LQ_PRESET(CCParticleMeteor), 150, -1, 75, 25, {160, 240}, {0, 0}, {-200, 200}, 2, true},
    {LQ_PRESET(CCParticleSpiral), 500, -1, 500 / 12.0f, 50 / 12.0f, {160, 240}, {0, 0}, {0, 0}, 12, false},
    {LQ_PRESET(CCParticleExplosion), 700, 0.1f, 7000, 500, {160, 240}, {0, 0}, {0, 0}, 5, false},
    {LQ_PRESET(CCParticleSmoke), 200, -1, 50, 12.5f, {160, 0}, {20, 0}, {0, 0}, 4, false},
    // Snow and rain emit at fixed rates whatever their count.
    {LQ_PRESET(CCParticleSnow), 700, -1, 10, 10, {160, 490}, {160, 0}, {0, -1}, 45, false},
    {LQ_PRESET(CCParticleRain), 1000, -1, 20, 20, {160, 480}, {160, 0}, {10, -10}, 4.5f, false},
};

#undef LQ_PRESET

// Runs each row under the director fixture. The resource directory lets the presets load fire.png.
class ParticlePreset : public DirectorFixture, public ::testing::WithParamInterface<PresetCase> {
protected:
    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
};

TEST_P(ParticlePreset, SetsItsParametersFromTheWindowAndItsCount) {
    const PresetCase& c = GetParam();
    CCParticleSystemQuad* p = c.make();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->totalParticles(), c.count);
    EXPECT_FLOAT_EQ(p->duration(), c.duration);
    EXPECT_FLOAT_EQ(p->emissionRate(), c.rate);
    EXPECT_EQ(p->position(), c.position);
    EXPECT_EQ(p->posVar(), c.posVar);
    EXPECT_EQ(p->gravity(), c.gravity);
    // Life is compared exactly with EXPECT_EQ rather than EXPECT_FLOAT_EQ, so the row's value must
    // match bit for bit.
    EXPECT_EQ(p->life(), c.life);
    EXPECT_EQ(p->emitterMode(), kCCEmitterGravity);
    EXPECT_EQ(p->endSize(), kCCParticleSizeUnchanged);
    EXPECT_EQ(p->blendAdditive(), c.additive);
    // Additive rows expect (GL_SRC_ALPHA, GL_ONE). All others expect (GL_ONE,
    // GL_ONE_MINUS_SRC_ALPHA).
    EXPECT_EQ(p->blendFunc(),
              c.additive ? (_ccBlendFunc{GL_SRC_ALPHA, GL_ONE}) : (_ccBlendFunc{GL_ONE, GL_ONE_MINUS_SRC_ALPHA}))
        << "fire.png is premultiplied";
    ASSERT_NE(p->texture(), nullptr);
    // Pointer equality with the shared cache's entry shows the preset's texture came from that
    // cache.
    EXPECT_EQ(p->texture(), CCTextureCache::sharedTextureCache()->addImage("fire.png"));
    // Each emitter is cleaned up by hand, because this fixture keeps no list of emitters to clean
    // up at teardown.
    p->cleanup();

    CCParticleSystemQuad* fifty = c.makeFifty();
    ASSERT_NE(fifty, nullptr);
    EXPECT_FLOAT_EQ(fifty->emissionRate(), c.rateFifty);
    fifty->cleanup();
}

// Names each instance after its class, for example
// All/ParticlePreset.SetsItsParametersFromTheWindowAndItsCount/CCParticleFire.
INSTANTIATE_TEST_SUITE_P(All, ParticlePreset, ::testing::ValuesIn(kPresets),
                         [](const ::testing::TestParamInfo<PresetCase>& info) { return std::string(info.param.name); });

// Brightest channel values over a rectangle of the frame (top-left origin,
// points at scale 1), and the mean colour of its lit pixels.
struct Peak {
    // The highest value seen in each channel anywhere in the rectangle, whether or not the pixel
    // counts as lit.
    int r = 0, g = 0, b = 0;
    int lit = 0;  // pixels with any colour
    double meanR = 0, meanG = 0, meanB = 0;
};
// Clamps the half-open rectangle [x0, x1) × [y0, y1) to the image. A rectangle wholly outside the
// image returns all zeros.
Peak peakOver(const lqImageBuffer& img, int x0, int y0, int x1, int y1) {
    Peak p;
    for (int y = std::max(0, y0); y < std::min(img.height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(img.width, x1); ++x) {
            const uint8_t* px = img.at(x, y);
            p.r = std::max(p.r, static_cast<int>(px[0]));
            p.g = std::max(p.g, static_cast<int>(px[1]));
            p.b = std::max(p.b, static_cast<int>(px[2]));
            // A pixel counts as lit only when some channel exceeds 8. Near-black pixels therefore
            // add neither to lit nor to the means.
            if (px[0] > 8 || px[1] > 8 || px[2] > 8) {
                ++p.lit;
                p.meanR += px[0];
                p.meanG += px[1];
                p.meanB += px[2];
            }
        }
    // Divides the three sums with the comma operator under one condition. With no lit pixels, the
    // means stay 0 instead of dividing by zero.
    if (p.lit) p.meanR /= p.lit, p.meanG /= p.lit, p.meanB /= p.lit;
    return p;
}

class ParticlePresetRender : public DirectorFixture {
protected:
    // The base SetUp runs first so the director and view exist before the cache is purged.
    void SetUp() override {
        DirectorFixture::SetUp();
        // fire.png is loaded again in this view's context.
        CCTextureCache::purgeSharedTextureCache();
    }
    // Adds the emitter to a new scene, starts the director with it, advances the given number of
    // frames, then saves and returns the frame. Because it calls runWithScene, a later scene in
    // the same test must use replaceScene.
    lqImageBuffer run(CCParticleSystem* p, int frames, const std::string& shot) {
        CCScene* scene = CCScene::node();
        scene->addChild(p);
        director->runWithScene(scene);
        refresh(frames);
        lqtest::saveShot(view->layerContents(), shot);
        return view->layerContents();
    }
    lqtest::ResourceDir resources{LQ_RESOURCE_DIR};
};

TEST_F(ParticlePresetRender, FireBurnsWarmAboveTheBottomCentre) {
    // A fixed seed makes the emitter's random draws, and so the picture, repeat from run to run.
    lqSrandom(1);
    CCParticleSystemQuad* fire = CCNode::node<CCParticleFire>();
    lqImageBuffer img = run(fire, 90, "preset-fire");
    EXPECT_GT(fire->particleCount(), 100u);
    // Around (160, 60) and up to ~150 points above it: bright, red over green over blue.
    Peak flame = peakOver(img, 100, 480 - 200, 220, 480 - 20);
    EXPECT_GT(flame.r, 200);
    EXPECT_GT(flame.meanR, flame.meanG + 40);
    EXPECT_GT(flame.meanG, flame.meanB + 20);
    EXPECT_GT(flame.lit, 3000);
    // The top of the screen stays dark.
    EXPECT_EQ(peakOver(img, 0, 0, 320, 100).lit, 0);
}

TEST_F(ParticlePresetRender, GalaxySwirlsBlueAroundTheCentre) {
    lqSrandom(1);
    CCParticleSystemQuad* galaxy = CCNode::node<CCParticleGalaxy>();
    lqImageBuffer img = run(galaxy, 120, "preset-galaxy");
    // A 100 × 100 box centred on the window's middle, (160, 240).
    Peak core = peakOver(img, 110, 190, 210, 290);
    EXPECT_GT(core.b, 150);
    EXPECT_GT(core.meanB, core.meanR + 60);
    EXPECT_EQ(peakOver(img, 0, 0, 320, 60).lit, 0) << "nothing reaches the top edge";
}

TEST_F(ParticlePresetRender, SmokeRisesGreyFromTheBottomAndExplosionBurstsOnce) {
    lqSrandom(1);
    CCParticleSystemQuad* smoke = CCNode::node<CCParticleSmoke>();
    lqImageBuffer img = run(smoke, 120, "preset-smoke");
    // Rows 380..480 from the top are the bottom 100 points, where the smoke is born at (160, 0).
    Peak puff = peakOver(img, 110, 380, 210, 480);
    EXPECT_GT(puff.r, 60);
    // Grey means the three mean channels lie within 8 of each other.
    EXPECT_NEAR(puff.meanR, puff.meanB, 8) << "grey";
    EXPECT_NEAR(puff.meanG, puff.meanB, 8) << "grey";

    CCParticleSystemQuad* boom = CCNode::node<CCParticleExplosion>();
    CCScene* scene = CCScene::node();
    scene->addChild(boom);
    // The director is already running from run(), so the explosion's scene replaces the smoke's.
    director->replaceScene(scene);
    refresh(20);
    EXPECT_FALSE(boom->active()) << "0.1 s of emission";
    uint32_t count = boom->particleCount();
    // The explosion's 700 slots should be mostly full once its burst is over.
    EXPECT_GT(count, 600u);
    refresh(10);
    // With emission stopped, the count can only stay the same or fall as particles die.
    EXPECT_LE(boom->particleCount(), count) << "no more come";
    lqtest::saveShot(view->layerContents(), "preset-explosion");
}

}  // namespace
