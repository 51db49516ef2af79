/*
 * Runs the smoking scene: the player drags a scroll mark rightward, and the length of each
 * rightward step picks a fire level that sets the red glow. Three repeated level-3 steps burn a
 * fixed length off the cigarette. Once a first touch on the mark starts the game, draw() redraws
 * the cropped cigarette and the glow every frame, spawns smoke and advances the clock. A timer
 * stops the fire after enough frames with no new position, and a lift or cancel sends the mark
 * home. When the burned length reaches kBurnLength, the times are stored and the scene freezes.
 */
#include "Classes/Views/SmokingView.h"
#include "Classes/Views/ViewSupport.h"

#include <sys/time.h>

#include <cstdio>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/GameSceneCalls.h"
#include "engine/actions/CCActionAnimate.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/transitions/CCTransition.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSArray.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSSet.h"
#include "host/foundation/NSTimer.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UITouch.h"

namespace {

// Red glow opacity of a fire level.
GLubyte levelOpacity(int level) {
    // Slower drags glow brighter: level 3, the slowest step, is fully opaque, while level 1 gets
    // only 120.
    switch (level) {
        case 1: return 120;
        case 2: return 200;
        default: return 255;
    }
}

}  // namespace

CCScene* SmokingView::scene() { return sceneWithLayer<SmokingView>(); }

float SmokingView::markMinX() const { return layout::pos(132, 0).x; }
float SmokingView::markMaxX() const { return layout::pos(324, 0).x; }

void SmokingView::CreateControl() {
    const float s = layout::len(1);
    const float oX = layout::pos(0, 0).x;
    const float oY = layout::pos(0, 0).y;

    CCSprite* back = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("background"), true));
    if (back) {
        back->setPosition(layout::center());
        addChild(back, -1);
    }
    m_spMark = CCSprite::spriteWithFile(g_GameUtils->stringConvert("scroll"));
    if (m_spMark) {
        m_spMark->setPosition(layout::pos(132, 40));
        addChild(m_spMark, 2);
    }
    m_spCigaret = CCSprite::spriteWithFile(g_GameUtils->stringConvert("cigarett-1"));
    if (m_spCigaret) {
        // The sprite is anchored at its top-right corner, so cropping the texture from the left
        // shortens the cigarette toward a fixed right end.
        m_spCigaret->setAnchorPoint(CGPointMake(1, 1));
        m_spCigaret->setPosition(layout::pos(442, 197));
        addChild(m_spCigaret, 2);
    }
    m_fFireX = 78 * s + oX;
    m_spFireNor = CCSprite::spriteWithFile(g_GameUtils->stringConvert("fire_nor"));
    if (m_spFireNor) {
        m_spFireNor->setPosition(CGPointMake(m_fFireX, 178 * s + oY));
        m_spFireNor->setOpacity(255);
        addChild(m_spFireNor, 3);
    }
    m_spFireRed = CCSprite::spriteWithFile(g_GameUtils->stringConvert("fire_red"));
    if (m_spFireRed) {
        m_spFireRed->setPosition(CGPointMake(m_fFireX, 178 * s + oY));
        m_spFireRed->setOpacity(1);
        addChild(m_spFireRed, 3);
    }

    m_btnHome = addButton("house_nor", "house_sel", CGPointMake(screenWidth() - 40 * s + oX, 294 * s + oY), 2,
                          lq_selector(SmokingView, actionBack));
    addClockLabel();
    addMoreButton();
}

void SmokingView::InitGame() {
    // Because the counter starts at 19, the first puff comes 31 frames after the game starts, then
    // one every 50 frames.
    m_nFumeTic = 19;
    m_aryFume = NSMutableArrayOf<CCSprite>::array();
    m_bInsideMark = false;
    m_fMovedX = 0;
    m_fSave = 0;
    m_bFirstMove = true;
    m_nFireVolume = 0;
    m_nStopTic = 0;
    m_fEraseL = 0;
    m_fEraseVelocity = layout::len(1.5f);
    m_bGameStart = false;
    m_bGameEnd = false;
    m_nContinue = 0;
    m_nTicCount = 0;
    m_nDrawTic = 0;
}

void SmokingView::MakeMessage() {
    if (m_pDisplay)
        m_pDisplay->displayTheMessage(this, 0, "→ Drag Slow →", layout::pos(132, 70),
                                      CGSizeMake(layout::len(110), layout::len(15)));
}

void SmokingView::DrawHint() {
    if (!m_bViewGuide) return;
    // Blinks the message, showing it for the first 15 of every 30 frames; after 130 frames
    // EraseAllHint hides it and restarts the count.
    const int c = ++m_nDrawTic;
    if (m_pDisplay) {
        if (c % 30 <= 14) m_pDisplay->ViewMessage(0);
        else m_pDisplay->HideMessage(0);
    }
    if (c > 130) EraseAllHint();
}

void SmokingView::EraseAllHint() {
    if (m_nTicCount > 20 && m_pDisplay) m_pDisplay->HideMessage(0);
    m_nDrawTic = 0;
}

int SmokingView::fumeCount() const { return m_aryFume ? static_cast<int>(m_aryFume->count()) : 0; }

void SmokingView::makeFume(float sx0, float sy0, float sx1, float sy1, bool rock) {
    const float s = layout::len(1);
    CCSprite* puff = CCSprite::spriteWithFile(g_GameUtils->stringConvert("ac0000"));
    if (!puff) return;
    // Puffs start 10 units right of the current fire position, so they follow the burning end.
    const float x = m_fFireX + 10 * s;
    puff->setPosition(CGPointMake(x, layout::pos(0, 179).y));
    puff->setScaleX(sx0);
    puff->setScaleY(sy0);
    addChild(puff, 1);

    // Twenty frames named ac0000 to ac0019, at 0.3 s each, loop for the whole life of the puff.
    CCAnimation* animation = CCAnimation::animationWithName("animation", 0.3f);
    for (int i = 0; i < 20; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "ac00%02d", i);
        animation->addFrameWithFilename(g_GameUtils->stringConvert(name));
    }
    puff->runAction(CCRepeatForever::actionWithAction(CCAnimate::actionWithAnimation(animation)));
    CCSpawn* rise = CCSpawn::actionOne(CCMoveTo::actionWithDuration(6.0f, CGPointMake(x, 400 * s)),
                                       CCScaleTo::actionWithDuration(6.0f, sx1, sy1));
    // Every rise lasts 6 s, so the puff whose rise ends is the oldest one, and stopFume removes
    // index 0 of the array.
    puff->runAction(
        CCSequence::actionOne(rise, CCCallFunc::actionWithTarget(this, lq_selector(SmokingView, stopFume))));
    // Rocking swings to 50, -10, 40 and -20 degrees, 2 s each, in an 8 s loop.
    if (rock) {
        CCSequence* a =
            CCSequence::actionOne(CCRotateTo::actionWithDuration(2, 50), CCRotateTo::actionWithDuration(2, -10));
        CCSequence* b =
            CCSequence::actionOne(CCRotateTo::actionWithDuration(2, 40), CCRotateTo::actionWithDuration(2, -20));
        puff->runAction(CCRepeatForever::actionWithAction(CCSequence::actionOne(a, b)));
    }
    m_aryFume->addObject(puff);
}

void SmokingView::CreateFume(int kind) {
    if (kind == 0) makeFume(0.05f, 1.5f, 1.3f, 1.5f, false);
    else if (kind == 1) makeFume(0.1f, 1.5f, 4.0f, 4.0f, true);
    else makeFume(0.008f, 1.2f, 0.5f, 2.0f, false);
}

void SmokingView::CreateFume_1(bool wide) { makeFume(0.005f, 2.0f, wide ? 6.0f : 3.0f, 5.0f, false); }

void SmokingView::stopFume() {
    if (!m_aryFume || m_aryFume->count() == 0) return;
    Ref<CCSprite> puff(m_aryFume->objectAtIndex(0));
    m_aryFume->removeObjectAtIndex(0);
    puff->stopAllActions();
    puff->removeFromParentAndCleanup(true);
}

void SmokingView::SetFire(int level) {
    // A new level clears the repeat count and restarts the glow from near-invisible, fading over 1
    // s to that level's opacity.
    if (level != m_nFireVolume) {
        m_nContinue = 0;
        m_nFireVolume = static_cast<uint16_t>(level);
        if (m_spFireRed) {
            m_spFireRed->stopAllActions();
            m_spFireRed->setOpacity(1);
            m_spFireRed->runAction(CCFadeTo::actionWithDuration(1.0f, levelOpacity(level)));
        }
    } else if (level == 3) {
        // Repeats at level 3 burn on every third one. For levels 3, 3, 3, 3, the first step sets
        // the level, and the next three bring the count to 3 and add m_fEraseVelocity.
        if (++m_nContinue == 3) {
            m_nContinue = 0;
            m_fEraseL += m_fEraseVelocity;
        }
    }
}

void SmokingView::DelFire() {
    // Only a fire lit by a move since the last stop is put out; m_bFirstMove is false exactly in
    // that case.
    if (m_bFirstMove) return;
    m_bFirstMove = true;
    m_nStopTic = 0;
    if (m_spFireRed) {
        m_spFireRed->stopAllActions();
        m_spFireRed->setOpacity(levelOpacity(m_nFireVolume));
        m_spFireRed->runAction(CCFadeTo::actionWithDuration(0.7f, 1));
    }
    m_nFireVolume = 0;
}

void SmokingView::markHome() {
    if (!m_spMark) return;
    m_spMark->setPosition(layout::pos(132, 40));
    m_spMark->setOpacity(255);
}

void SmokingView::DrawCigaret() {
    const float s = layout::len(1);
    const float end = kBurnLength * s;
    if (m_fEraseL >= end) {
        g_GameUtils->playSoundEffect("succes.mp3");
        markHome();
        m_fEraseL = end;
        m_bGameEnd = true;
        if (m_spFireRed) m_spFireRed->setVisible(false);
        g_GameUtils->SetSmokeTime(m_nTime);
        // When coming from the roll scene, the combined time is the smoke frames plus the stored
        // roll time, and the flag is cleared.
        if (g_GameUtils->bFromRoll()) {
            g_GameUtils->setBFromRoll(false);
            g_GameUtils->SetRollSmokeTime(m_nTime + g_GameUtils->nRollTime());
        }
        if (g_GameUtils->gGameIsLastManStanding() && gameSceneCalls().reportTournamentOver)
            gameSceneCalls().reportTournamentOver((m_nTime + g_GameUtils->nRollTime()) / 60);
    }
    if (m_spCigaret)
        m_spCigaret->setTextureRect(CGRectMake(34 * s + m_fEraseL, 0, 379 * s - m_fEraseL - 34 * s, 39 * s));
    m_fFireX = 78 * s + layout::pos(0, 0).x + m_fEraseL;
    const CGPoint glow = CGPointMake(m_fFireX, layout::pos(0, 178).y);
    if (m_spFireNor) m_spFireNor->setPosition(glow);
    if (m_spFireRed) m_spFireRed->setPosition(glow);
}

CGRect SmokingView::GetMarkRect() const {
    const CGPoint p = m_spMark ? m_spMark->position() : layout::pos(132, 40);
    // The rect is a square of half-side 20 on a phone and 35 otherwise, centred on the mark, or on
    // its home position if the sprite is missing.
    const float h = g_GameUtils->isIdiomphone() ? 20 : 35;
    return CGRectMake(p.x - h, p.y - h, 2 * h, 2 * h);
}

void SmokingView::ccTouchesBegan(NSSet* touches, UIEvent*) {
    if (m_bGameEnd || !touches) return;
    UITouch* touch = dynamic_cast<UITouch*>(touches->anyObject());
    if (!touch) return;
    const CGPoint p = CCDirector::sharedDirector()->convertToGL(touch->locationInView(touch->view()));
    // Only a touch that starts on the mark arms the drag, and the first such touch also starts the
    // game.
    m_bInsideMark = false;
    if (CGRectContainsPoint(GetMarkRect(), p)) {
        m_bInsideMark = true;
        if (!m_bGameStart) m_bGameStart = true;
        EraseAllHint();
    }
}

void SmokingView::ccTouchesMoved(NSSet* touches, UIEvent*) {
    if (m_bGameEnd || !m_bInsideMark || !touches) return;
    UITouch* touch = dynamic_cast<UITouch*>(touches->anyObject());
    if (!touch) return;
    const float x = touch->locationInView(touch->view()).x;
    const float prev = touch->previousLocationInView(touch->view()).x;
    EraseAllHint();
    const float lo = markMinX(), hi = markMaxX();
    // The position is clamped to the mark's range. Opacity then falls linearly from 255 at the
    // left end to 0 at the right, with a floor of 40, so the middle gives 127.
    const float xc = x < lo ? lo : (x > hi ? hi : x);
    if (m_spMark) {
        m_spMark->setPosition(CGPointMake(xc, m_spMark->position().y));
        int opacity = static_cast<int>((hi - xc) / (hi - lo) * 255);
        if (opacity < 40) opacity = 40;
        m_spMark->setOpacity(static_cast<GLubyte>(opacity));
    }
    if (xc <= prev) return;
    const float s = layout::len(1);
    const float d = xc - prev;
    // A step of at most 1 unit is level 3, under 3 units is level 2, and anything longer is level
    // 1; for example, a 2-unit step gives level 2 with glow 200.
    SetFire(d <= s ? 3 : (d < 3 * s ? 2 : 1));
    m_fMovedX = xc;
    // The first step after a stop seeds m_fSave, so draw() sees the fire as moving.
    if (m_bFirstMove) {
        m_fSave = xc;
        m_bFirstMove = false;
    }
}

void SmokingView::ccTouchesEnded(NSSet*, UIEvent*) {
    if (m_bGameEnd || !m_bInsideMark) return;
    markHome();
    m_bInsideMark = false;
    DelFire();
}

// A cancelled drag (the window lost focus, say) must not leave the mark
// stranded where the finger was: let go as a lift does.
void SmokingView::ccTouchesCancelled(NSSet* touches, UIEvent* event) { ccTouchesEnded(touches, event); }

void SmokingView::draw() {
    if (m_bGameEnd) return;
    // Only the first 20 frames are counted; on the 20th, if the guide is on, an alert asks for a
    // slow drag.
    if (m_nTicCount < 20) {
        if (++m_nTicCount == 20 && m_bViewGuide) {
            Ref<UIAlertView> alert =
                Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle("", "Drag slowly", nullptr, "OK"));
            if (alert) alert->show();
        }
    }
    if (!m_bGameStart) return;
    if (m_nFumeTic++ == 49) {
        m_nFumeTic = 0;
        CreateFume_1(lqRandom() % 2 == 1);
    }
    if (!m_bFirstMove) {
        // m_nStopTic counts frames with no new position and is cleared only by DelFire. When it
        // reaches kStopFrames, a one-shot 0.1 s timer is set to call StopFire, replacing any
        // pending timer.
        if (m_fSave == m_fMovedX) {
            if (++m_nStopTic == kStopFrames) {
                if (m_pTimer) m_pTimer->invalidate();
                m_pTimer = NSTimer::scheduledTimerWithTimeInterval(0.1, this, lq_selector(SmokingView, StopFire),
                                                                   nullptr, false);
            }
        } else {
            m_fSave = m_fMovedX;
        }
    }
    DrawCigaret();
    SetTime(++m_nTime);
}

void SmokingView::StopFire() {
    m_pTimer = nullptr;
    DelFire();
}

void SmokingView::actionBack(NSObject*) {
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::transitionWithDuration(0.6f, mainMenuScene()));
}

SmokingView::~SmokingView() {
    // A pending StopFire timer is invalidated so that it cannot call into this view after the view
    // is gone.
    if (m_pTimer) m_pTimer->invalidate();
    if (m_aryFume) m_aryFume->removeAllObjects();
}
