// The main menu: title with rising smoke, the tournament dashboard, the
// settings screen, the leaderboard and two advertising pages.
#pragma once

#include "Classes/Customs/BsButton.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"

class MainView : public CCLayer {
public:
    template <class T = MainView>
    static T* node() {
        return CCNode::node<T>();
    }
    // A new scene holding a new main menu.
    static CCScene* scene();

    void onEnterTransitionDidFinish() override;
    void stopFume(CCNode* puff);
    void addFume(bool wide);
    bool init() override;
    void onTime(float dt);
    void actionMore(NSObject* sender);
    void startSinglePlayerGame(NSObject* notification);
    void startMultiplayerGame(NSObject* notification);
    void onPlay_single(NSObject* sender);
    void actionRoll(NSObject* sender);
    void actionSmoke(NSObject* sender);
    void actionSetting(NSObject* sender);
    void actionScore(NSObject* sender);

    CCSprite* background() const { return m_background; }
    CCSprite* title() const { return m_title; }
    BsButton* btnRoll() const { return m_btnRoll; }
    BsButton* btnSmoke() const { return m_btnSmoke; }
    BsButton* btnScore() const { return m_btnScore; }
    BsButton* btnSetting() const { return m_btnSetting; }
    BsButton* btnMore() const { return m_btnMore; }

protected:
    ~MainView() override;

private:
    Ref<CCSprite> m_background;
    Ref<CCSprite> m_title;
    Ref<CCSprite> m_fume;  // never set
    Ref<BsButton> m_btnRoll;
    Ref<BsButton> m_btnSmoke;
    Ref<BsButton> m_btnScore;
    Ref<BsButton> m_btnSetting;
    Ref<BsButton> m_btnMoreApps;    // never set
    BsButton* m_btnMore = nullptr;  // child; kept for inspection only
};
