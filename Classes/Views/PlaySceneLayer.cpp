/*
 * Gives the rolling and smoking scenes a shared init and the controls both build: buttons loaded
 * by image name, the clock label and the More button. The scene's own CreateControl runs only
 * after the hint display and the switches are ready, so it can read them.
 */
#include "Classes/Views/PlaySceneLayer.h"

#include <cstdio>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/ViewSupport.h"
#include "engine/labels/CCLabelTTF.h"

bool PlaySceneLayer::init() {
    if (!CCLayer::init()) return false;
    // Passing true places the banner at the top; the main menu passes false.
    menucalls::showBannerAdView(true);
    reseedRandomFromTimeOfDay();
    setIsTouchEnabled(true);
    m_pDisplay = Ref<MessageDisplay>::adopt(MessageDisplay::alloc_init());
    // Both switches are copied once here, so the scene keeps the values it started with.
    m_bViewClock = g_GameUtils->bClock();
    m_bViewGuide = g_GameUtils->bGuide();
    CreateControl();
    InitGame();
    MakeMessage();
    return true;
}

BsButton* PlaySceneLayer::addButton(const char* normal, const char* selected, CGPoint pos, int z, const SEL& action) {
    BsButton* button = BsButton::buttonWithImage(g_GameUtils->stringConvert(normal),
                                                 g_GameUtils->stringConvert(selected), this, action);
    if (!button) return nullptr;
    button->setPosition(pos);
    addChild(button, z);
    return button;
}

void PlaySceneLayer::addClockLabel() {
    // The font is 14 on phones and 30 otherwise. The initial text matches SetTime's format until
    // the first tick.
    m_lbTime = CCLabelTTF::labelWithString("00:00:00", "AppleGothic", g_GameUtils->isIdiomphone() ? 14 : 30);
    if (!m_lbTime) return;
    m_lbTime->setPosition(CGPointMake(screenWidth() / 2, layout::pos(0, 290).y));
    m_lbTime->setVisible(m_bViewClock);
    addChild(m_lbTime, 3);
}

void PlaySceneLayer::addMoreButton() {
    BsButton* more =
        menucalls::textButton("More", g_GameUtils->stringConvert("more"), g_GameUtils->stringConvert("more"), this,
                              lq_selector(PlaySceneLayer, actionMore), 100, static_cast<unsigned>(layout::len(14)));
    if (!more) return;
    more->setPosition(layout::moreButton(40, 290));
    addChild(more, 0);
}

void PlaySceneLayer::actionMore() { menucalls::showMoreApps(); }

void PlaySceneLayer::SetTime(int frames) {
    // Nothing to update when the label could not be made.
    if (!m_lbTime) return;
    char text[32];
    // For example, 3725 frames gives 3725/3600 = 1, 3725/60 − 60 = 2 and 3725 % 60 = 5, shown as
    // 01:02:05.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", frames / 3600, frames / 60 - 60 * (frames / 3600), frames % 60);
    m_lbTime->setString(text);
}
