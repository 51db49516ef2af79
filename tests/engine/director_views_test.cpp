// Several GL views in one process: freeing one view must leave the context the
// director draws with current, so its GL defaults (blending above all) reach
// the view it draws into.
#include <gtest/gtest.h>

#include "director_fixture.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/render/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSException.h"
#include "sprite_fixture.h"
#include "tests/support/log_capture.h"

namespace {

using lqtest::kBlue;
using lqtest::kClear;
using lqtest::kRed;

class DirectorViews : public DirectorFixture {
protected:
    // A view held only by the returned reference.
    static Ref<EAGLView> newView(CGSize size) {
        NSAutoreleasePool inner;
        Ref<EAGLView> v = EAGLView::viewWithFrame(CGRectMake(0, 0, size.width, size.height), kEAGLColorFormatRGBA8);
        return v;
    }

    void use(EAGLView* v) {
        director->setOpenGLView(v);
        v->layoutSubviews();
    }

    // A backdrop under a 32 x 32 sprite in the middle of the window whose left
    // half is opaque red and right half fully transparent.
    void runSpriteScene(lqtest::RGBA backdrop = kBlue) {
        backdrop_ = backdrop;
        CCScene* scene = CCScene::node();
        scene->addChild(CCLayerColor::layerWithColor(ccc4(backdrop[0], backdrop[1], backdrop[2], 255)));
        CCTexture2D* texture =
            lqtest::textureFromBuffer(lqtest::patternBuffer(32, 32, [](int x, int) { return x < 16 ? kRed : kClear; }));
        CCSprite* sprite = CCSprite::spriteWithTexture(texture);
        CGSize win = director->winSize();
        sprite->setPosition(CGPointMake(win.width / 2, win.height / 2));
        scene->addChild(sprite);
        if (director->runningScene()) director->replaceScene(scene);
        else director->runWithScene(scene);
        refresh(2);
    }

    // The sprite's opaque half is red and its transparent half shows the backdrop.
    void expectBlendedSprite(const char* when) {
        SCOPED_TRACE(when);
        const lqImageBuffer& frame = director->openGLView()->layerContents();
        ASSERT_GT(frame.width, 0);
        int cx = frame.width / 2, cy = frame.height / 2;
        const uint8_t* opaque = frame.at(cx - 8, cy);
        const uint8_t* clear = frame.at(cx + 8, cy);
        const uint8_t* backdrop = frame.at(4, 4);
        EXPECT_EQ((lqtest::RGBA{opaque[0], opaque[1], opaque[2], opaque[3]}), kRed);
        EXPECT_EQ((lqtest::RGBA{clear[0], clear[1], clear[2], clear[3]}), backdrop_);
        EXPECT_EQ((lqtest::RGBA{backdrop[0], backdrop[1], backdrop[2], backdrop[3]}), backdrop_);
    }

    lqtest::RGBA backdrop_ = kBlue;
};

TEST_F(DirectorViews, OldViewFreedBeforeTheNewOneIsSet) {
    Ref<EAGLView> first = newView(CGSizeMake(320, 480));
    use(first);
    runSpriteScene();
    expectBlendedSprite("first view");
    director->end();
    refresh(1);

    Ref<EAGLView> second = newView(CGSizeMake(240, 360));
    first = nullptr;  // the last reference: its renderer goes now
    EXPECT_EQ(EAGLContext::currentContext(), second->context());
    use(second);
    runSpriteScene();
    expectBlendedSprite("second view");
}

TEST_F(DirectorViews, OldViewFreedWhenTheDirectorLetsGoOfIt) {
    {
        Ref<EAGLView> first = newView(CGSizeMake(320, 480));
        use(first);
    }
    runSpriteScene();
    expectBlendedSprite("first view");

    Ref<EAGLView> second = newView(CGSizeMake(240, 360));
    use(second);  // drops the director's last reference to the first view
    EXPECT_EQ(EAGLContext::currentContext(), second->context());
    runSpriteScene();
    expectBlendedSprite("second view");
}

TEST_F(DirectorViews, AnotherViewFreedWhileTheDirectorDraws) {
    Ref<EAGLView> other = newView(CGSizeMake(100, 100));
    Ref<EAGLView> drawn = newView(CGSizeMake(320, 480));
    use(drawn);
    runSpriteScene();
    expectBlendedSprite("before");

    other = nullptr;
    EXPECT_EQ(EAGLContext::currentContext(), drawn->context());
    runSpriteScene(lqtest::kGreen);  // a new frame must reach the view
    expectBlendedSprite("after the other view went");
}

TEST_F(DirectorViews, ViewAskingForMultisamplingDrawsWhereTheDriverHasNone) {
    Ref<EAGLView> v;
    {
        NSAutoreleasePool inner;
        v = EAGLView::viewWithFrame(CGRectMake(0, 0, 320, 480), kEAGLColorFormatRGBA8, 0, false, nullptr, true, 4);
    }
    ASSERT_TRUE(v) << EAGLContext::lastError();
    use(v);
    runSpriteScene();
    expectBlendedSprite("multisampling asked for");
    EXPECT_EQ(v->layerContents().width, 320);
}

// A driver whose extension string lacks framebuffer objects leaves their
// entries null: a view is refused, saying why, before anything calls them.
TEST_F(DirectorViews, ADriverWithoutFramebufferObjectsGetsNoViewAndSaysWhy) {
    EAGLContext* drawing = EAGLContext::currentContext();
    ASSERT_NE(drawing, nullptr);
    // The driver's own entries come back for what follows, whatever happens below.
    struct DriversOwn {
        EAGLContext* context;
        ~DriversOwn() {
            EAGLContext::setCurrentContext(context);
            lqLoadGLExtensions();
        }
    } restore{drawing};
    lqLoadGLExtensions("GL_OES_mapbuffer GL_EXT_discard_framebuffer GL_OES_framebuffer_objectx");
    {
        LogCapture log;
        NSAutoreleasePool inner;
        EXPECT_EQ(EAGLView::viewWithFrame(CGRectMake(0, 0, 64, 64), kEAGLColorFormatRGBA8), nullptr);
        EXPECT_NE(EAGLContext::lastError().find("GL_OES_framebuffer_object"), std::string::npos)
            << EAGLContext::lastError();
        EXPECT_TRUE(log.contains("GL_OES_framebuffer_object"));
        // The view that was drawing is still the one drawn into.
        EXPECT_EQ(EAGLContext::currentContext(), drawing);
        // Nor can a render texture be made.
        EXPECT_THROW(CCRenderTexture::renderTextureWithWidth(16, 16), NSException);
    }
    lqLoadGLExtensions();
    Ref<EAGLView> again = newView(CGSizeMake(64, 64));
    EXPECT_TRUE(again) << EAGLContext::lastError();
}

TEST_F(DirectorViews, FreeingTheCurrentViewLeavesNoContextCurrent) {
    Ref<EAGLView> only = newView(CGSizeMake(64, 64));
    ASSERT_EQ(EAGLContext::currentContext(), only->context());
    only = nullptr;
    EXPECT_EQ(EAGLContext::currentContext(), nullptr);
}

}  // namespace
