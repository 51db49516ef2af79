// The smoking scene: drag the mark slowly to the right; each rightward step
// sets the fire level by its length, and only the slowest level burns the
// cigarette down. The per-frame work is done in draw(), so its counters count
// drawn frames; only the fire's fades and the put-out timer run on clock time.
#pragma once

#include <cstdint>

#include "Classes/Views/PlaySceneLayer.h"

class CCScene;
class CCSprite;
#include "host/foundation/NSTimer.h"
template <class T>
class NSMutableArrayOf;

class SmokingView : public PlaySceneLayer {
    CC_TOUCH_CALLBACKS(SmokingView)
public:
    static constexpr int kStopFrames = 60;
    static constexpr float kBurnLength = 306;

    template <class T = SmokingView>
    static T* node() {
        return CCNode::node<T>();
    }
    static CCScene* scene();

    void CreateControl() override;
    void InitGame() override;
    void MakeMessage() override;
    void DrawHint();
    void EraseAllHint();
    void CreateFume(int kind);
    void CreateFume_1(bool wide);
    void stopFume();
    void SetFire(int level);
    void DelFire();
    void DrawCigaret();
    CGRect GetMarkRect() const;

    void ccTouchesBegan(NSSet* touches, UIEvent* event) override;
    void ccTouchesMoved(NSSet* touches, UIEvent* event) override;
    void ccTouchesEnded(NSSet* touches, UIEvent* event) override;
    void ccTouchesCancelled(NSSet* touches, UIEvent* event) override;
    void draw() override;

    void StopFire();
    void actionBack(NSObject* sender);

    // State, for the scene's owner and tests.
    int fireVolume() const { return m_nFireVolume; }
    bool isFireOut() const { return m_bFirstMove; }
    int stopTic() const { return m_nStopTic; }
    float eraseLength() const { return m_fEraseL; }
    float fireX() const { return m_fFireX; }
    bool isInsideMark() const { return m_bInsideMark; }
    int fumeCount() const;
    bool hasPutOutTimer() const { return m_pTimer; }
    CCSprite* mark() const { return m_spMark; }
    CCSprite* cigarette() const { return m_spCigaret; }
    CCSprite* fireRed() const { return m_spFireRed; }
    CCSprite* fireNor() const { return m_spFireNor; }

protected:
    ~SmokingView() override;

private:
    void makeFume(float sx0, float sy0, float sx1, float sy1, bool rock);
    float markMinX() const;
    float markMaxX() const;
    void markHome();

    Ref<NSMutableArrayOf<CCSprite>> m_aryFume;
    int m_nFumeTic = 19;
    Ref<CCSprite> m_spMark;
    Ref<CCSprite> m_spCigaret;
    Ref<CCSprite> m_spFireNor;
    Ref<CCSprite> m_spFireRed;
    float m_fFireX = 0;
    bool m_bInsideMark = false;
    float m_fMovedX = 0;
    float m_fSave = 0;
    bool m_bFirstMove = true;
    int m_nStopTic = 0;
    Ref<NSTimer> m_pTimer;
    float m_fEraseL = 0;
    float m_fEraseVelocity = 0;
    uint16_t m_nFireVolume = 0;
    uint16_t m_nContinue = 0;
    int m_nTicCount = 0;
    int m_nDrawTic = 0;
};
