// The rolling scene: 91 pictures in an image view over the GL view, advanced
// one picture per qualifying finger step through seven gesture stages, with a
// frame clock from the first touch to the finish and a dialog at the end.
// All timing counts drawn frames: the per-frame work is done in draw().
#pragma once

#include <cstdint>

#include "Classes/Views/PlaySceneLayer.h"

class CCMenu;
class CCScene;
class CCSprite;
class UIImage;
class UIImageView;

class PlayView : public PlaySceneLayer {
    CC_TOUCH_CALLBACKS(PlayView)
public:
    static constexpr int kPictureCount = 91;
    static constexpr int kStartWait = 20;

    template <class T = PlayView>
    static T* node() {
        return CCNode::node<T>();
    }
    // A new scene holding a new PlayView.
    static CCScene* scene();

    void CreateControl() override;
    void InitGame() override;
    void MakeMessage() override;
    void CreateImageView();
    void CreateUpDownView();
    void CreateLDragView();
    void CreateRDragView();
    void CreateLTurnView();
    void CreateRTurnView();
    void DelImageView();
    void DrawMsgbox();
    void DrawRoll();
    void DrawReturnRoll();
    void DrawHint();
    void EraseAllHint();

    void ccTouchesBegan(NSSet* touches, UIEvent* event) override;
    void ccTouchesMoved(NSSet* touches, UIEvent* event) override;
    void ccTouchesEnded(NSSet* touches, UIEvent* event) override;
    void ccTouchesCancelled(NSSet* touches, UIEvent* event) override;
    void draw() override;
    // Leaving by any path takes the overlay views off the GL view.
    void onExit() override;

    void actionBack(NSObject* sender);
    void actionYes(NSObject* sender);
    void actionNo(NSObject* sender);

    // State, for the scene's owner and tests.
    int rollStep() const { return m_nRollStep; }
    int curRollID() const { return m_nCurRollID; }
    int presCount() const { return m_nPresCount; }
    int realPresCount() const { return m_nRealPresCount; }
    int waitCount() const { return m_nWaitCount; }
    UIImageView* pictureView() const { return m_imgViewSmoke; }
    UIImage* picture() const { return m_imgRoll; }
    // Stage hint views: 0 up/down (stages 1, 2), 1 left drag, 2 right drag, 3 left turn, 4 right turn.
    UIImageView* hintView(int i) const;
    BsButton* yesButton() const { return m_btnYes; }
    BsButton* noButton() const { return m_btnNo; }
    CCSprite* msgBox() const { return m_spMsgBox; }
    // The touch region of a stage (stage 0: the left end; 7: stage 0's right end).
    CGRect stageRect(int stage) const;

protected:
    ~PlayView() override;

private:
    UIImage* loadPicture(int n) const;
    void showPicture(int n);
    UIImageView* makeHintView(const char* image, CGPoint centre, Ref<UIImage>& keep);
    void stepTouch(int stage, CGPoint l, CGPoint p);

    Ref<UIImageView> m_imgViewSmoke;
    Ref<UIImage> m_imgRoll;
    uint16_t m_nRollStep = 0;
    int m_nPresCount = 0;
    int m_nRealPresCount = 0;
    int m_nCurRollID = 1;
    CGRect m_rtStep_0_1, m_rtStep_0_2, m_rtStep_12, m_rtStep_3, m_rtStep_4, m_rtStep_5, m_rtStep_6;
    Ref<UIImageView> m_imgviewUpDown;
    Ref<UIImage> m_imgUpDown;
    Ref<UIImageView> m_imgviewLDrag;
    Ref<UIImage> m_imgLDrag;
    Ref<UIImageView> m_imgviewRDrag;
    Ref<UIImage> m_imgRDrag;
    Ref<UIImageView> m_imgviewLTurn;
    Ref<UIImage> m_imgLTurn;
    Ref<UIImageView> m_imgviewRTurn;
    Ref<UIImage> m_imgRTurn;
    int m_nTicCount = 0;
    int m_nDrawTic = 0;
    Ref<CCSprite> m_spMsgBox;
    Ref<BsButton> m_btnYes;
    Ref<BsButton> m_btnNo;
    uint16_t m_nWaitCount = 0;
    // The dialog shown has had its answer: each answer is a menu of its own
    // with its own finger, and only the first one lifted may count.
    bool m_bAnswered = false;
};
