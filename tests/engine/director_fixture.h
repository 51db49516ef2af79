// A director with a real GL view on a virtual 60 Hz clock: each refresh moves
// the clock one sixtieth of a second and runs the main run loop once, as the
// headless backend does.
#pragma once

#include <gtest/gtest.h>

#include "engine/core/CCDirector.h"
#include "engine/core/CCScheduler.h"
#include "engine/platform/EAGLView.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSRunLoop.h"

class DirectorFixture : public ::testing::Test {
protected:
    void SetUp() override {
        CCDirector::setDirectorType(kCCDirectorLoopDisplayLink);
        director = dynamic_cast<CCDirectorIOS*>(CCDirector::sharedDirector());
        ASSERT_NE(director, nullptr);
        makeView(CGSizeMake(320, 480));
    }

    void TearDown() override {
        director->end();
        refresh(1);  // work queued on the main run loop runs before the next test
        director->setDeviceOrientation(kCCDeviceOrientationPortrait);
        director->setContentScaleFactor(1);
        if (director->isPaused()) director->resume();
        pool.drain();
    }

    void makeView(CGSize size, float scale = 1) {
        view = EAGLView::viewWithFrame(CGRectMake(0, 0, size.width, size.height), kEAGLColorFormatRGBA8);
        ASSERT_TRUE(view) << EAGLContext::lastError();
        view->setContentScaleFactor(scale);
        director->setOpenGLView(view);
        view->layoutSubviews();
    }

    // n display refreshes.
    void refresh(int n) {
        for (int i = 0; i < n; ++i) {
            ++refreshes_;
            clock.advanceTo(VirtualClock::kStartHostTime + refreshes_ / 60.0);
            NSRunLoop::mainRunLoop()->runOneRefresh();
        }
    }

    const uint8_t* pixel(int x, int y) { return view->layerContents().at(x, y); }

    NSAutoreleasePool pool;
    VirtualClock clock;
    CCDirectorIOS* director = nullptr;
    Ref<EAGLView> view;
    int refreshes_ = 0;
};
