// A message box with short buttons over a dimmed layer; opens with a vertical
// scale and closes with a slower one. Nothing in the game opens it.
#pragma once

#include <string>
#include <vector>

#include "engine/core/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "host/foundation/LQWeak.h"

class BsAlertView;

class BsAlertViewDelegate {
public:
    virtual ~BsAlertViewDelegate() = default;
    virtual void BsAlertViewDidDismissWithButtonIndex(BsAlertView* alert, int buttonIndex) = 0;
};

class BsAlertView : public CCLayerColor {
public:
    static constexpr int kFirstButtonTag = 2000;

    virtual bool initWithTitle(const std::string& title, const std::string& message, BsAlertViewDelegate* delegate,
                               const std::vector<std::string>& otherButtonTitles);
    void createSubButtons(const std::vector<std::string>& titles);
    static void setEnableAllControl(CCNode* layer, bool enable);
    void showInLayer(CCNode* layer);
    void menuCallbackEnable(NSObject* item);
    void removeCallBack(NSObject* sender, void* item);
    int addButtonWithTitle(const std::string& title);
    // Always none.
    const char* buttonTitleAtIndex(int index) const;
    void dismissWithClickedButtonIndex(int index, bool animated);

    BsAlertViewDelegate* _delegate() const { return delegate_.get(); }
    void set_delegate(BsAlertViewDelegate* d) { delegate_ = d; }
    const std::string& _title() const { return title_; }
    void set_title(const std::string& t) { title_ = t; }
    const std::string& _message() const { return message_; }
    void set_message(const std::string& m) { message_ = m; }
    CCSprite* box() const { return originalWindow_; }

protected:
    ~BsAlertView() override = default;

private:
    Ref<CCSprite> originalWindow_;
    // Not owned; called when the closing scale ends, perhaps after it went.
    LQWeak<BsAlertViewDelegate> delegate_;
    std::string title_;
    std::string message_;
};
