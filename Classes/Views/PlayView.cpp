/*
 * Runs the rolling game: numbered pictures are shown in a UIKit image view laid over the GL view,
 * and each qualifying finger move advances the picture by one. For its first kStartWait frames
 * draw only counts; after that the picture and hint views exist, the current stage's hint blinks
 * and, once the first touch starts the game, the clock ticks each frame. ccTouchesBegan counts the
 * fingers that land in the stage's region, and ccTouchesMoved passes each move to stepTouch, which
 * calls DrawRoll or DrawReturnRoll. Past the last picture, a yes/no box offers the smoking scene;
 * home and no both report a forfeit through the game-scene calls.
 */
#include "Classes/Views/PlayView.h"
#include "Classes/Views/ViewSupport.h"

#include <sys/time.h>

#include <cstdio>

#include "Classes/Common/GameUtils.h"
#include "Classes/Views/GameSceneCalls.h"
#include "Classes/Views/SmokingView.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCScene.h"
#include "engine/platform/EAGLView.h"
#include "engine/sprites/CCSprite.h"
#include "engine/transitions/CCTransition.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSDate.h"
#include "host/foundation/NSSet.h"
#include "host/uikit/UIAlertView.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/UIImageView.h"
#include "host/uikit/UITouch.h"

namespace {

// The test is half-open: a point on the right or bottom edge is outside, so two rects that only
// touch share no point.
bool inside(CGRect r, CGPoint p) {
    return p.x >= r.origin.x && p.y >= r.origin.y && p.x < r.origin.x + r.size.width &&
           p.y < r.origin.y + r.size.height;
}

// Fingers a stage needs: pinching, sliding and rolling take two.
int fingersNeeded(int stage) { return stage <= 2 ? 2 : 1; }

// The overlays are added to the director's GL view; that view may be null, so each add checks it
// first.
UIView* glView() { return CCDirector::sharedDirector()->openGLView(); }

// The picture stands centred on the screen's width, so what it shows at a
// design x stands shifted by that centring; the regions that take the
// gestures there and the hints over them go with it.
CGRect onPicture(float x, float y, float w, float h) {
    CGRect r = layout::viewRect(x, y, w, h);
    r.origin.x += layout::centringShiftX();
    return r;
}
CGPoint onPicture(float x, float y) {
    CGPoint p = layout::viewCenter(x, y);
    p.x += layout::centringShiftX();
    return p;
}

}  // namespace

CCScene* PlayView::scene() { return sceneWithLayer<PlayView>(); }

void PlayView::CreateControl() {
    // s is one design unit in points. oX and oY are the layout's origin offsets, added to each
    // design position below.
    const float s = layout::len(1);
    // wideX returns its second argument on wide screens, so this comparison tests for a wide
    // screen.
    const bool wide = layout::wideX(0, 1) == 1;
    const float oY = layout::pos(0, 0).y;

    CCSprite* back = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("background"), true));
    if (back) {
        back->setPosition(layout::center());
        addChild(back, -1);
    }

    // Home sits near the top at design x 440, or 528 on wide screens. At z 2 it stays under the
    // yes/no buttons at z 3.
    m_btnHome = addButton("house_nor", "house_sel",
                          CGPointMake(layout::wideX(440, 528) * s + layout::pos(0, 0).x, 294 * s + oY), 2,
                          lq_selector(PlayView, actionBack));

    // The box and its yes/no buttons are made now but hidden; DrawMsgbox shows them when the roll
    // ends.
    m_spMsgBox = CCSprite::spriteWithFile(g_GameUtils->stringConvert("dia_box"));
    if (m_spMsgBox) {
        m_spMsgBox->setPosition(CGPointMake(CCDirector::sharedDirector()->winSize().width / 2, 155 * s + oY));
        m_spMsgBox->setVisible(false);
        addChild(m_spMsgBox, 2);
    }
    const float oX = layout::pos(0, 0).x;
    m_btnYes = addButton("yes_nor", "yes_sel", CGPointMake((wide ? 216.55f : 183) * s + oX, 116 * s + oY), 3,
                         lq_selector(PlayView, actionYes));
    m_btnNo = addButton("no_nor", "no_sel", CGPointMake((wide ? 355 : 300) * s + oX, 116 * s + oY), 3,
                        lq_selector(PlayView, actionNo));
    if (m_btnYes) m_btnYes->setVisible(false);
    if (m_btnNo) m_btnNo->setVisible(false);

    addClockLabel();
    addMoreButton();
}

void PlayView::InitGame() {
    // There are two pinch regions, one left and one right. Stages 1 and 2 share one region, and
    // each later stage has its own, matching stageRect.
    m_rtStep_0_1 = onPicture(16, 132, 144, 148);
    m_rtStep_0_2 = onPicture(320, 132, 144, 148);
    m_rtStep_12 = onPicture(51, 97, 375, 184);
    m_rtStep_3 = onPicture(16, 102, 229, 57);
    m_rtStep_4 = onPicture(239, 102, 229, 57);
    m_rtStep_5 = onPicture(12, 80, 59, 98);
    m_rtStep_6 = onPicture(422, 80, 59, 98);
    m_bGameStart = false;
    m_bGameEnd = false;
    // Picture numbering starts at 1, the first picture CreateImageView loads.
    m_nCurRollID = 1;
    m_nRollStep = 0;
    m_nPresCount = 0;
    m_nRealPresCount = 0;
    m_nTicCount = 0;
    m_nDrawTic = 0;
}

// The scene only ever hides these labels.
void PlayView::MakeMessage() {
    if (!m_pDisplay) return;
    // Seven hints with their box widths in design units. Each display index equals its array
    // index, and EraseAllHint hides the same indexes 0 to 6.
    static const struct {
        const char* text;
        float width;
    } kHints[] = {{"→ Pinch the ends ←", 130},   {"↓ Slide it down ↓", 124}, {"↑ Roll it up ↑", 100},
                  {"→ Lick it →", 80},           {"→ Lick it →", 80},        {"↓ Twist the end", 130},
                  {"Twist the other end ↓", 140}};
    const CGPoint at = CGPointMake(screenWidth() / 2, layout::pos(0, 270).y);
    for (int i = 0; i < 7; ++i)
        m_pDisplay->displayTheMessage(this, i, kHints[i].text, at,
                                      CGSizeMake(layout::len(kHints[i].width), layout::len(15)));
}

// Stage 0 maps to the left pinch region, and any stage outside 0 to 6 maps to the right one;
// ccTouchesBegan tests both pinch regions itself.
CGRect PlayView::stageRect(int stage) const {
    switch (stage) {
        case 0: return m_rtStep_0_1;
        case 1:
        case 2: return m_rtStep_12;
        case 3: return m_rtStep_3;
        case 4: return m_rtStep_4;
        case 5: return m_rtStep_5;
        case 6: return m_rtStep_6;
        default: return m_rtStep_0_2;
    }
}

// Maps 0 to 4 onto the five overlay hints for EraseAllHint's loop; any other index gives null.
UIImageView* PlayView::hintView(int i) const {
    switch (i) {
        case 0: return m_imgviewUpDown;
        case 1: return m_imgviewLDrag;
        case 2: return m_imgviewRDrag;
        case 3: return m_imgviewLTurn;
        case 4: return m_imgviewRTurn;
        default: return nullptr;
    }
}

UIImage* PlayView::loadPicture(int n) const {
    char name[16];
    // The name is 1-0 followed by n in at least two digits: n = 9 gives 1-009 and n = 82 gives
    // 1-082.
    std::snprintf(name, sizeof name, "1-0%02d", n);
    return UIImage::imageNamed(g_GameUtils->stringConvert(fullScreenArt(name)));
}

void PlayView::CreateImageView() {
    m_imgRoll = loadPicture(m_nCurRollID);
    // adopt takes over the reference that alloc_initWithImage returned, so this member holds the
    // view once.
    m_imgViewSmoke = Ref<UIImageView>::adopt(UIImageView::alloc_initWithImage(m_imgRoll));
    if (!m_imgViewSmoke) return;
    m_imgViewSmoke->setCenter(CGPointMake(screenWidth() / 2, layout::viewCenter(0, 184).y));
    if (glView()) glView()->addSubview(m_imgViewSmoke);
}

// keep holds the image for as long as the view needs it. Each hint starts hidden and half
// transparent, and DrawHint only toggles its hidden flag.
UIImageView* PlayView::makeHintView(const char* image, CGPoint centre, Ref<UIImage>& keep) {
    keep = UIImage::imageNamed(g_GameUtils->stringConvert(image));
    UIImageView* view = UIImageView::alloc_initWithImage(keep);
    if (!view) return nullptr;
    view->setCenter(centre);
    view->setHidden(true);
    view->setAlpha(0.5f);
    if (glView()) glView()->addSubview(view);
    return view;
}

void PlayView::CreateUpDownView() {
    m_imgviewUpDown = Ref<UIImageView>::adopt(
        makeHintView("rect_up", CGPointMake(screenWidth() / 2, layout::viewCenter(0, 189).y), m_imgUpDown));
}
void PlayView::CreateLDragView() {
    m_imgviewLDrag = Ref<UIImageView>::adopt(makeHintView("left_drag", onPicture(130, 130), m_imgLDrag));
}
void PlayView::CreateRDragView() {
    // The right drag hint reuses the left_drag image at the mirrored position.
    m_imgviewRDrag = Ref<UIImageView>::adopt(makeHintView("left_drag", onPicture(352, 130), m_imgRDrag));
}
void PlayView::CreateLTurnView() {
    m_imgviewLTurn = Ref<UIImageView>::adopt(makeHintView("turn", onPicture(41, 129), m_imgLTurn));
}
void PlayView::CreateRTurnView() {
    m_imgviewRTurn = Ref<UIImageView>::adopt(makeHintView("turn", onPicture(448, 129), m_imgRTurn));
}

// Takes every overlay off the GL view while the members keep their references, so it can run
// again: after home or yes, onExit and the destructor call it once more.
void PlayView::DelImageView() {
    for (UIImageView* v : {m_imgViewSmoke.get(), m_imgviewUpDown.get(), m_imgviewLDrag.get(), m_imgviewRDrag.get(),
                           m_imgviewLTurn.get(), m_imgviewRTurn.get()}) {
        if (v) v->removeFromSuperview();
    }
}

void PlayView::DrawMsgbox() {
    // Cleared so that only the first of yes or no is acted on; home is disabled so the box must be
    // answered.
    m_bAnswered = false;
    DelImageView();
    if (m_btnHome) m_btnHome->setEnable(false);
    if (m_spMsgBox) m_spMsgBox->setVisible(true);
    if (m_btnYes) m_btnYes->setVisible(true);
    if (m_btnNo) m_btnNo->setVisible(true);
}

void PlayView::showPicture(int n) {
    m_imgRoll = loadPicture(n);
    if (m_imgViewSmoke) m_imgViewSmoke->setImage(m_imgRoll);
}

void PlayView::DrawRoll() {
    // Each forward step shows the next picture. Reaching certain pictures raises the stage:
    // picture 9 starts stage 1 and picture 82 starts stage 6. Nothing here lowers the stage.
    if (m_nCurRollID < kPictureCount) {
        ++m_nCurRollID;
        switch (m_nCurRollID) {
            case 9: m_nRollStep = 1; break;
            case 28: m_nRollStep = 2; break;
            case 52: m_nRollStep = 3; break;
            case 63: m_nRollStep = 4; break;
            case 75: m_nRollStep = 5; break;
            case 82: m_nRollStep = 6; break;
            default: break;
        }
        showPicture(m_nCurRollID);
        return;
    }
    // A forward move on the last picture ends the game. It plays the success sound, shows the box
    // and, when that call is set, pushes a message to the other players.
    m_bGameEnd = true;
    g_GameUtils->playSoundEffect("succes.mp3");
    DrawMsgbox();
    if (gameSceneCalls().pushToPlayers) gameSceneCalls().pushToPlayers("%PLAYER_NAME% complete Rolling!");
}

void PlayView::DrawReturnRoll() {
    // Stepping back is allowed only in stages 0 to 2. It stops at the first picture and at the
    // last picture, and it never goes below the picture where the current stage began (9 for stage
    // 1, 28 for stage 2).
    if (m_nCurRollID == 1 || m_nCurRollID == kPictureCount) return;
    if (m_nRollStep == 1 && m_nCurRollID == 9) return;
    if (m_nRollStep == 2 && m_nCurRollID == 28) return;
    if (m_nRollStep >= 3) return;
    --m_nCurRollID;
    showPicture(m_nCurRollID);
}

void PlayView::DrawHint() {
    if (!m_bViewGuide) return;
    // c counts the frames DrawHint has run since the last erase. The hint shows while c % 30 is 0
    // to 14 and hides for the next 15. Past 130 calls, everything is erased and the cycle starts
    // again 21 frames later.
    const int c = ++m_nDrawTic;
    UIImageView* view = nullptr;
    switch (m_nRollStep) {
        case 1:
        case 2: view = m_imgviewUpDown; break;
        case 3: view = m_imgviewLDrag; break;
        case 4: view = m_imgviewRDrag; break;
        case 5: view = m_imgviewLTurn; break;
        case 6: view = m_imgviewRTurn; break;
        default: break;
    }
    if (view) view->setHidden(c % 30 > 14);
    if (c > 130) EraseAllHint();
}

void PlayView::EraseAllHint() {
    // Hiding happens only when more than 20 frames have passed since the last reset, that is, when
    // hints may be showing. The counters reset on every call, so each touch pushes the next hint
    // back by 20 frames.
    if (m_nTicCount > 20) {
        for (int i = 0; i < 5; ++i)
            if (UIImageView* v = hintView(i)) v->setHidden(true);
        if (m_pDisplay)
            for (int i = 0; i < 7; ++i) m_pDisplay->HideMessage(i);
    }
    m_nTicCount = 0;
    m_nDrawTic = 0;
}

void PlayView::ccTouchesBegan(NSSet* touches, UIEvent*) {
    // Touches are ignored before the overlays exist and after the roll ends. The first accepted
    // touch starts the clock.
    if (m_bGameEnd || m_nWaitCount < kStartWait) return;
    if (!m_bGameStart) m_bGameStart = true;
    EraseAllHint();
    const int n = touches ? static_cast<int>(touches->count()) : 0;
    // m_nPresCount counts every finger down since the last end or cancel. m_nRealPresCount counts
    // only those that landed in the current stage's region, or in either pinch region during stage
    // 0.
    m_nPresCount += n;
    if (n == 0) return;
    for (NSObject* o : *touches) {
        UITouch* touch = dynamic_cast<UITouch*>(o);
        if (!touch) continue;
        const CGPoint p = touch->locationInView(touch->view());
        bool counted = false;
        if (m_nRollStep == 0) counted = inside(m_rtStep_0_1, p) || inside(m_rtStep_0_2, p);
        else counted = inside(stageRect(m_nRollStep), p);
        if (counted) ++m_nRealPresCount;
    }
}

void PlayView::stepTouch(int stage, CGPoint l, CGPoint p) {
    // One move counts only if its step along the axis is at most 20 points in stages 0 to 2, or at
    // most 30 later; longer jumps do nothing.
    const float limit = stage <= 2 ? 20 : 30;
    switch (stage) {
        // Pinch: in the left region a move right goes forward and a move left goes back. The right
        // region is mirrored, so moving either end toward the middle advances.
        case 0:
            if (inside(m_rtStep_0_1, l)) {
                if (l.x > p.x && l.x - p.x <= limit) DrawRoll();
                else if (l.x < p.x && p.x - l.x <= limit) DrawReturnRoll();
            } else if (inside(m_rtStep_0_2, l)) {
                if (l.x < p.x && p.x - l.x <= limit) DrawRoll();
                else if (l.x > p.x && l.x - p.x <= limit) DrawReturnRoll();
            }
            break;
        case 1:
            // In view coordinates y grows downward, so here a move down advances, and stage 1
            // never steps back.
            if (inside(m_rtStep_12, l) && l.y > p.y && l.y - p.y <= limit) DrawRoll();
            break;
        case 2:
            if (inside(m_rtStep_12, l)) {
                // A move up advances, and a move down steps back.
                if (l.y < p.y && p.y - l.y <= limit) DrawRoll();
                else if (l.y > p.y && l.y - p.y <= limit) DrawReturnRoll();
            }
            break;
        case 3:
        case 4:
            // Both lick stages advance on a move to the right.
            if (inside(stageRect(stage), l) && l.x > p.x && l.x - p.x <= limit) DrawRoll();
            break;
        default:
            // The twist stages advance on a move down.
            if (inside(stageRect(stage), l) && l.y > p.y && l.y - p.y <= limit) DrawRoll();
            break;
    }
}

void PlayView::ccTouchesMoved(NSSet* touches, UIEvent*) {
    if (m_bGameEnd || m_nWaitCount < kStartWait) return;
    EraseAllHint();
    const int n = touches ? static_cast<int>(touches->count()) : 0;
    // A move counts only when the set holds exactly as many touches as went down; otherwise the
    // whole event is ignored.
    if (n == 0 || n != m_nPresCount) return;
    Ref<PlayView> keep(this);  // a finishing step may lead the scene away
    for (NSObject* o : *touches) {
        UITouch* touch = dynamic_cast<UITouch*>(o);
        if (!touch) continue;
        // The step of an earlier touch may have changed the stage or ended the roll.
        if (m_bGameEnd) return;
        const int stage = m_nRollStep;
        // Stages 0 to 2 need two fingers in the region, later stages one. Each touch in the set
        // may step once, so two fingers moving together advance two pictures.
        if (m_nRealPresCount < fingersNeeded(stage)) return;
        stepTouch(stage, touch->locationInView(touch->view()), touch->previousLocationInView(touch->view()));
    }
}

void PlayView::ccTouchesEnded(NSSet*, UIEvent*) {
    // Lifting any finger resets both counts, so further moves do nothing until the fingers go down
    // again.
    m_nPresCount = 0;
    m_nRealPresCount = 0;
}

void PlayView::ccTouchesCancelled(NSSet*, UIEvent*) {
    // A cancelled touch resets both counts the same way a lift does.
    m_nPresCount = 0;
    m_nRealPresCount = 0;
}

void PlayView::draw() {
    if (m_bGameEnd) return;
    // On the last wait frame the overlays are made, after the scene is already showing. With the
    // guide switch on, an instruction alert also appears.
    if (m_nWaitCount < kStartWait) {
        ++m_nWaitCount;
        if (m_nWaitCount == kStartWait) {
            CreateImageView();
            CreateUpDownView();
            CreateLDragView();
            CreateRDragView();
            CreateLTurnView();
            CreateRTurnView();
            if (m_bViewGuide) {
                Ref<UIAlertView> alert = Ref<UIAlertView>::adopt(UIAlertView::alloc_initWithTitle(
                    "", "1.Pinch the sides\n2.Use fingers to roll in the up direction", nullptr, "OK"));
                if (alert) alert->show();
            }
        }
    }
    // The hint timer runs from the start, but the clock advances one per frame only after the
    // first touch.
    if (++m_nTicCount > 20) DrawHint();
    if (m_bGameStart) SetTime(++m_nTime);
}

void PlayView::actionBack(NSObject*) {
    // Home does nothing until the overlays exist.
    if (m_nWaitCount < kStartWait) return;
    // The overlays live on the GL view, not in the node tree, so they must be taken off before the
    // scene changes.
    DelImageView();
    if (gameSceneCalls().reportForfeit) gameSceneCalls().reportForfeit();
    CCDirector::sharedDirector()->replaceScene(CCTransitionFade::transitionWithDuration(0.6f, mainMenuScene()));
}

void PlayView::actionYes(NSObject*) {
    if (m_bAnswered) return;
    m_bAnswered = true;
    // Stores the roll time and flags that the smoking scene follows a roll.
    g_GameUtils->SetRollTime(m_nTime);
    g_GameUtils->setBFromRoll(true);
    DelImageView();
    CCDirector::sharedDirector()->replaceScene(
        CCTransitionFade::transitionWithDuration(0.6f, sceneWithLayer<SmokingView>()));
}

void PlayView::actionNo(NSObject*) {
    if (m_bAnswered) return;
    m_bAnswered = true;
    g_GameUtils->SetRollTime(m_nTime);
    if (m_btnHome) m_btnHome->setEnable(true);
    if (m_spMsgBox) m_spMsgBox->setVisible(false);
    if (m_btnYes) m_btnYes->setVisible(false);
    if (m_btnNo) m_btnNo->setVisible(false);
    // The player stays on this scene with a still picture added at z 1 in place of the overlay
    // DrawMsgbox removed. The game stays ended, so touches are ignored.
    CCSprite* last = CCSprite::spriteWithFile(g_GameUtils->stringConvert(fullScreenArt("1-091")));
    if (last) {
        last->setPosition(CGPointMake(screenWidth() / 2, layout::pos(0, 136).y));
        addChild(last, 1);
    }
    if (gameSceneCalls().reportForfeit) gameSceneCalls().reportForfeit();
}

void PlayView::onExit() {
    // The overlays are removed whenever the layer leaves the stage, whichever scene replaces it.
    DelImageView();
    CCLayer::onExit();
}

PlayView::~PlayView() {
    // The overlay views live on the GL view, outside the node tree.
    DelImageView();
}
