/*
 * Builds the settings screen with two switches, guide and clock, each drawn as an "on" and an
 * "off" toggle button. showSwitch sets both halves from one value so that only one half is enabled
 * at a time. Tapping the enabled half flips the stored setting in g_GameUtils and redraws the
 * pair. Values are read once in init, and back fades to a new MainView scene.
 */
#include "Classes/Views/SettingView.h"
#include "Classes/Views/ViewSupport.h"

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/MainView.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "engine/core/CCDirector.h"
#include "engine/transitions/CCTransition.h"

CCScene* SettingView::scene() { return sceneWithLayer<SettingView>(); }

void SettingView::showSwitch(BsToggleButton* on, BsToggleButton* off, bool value) {
    // If either half is missing, the pair is left untouched, so a failed button load is tolerated.
    if (!on || !off) return;
    // With value true, the "on" half gets state NO and is enabled, while "off" gets state YES and
    // is disabled; false mirrors this.
    on->setState(!value);
    on->setEnable(value);
    off->setState(value);
    off->setEnable(!value);
}

bool SettingView::init() {
    if (!CCLayer::init()) return false;
    setIsTouchEnabled(false);
    const float s = g_GameUtils->scale();

    m_background = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("set_back"), true));
    if (m_background) {
        m_background->setPosition(layout::center());
        addChild(m_background);
    }
    m_btnBack =
        BsButton::buttonWithImage(g_GameUtils->stringConvert("back_nor"), g_GameUtils->stringConvert("back_sel"), this,
                                  lq_selector(SettingView, actionBack));
    if (m_btnBack) {
        m_btnBack->setPosition(layout::pos(49, 34));
        addChild(m_btnBack);
    }

    // Creates one toggle, adds it to the layer and returns it, or returns null when its images
    // fail to load.
    auto toggle = [&](const char* a, const char* b, CGPoint at, const SEL& sel) -> BsToggleButton* {
        BsToggleButton* t =
            BsToggleButton::buttonWithImage(g_GameUtils->stringConvert(a), g_GameUtils->stringConvert(b), this, sel);
        if (!t) return nullptr;
        t->setPosition(at);
        addChild(t, 0);
        return t;
    };
    // layout::wideX picks one of two x values; in both cases "off" sits 63 units to the right of
    // "on".
    const float onX = layout::wideX(312.96f, 370.336f);
    const float offX = layout::wideX(375.96f, 433.336f);
    m_btnGuideOn = toggle("on_nor", "on_sel", layout::pos(onX, 184), lq_selector(SettingView, actionGuideOn));
    m_btnGuideOff = toggle("off_nor", "off_sel", layout::pos(offX, 184), lq_selector(SettingView, actionGuideOff));
    m_btnClockOn = toggle("on_nor", "on_sel", layout::pos(onX, 114), lq_selector(SettingView, actionClockOn));
    m_btnClockOff = toggle("off_nor", "off_sel", layout::pos(offX, 114), lq_selector(SettingView, actionClockOff));

    showSwitch(m_btnGuideOn, m_btnGuideOff, g_GameUtils->bGuide());
    showSwitch(m_btnClockOn, m_btnClockOff, g_GameUtils->bClock());

    BsButton* more = menucalls::textButton("More Apps", g_GameUtils->stringConvert("avrounded"),
                                           g_GameUtils->stringConvert("avrounded"), this,
                                           lq_selector(SettingView, actionMore), 100, static_cast<unsigned>(14 * s));
    if (more) {
        more->setPosition(layout::moreButton(60, 296));
        addChild(more);
    }
    return true;
}

void SettingView::actionMore(NSObject*) { menucalls::showFreeApps(); }

void SettingView::actionGuideOn(NSObject*) {
    // Only the enabled half takes touches, so tapping "on" happens while the guide is true; it
    // turns the guide false and lights "off".
    showSwitch(m_btnGuideOn, m_btnGuideOff, false);
    g_GameUtils->setBGuide(false);
}

void SettingView::actionGuideOff(NSObject*) {
    showSwitch(m_btnGuideOn, m_btnGuideOff, true);
    g_GameUtils->setBGuide(true);
}

void SettingView::actionClockOn(NSObject*) {
    showSwitch(m_btnClockOn, m_btnClockOff, false);
    g_GameUtils->setBClock(false);
}

void SettingView::actionClockOff(NSObject*) {
    showSwitch(m_btnClockOn, m_btnClockOff, true);
    g_GameUtils->setBClock(true);
}

void SettingView::actionBack(NSObject*) {
    CCDirector::sharedDirector()->replaceScene(
        CCTransitionFade::transitionWithDuration(0.6f, sceneWithLayer<MainView>()));
}
