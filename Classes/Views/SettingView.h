// The settings screen: guide and clock switches, each an "on" and an "off"
// toggle of which only the lit one (state NO) takes touches.
#pragma once

#include "Classes/Customs/BsButton.h"
#include "Classes/Customs/BsToggleButton.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"

class SettingView : public CCLayer {
public:
    template <class T = SettingView>
    static T* node() {
        return CCNode::node<T>();
    }
    static CCScene* scene();

    bool init() override;
    void actionMore(NSObject* sender);
    void actionGuideOn(NSObject* sender);
    void actionGuideOff(NSObject* sender);
    void actionClockOn(NSObject* sender);
    void actionClockOff(NSObject* sender);
    void actionBack(NSObject* sender);

    CCSprite* background() const { return m_background; }
    BsButton* btnBack() const { return m_btnBack; }
    BsToggleButton* btnGuideOn() const { return m_btnGuideOn; }
    BsToggleButton* btnGuideOff() const { return m_btnGuideOff; }
    BsToggleButton* btnClockOn() const { return m_btnClockOn; }
    BsToggleButton* btnClockOff() const { return m_btnClockOff; }

protected:
    ~SettingView() override = default;

private:
    // The lit toggle stands for the switch's value.
    static void showSwitch(BsToggleButton* on, BsToggleButton* off, bool value);

    Ref<CCSprite> m_background;
    Ref<BsButton> m_btnBack;
    Ref<BsToggleButton> m_btnGuideOn;
    Ref<BsToggleButton> m_btnGuideOff;
    Ref<BsToggleButton> m_btnClockOn;
    Ref<BsToggleButton> m_btnClockOff;
};
