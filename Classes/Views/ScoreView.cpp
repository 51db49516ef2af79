/*
 * Builds the score screen once in init: a background, a back button, six time labels and a "More
 * Apps" button. Each label shows one stored value from g_GameUtils through timeText. The left
 * column holds nRollTime, nSmokeTime and nRollSmoke, and the right column holds their best
 * counterparts. Back fades to a new MainView scene.
 */
#include "Classes/Views/ScoreView.h"
#include "Classes/Views/ViewSupport.h"

#include <cstdio>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/MainView.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "engine/core/CCDirector.h"
#include "engine/labels/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"

CCScene* ScoreView::scene() { return sceneWithLayer<ScoreView>(); }

std::string ScoreView::timeText(int t) {
    char text[32];
    // Minutes are the total minutes less sixty for each whole hour, so 3725 gives "01:02:05".
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t / 3600, t / 60 - 60 * (t / 3600), t % 60);
    return text;
}

bool ScoreView::init() {
    if (!CCLayer::init()) return false;
    setIsTouchEnabled(false);
    const float s = g_GameUtils->scale();

    m_background = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("score_back"), true));
    if (m_background) {
        m_background->setPosition(layout::center());
        addChild(m_background);
    }
    m_btnBack =
        BsButton::buttonWithImage(g_GameUtils->stringConvert("back_nor"), g_GameUtils->stringConvert("back_sel"), this,
                                  lq_selector(ScoreView, actionBack));
    if (m_btnBack) {
        m_btnBack->setPosition(layout::pos(49, 34));
        addChild(m_btnBack);
    }

    // Anything that is not a phone gets larger text, 38 points against 18, and each label is moved
    // 6 right and 12 down.
    const bool tablet = !g_GameUtils->isIdiomphone();
    const struct {
        int frames;
        float x, y;
    } rows[] = {
        {g_GameUtils->nRollTime(), 174, 208},    {g_GameUtils->nSmokeTime(), 174, 158},
        {g_GameUtils->nRollSmoke(), 174, 106},   {g_GameUtils->nBestRollTime(), 425, 208},
        {g_GameUtils->nHiSmokeTime(), 425, 158}, {g_GameUtils->nBestRollSmoke(), 425, 106},
    };
    for (const auto& r : rows) {
        CCLabelTTF* label = CCLabelTTF::labelWithString(timeText(r.frames), "Arial-BoldMT", tablet ? 38 : 18);
        // A label that fails to build is skipped, and the others still appear.
        if (!label) continue;
        CGPoint p = layout::pos(r.x, r.y);
        if (tablet) p = CGPointMake(p.x + 6, p.y - 12);
        label->setPosition(p);
        addChild(label, 0);
    }

    BsButton* more = menucalls::textButton("More Apps", g_GameUtils->stringConvert("avrounded"),
                                           g_GameUtils->stringConvert("avrounded"), this,
                                           lq_selector(ScoreView, actionMore), 100, static_cast<unsigned>(14 * s));
    if (more) {
        more->setPosition(layout::moreButton(60, 296));
        addChild(more);
    }
    return true;
}

void ScoreView::actionMore(NSObject*) { menucalls::showMoreApps(); }

void ScoreView::actionGCLeader(NSObject*) {}

void ScoreView::actionBack(NSObject*) {
    CCDirector::sharedDirector()->replaceScene(
        CCTransitionFade::transitionWithDuration(0.6f, sceneWithLayer<MainView>()));
}

MyData* MyData::AddPoint(CGPoint point) {
    // Returns null when the sprite's own init fails, otherwise returns itself with the point
    // stored.
    if (!init()) return nullptr;
    m_ptData = point;
    return this;
}
