/*
 * Builds the main menu and reacts to its buttons. init lays out the background, title and five
 * buttons, registers this layer for the two start notifications and schedules onTime every second.
 * Each tick adds a smoke puff that animates, rises for six seconds and then removes itself through
 * stopFume. The roll button posts a notification that this same layer receives and turns into
 * opening the tournament dashboard, while the single-player notification fades into the play
 * scene. The destructor removes the layer's notification registrations.
 */
#include "Classes/Views/MainView.h"
#include "Classes/Views/ViewSupport.h"

#include <cstdio>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/MenuSceneCalls.h"
#include "Classes/Views/PlayView.h"
#include "Classes/Views/SettingView.h"
#include "engine/actions/CCActionAnimate.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/CCDirector.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/transitions/CCTransition.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSNotificationCenter.h"
#include "host/services/LQFullScreenAds.h"
#include "host/services/LQTournamentClient.h"
#ifdef LQ_HAVE_SOUND
#include "sound/SimpleAudioEngine.h"
#endif

CCScene* MainView::scene() { return sceneWithLayer<MainView>(); }

// Removes every registration this layer holds, including both observers added in init.
MainView::~MainView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void MainView::onEnterTransitionDidFinish() {
    CCLayer::onEnterTransitionDidFinish();
    // The full-screen ad is requested only once the transition into the menu has finished and the
    // base class has run its own handling.
    LQFullScreenAdSession::sharedSession()->showFullScreenAd();
}

// Runs at the end of a puff's rise: it stops the looping frame animation, which would otherwise
// repeat forever, then removes the puff with cleanup.
void MainView::stopFume(CCNode* puff) {
    if (!puff) return;
    puff->stopAllActions();
    puff->removeFromParentAndCleanup(true);
}

void MainView::addFume(bool wide) {
    CCSprite* puff = CCSprite::spriteWithFile(g_GameUtils->stringConvert("ac0000"));
    // A missing first frame image means no puff this time.
    if (!puff) return;
    float s = g_GameUtils->scale();
    // The tip is drawn on the background, which stands centred on the
    // screen's width; the puff rises from where it is drawn.
    CGPoint tip = layout::pos(230, 100);
    tip.x += layout::centringShiftX();
    puff->setPosition(tip);
    // The puff starts nearly flat across (x scale 0.005) and twice as tall, then grows to 6 or 3
    // wide and 5 tall while it rises.
    puff->setScaleX(0.005f);
    puff->setScaleY(2.0f);
    // At z 1 the puff sits above the background and title at 0 and below the buttons at 10.
    addChild(puff, 1);

    CCAnimation* animation = CCAnimation::animationWithName("animation", 0.3f);
    char name[16];
    // Twenty frames are named with a two-digit index from 00 to 19, and each shows for 0.3
    // seconds; the repeat loops them for the puff's whole life.
    for (int i = 0; i < 20; ++i) {
        std::snprintf(name, sizeof name, "ac00%02d", i);
        animation->addFrameWithFilename(g_GameUtils->stringConvert(name));
    }
    puff->runAction(CCRepeatForever::actionWithAction(CCAnimate::actionWithAnimation(animation)));

    // The move and the scale run together for 6 seconds. x is kept, so the puff rises straight up
    // to y 400 times the layout scale.
    CCFiniteTimeAction* rise = CCSpawn::actions(
        CCMoveTo::actionWithDuration(6.0f, CGPointMake(puff->position().x, 400 * s)),
        CCScaleTo::actionWithDuration(6.0f, wide ? 6.0f : 3.0f, 5.0f), static_cast<CCFiniteTimeAction*>(nullptr));
    // The sequence ends by calling stopFume with the puff itself. With one puff added each second
    // and each living six seconds, about six are on screen at once.
    puff->runAction(CCSequence::actions(rise, CCCallFuncN::actionWithTarget(this, lq_selector(MainView, stopFume)),
                                        static_cast<CCFiniteTimeAction*>(nullptr)));
}

bool MainView::init() {
    if (!CCLayer::init()) return false;
    menucalls::showBannerAdView(false);

    // W is the full screen width in points; the title stands at its half, and the roll, smoke and
    // score buttons stand at its quarters.
    const float W = layout::fractionX(1.0f);
    const float s = g_GameUtils->scale();
    const float oY = g_GameUtils->offsetY();

    m_background = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("main_back"), true));
    if (m_background) {
        m_background->setPosition(layout::center());
        addChild(m_background, 0);
    }
    m_title = CCSprite::spriteWithFile(g_GameUtils->stringConvert("main_title"));
    if (m_title) {
        m_title->setPosition(CGPointMake(W / 2, 240 * s + oY));
        addChild(m_title, 0);
    }

    // Each button loads the images stem_nor and stem_sel. A missing image leaves that button null
    // and unadded, so the getters may return null.
    auto button = [&](const char* stem, CGPoint at, const SEL& sel) -> BsButton* {
        std::string base(stem);
        BsButton* b = BsButton::buttonWithImage(g_GameUtils->stringConvert(base + "_nor"),
                                                g_GameUtils->stringConvert(base + "_sel"), this, sel);
        if (!b) return nullptr;
        b->setPosition(at);
        addChild(b, 10);
        return b;
    };
    m_btnRoll = button("roll", CGPointMake(W / 4, 160 * s + oY), lq_selector(MainView, actionRoll));
    m_btnSmoke = button("smoke", CGPointMake(W / 4, 95 * s + oY), lq_selector(MainView, actionSmoke));
    m_btnScore = button("score", CGPointMake(3 * W / 4, 160 * s + oY), lq_selector(MainView, actionScore));
    m_btnSetting = button("setting", layout::pos(40, 35), lq_selector(MainView, actionSetting));
    // wideX picks its second value on wide screens, so the More button moves from design x 440 to
    // 528 there.
    m_btnMore = button("more", layout::pos(layout::wideX(440, 528), 35), lq_selector(MainView, actionMore));

    // Shared game state is reset each time a menu is built, before any game can start from it.
    g_GameUtils->reset_globals();
    NSNotificationCenter* center = NSNotificationCenter::defaultCenter();
    // These names must match the posts in onPlay_single and actionRoll exactly, including the
    // capital P in startMultiPlayerGame.
    center->addObserver(this, lq_selector(MainView, startSinglePlayerGame), "startSinglePlayerGame", nullptr);
    center->addObserver(this, lq_selector(MainView, startMultiplayerGame), "startMultiPlayerGame", nullptr);
    // lqRandom() % 2 == 1 makes a wide puff about half the time. The first puff appears at once,
    // and onTime adds the rest once a second.
    addFume(lqRandom() % 2 == 1);
    schedule(lq_selector(MainView, onTime), 1.0f);
    return true;
}

void MainView::onTime(float) { addFume(lqRandom() % 2 == 1); }

void MainView::actionMore(NSObject*) { menucalls::showFreeApps(); }

void MainView::startSinglePlayerGame(NSObject*) {
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::transitionWithDuration(0.5f, PlayView::scene()));
}

// This is reached only through the startMultiPlayerGame notification, which actionRoll posts.
void MainView::startMultiplayerGame(NSObject*) { LQTournamentClient::sharedClient()->openDashboard(); }

void MainView::onPlay_single(NSObject* sender) {
#ifdef LQ_HAVE_SOUND
    SimpleAudioEngine::sharedEngine()->preloadEffect("slidemove.mp3");
    SimpleAudioEngine::sharedEngine()->playEffect("slidemove.mp3");
#endif
    // The sender is passed as the notification's object; startSinglePlayerGame ignores it.
    NSNotificationCenter::defaultCenter()->postNotificationName("startSinglePlayerGame", sender);
}

void MainView::actionRoll(NSObject* sender) {
    NSNotificationCenter::defaultCenter()->postNotificationName("startMultiPlayerGame", sender);
}

// The smoke button leads to the same free-apps page as the More button.
void MainView::actionSmoke(NSObject*) { menucalls::showFreeApps(); }

void MainView::actionSetting(NSObject*) {
    CCDirector::sharedDirector()->replaceScene(
        CCTransitionFade::transitionWithDuration(1.0f, sceneWithLayer<SettingView>()));
}

void MainView::actionScore(NSObject*) { g_GameUtils->abrirLDB(); }
