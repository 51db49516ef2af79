// A sheet of text buttons in a box over a dimmed layer; the box opens and
// closes with a vertical scale. Nothing in the game opens it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "host/foundation/LQWeak.h"

class BsActionSheet;

class BsActionSheetDelegate {
public:
    virtual ~BsActionSheetDelegate() = default;
    virtual void actionSheetDidDismissWithButtonIndex(BsActionSheet* sheet, int buttonIndex) = 0;
};

class BsActionSheet : public CCLayerColor {
public:
    static constexpr int kFirstButtonTag = 2000;

    virtual bool initWithTitle(const std::string& title, BsActionSheetDelegate* delegate,
                               const std::vector<std::string>& otherButtonTitles);
    void createSubButtons(const std::vector<std::string>& titles);
    void alignItemsVerticallyWithPadding(float gap);
    // Touch handling of the layer and of its children that are layers (menus too).
    static void setEnableAllControl(CCNode* layer, bool enable);
    void showInLayer(CCNode* layer);
    void menuCallbackEnable(NSObject* item);
    void removeCallBack(NSObject* sender, void* item);

    BsActionSheetDelegate* _delegate() const { return delegate_.get(); }
    void set_delegate(BsActionSheetDelegate* d) { delegate_ = d; }
    const std::string& _title() const { return title_; }
    void set_title(const std::string& t) { title_ = t; }
    int _actionSheetStyle() const { return actionSheetStyle_; }
    void set_actionSheetStyle(int s) { actionSheetStyle_ = s; }
    CCSprite* box() const { return originalWindow_; }

protected:
    ~BsActionSheet() override = default;

private:
    // Not owned; called when the closing scale ends, perhaps after it went.
    LQWeak<BsActionSheetDelegate> delegate_;
    Ref<CCSprite> originalWindow_;
    std::string title_;
    int actionSheetStyle_ = 0;
};
