// What the rolling and smoking scenes share: the start of init, the clock and
// its label, the More button, the home button and the game's start and end.
#pragma once

#include "Classes/Customs/BsButton.h"
#include "Classes/Customs/MessageDisplay.h"
#include "engine/core/CCLayer.h"
#include "host/foundation/SEL.h"
#include "host/quartz/CGGeometry.h"

class CCLabelTTF;

class PlaySceneLayer : public CCLayer {
public:
    // Shows the banner, reseeds `random` from the time of day, takes touches,
    // makes the hint display and copies the clock and guide switches; then the
    // scene's CreateControl, InitGame and MakeMessage, in that order.
    bool init() override;
    virtual void CreateControl() = 0;
    virtual void InitGame() = 0;
    virtual void MakeMessage() = 0;

    void actionMore();
    // The clock label shows frames as "hh:mm:ss" counted at 60 frames a second.
    void SetTime(int frames);

    // State, for the scene's owner and tests.
    int time() const { return m_nTime; }
    bool isGameStart() const { return m_bGameStart; }
    bool isGameEnd() const { return m_bGameEnd; }
    CCLabelTTF* timeLabel() const { return m_lbTime; }
    BsButton* homeButton() const { return m_btnHome; }

protected:
    BsButton* addButton(const char* normal, const char* selected, CGPoint pos, int z, const SEL& action);
    // The clock label at the top middle, shown only with the clock switch on.
    void addClockLabel();
    void addMoreButton();

    Ref<BsButton> m_btnHome;
    Ref<MessageDisplay> m_pDisplay;
    int m_nTime = 0;
    Ref<CCLabelTTF> m_lbTime;
    bool m_bGameStart = false;
    bool m_bGameEnd = false;
    bool m_bViewClock = false;
    bool m_bViewGuide = false;
};
