// The score screen: the six stored times. Nothing opens it.
#pragma once

#include "Classes/Customs/BsButton.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/sprites/CCSprite.h"

class ScoreView : public CCLayer {
public:
    template <class T = ScoreView>
    static T* node() {
        return CCNode::node<T>();
    }
    static CCScene* scene();

    bool init() override;
    void actionMore(NSObject* sender);
    void actionGCLeader(NSObject* sender);
    void actionBack(NSObject* sender);

    CCSprite* background() const { return m_background; }
    BsButton* btnBack() const { return m_btnBack; }

    // Frames as "%02d:%02d:%02d", as the play scenes' clock shows them.
    static std::string timeText(int frames);

protected:
    ~ScoreView() override = default;

private:
    Ref<CCSprite> m_background;
    Ref<BsButton> m_btnBack;
};

// A sprite with a stored point. Nothing uses it.
class MyData : public CCSprite {
public:
    MyData* AddPoint(CGPoint point);
    CGPoint GetPoint() const { return m_ptData; }

protected:
    ~MyData() override = default;

private:
    CGPoint m_ptData = CGPointZero;
};
