// What the frame tests share: whether the C library's allocator is the one
// in place, and the screen the director draws into, set up as the game does.
#pragma once

#include "engine/core/CCDirector.h"
#include "engine/platform/EAGLView.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/UIWindow.h"

// A sanitizer brings its own allocator: counting allocations or reading
// malloc's books means nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define LQ_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define LQ_SANITIZER_ALLOCATOR 1
#endif
#endif
#ifndef LQ_SANITIZER_ALLOCATOR
#define LQ_SANITIZER_ALLOCATOR 0
#endif

namespace lqtest {

// A window of the screen's size holding the director's GL view, the director
// driven by the display link; `view` is null without a GL context.
struct DirectorScreen {
    Ref<UIWindow> window;
    EAGLView* view = nullptr;
};

inline DirectorScreen directorOnScreen() {
    CCDirector::setDirectorType(kCCDirectorLoopDisplayLink);
    CCDirector* director = CCDirector::sharedDirector();
    CGRect screen = UIScreen::mainScreen()->bounds();
    DirectorScreen s;
    s.window = Ref<UIWindow>::adopt(UIWindow::alloc_initWithFrame(screen));
    s.view = EAGLView::viewWithFrame(screen, kEAGLColorFormatRGBA8);
    if (!s.view) return s;
    director->setOpenGLView(s.view);
    s.window->addSubview(s.view);
    s.window->makeKeyAndVisible();
    return s;
}

}  // namespace lqtest
