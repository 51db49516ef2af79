// The full-screen advertising network's client, offline: a session started
// with the application identifier, full-screen advertisements and the
// ad-link page (a list of applications), each an overlay over the key window
// with a Close button.
//
// Loads complete on the main queue, never inside the call that asked: then
// the delegate hears fullScreenAdDidReceive, the page appears and it hears
// fullScreenAdDisplayed (or fullScreenAdDidFailWithError when the network is
// unreachable or there is no window). A tap on an application tells
// fullScreenAdUserClicked; Close removes the page and tells
// fullScreenAdUserClosed. The session's start reports the install once per
// session (fullScreenAdInstallDidReceive, or ...InstallDidFail when
// unreachable). Only one page shows at a time; asking while one shows or
// loads does nothing. The delegate is the one last given to openAdLinkPage
// or setDelegate, and is not retained: one that is an NSObject stops being
// the delegate when it goes, so what is still queued for it reaches nobody.
#pragma once

#include <string>

#include "host/foundation/LQWeak.h"
#include "host/foundation/NSObject.h"

class NSError;
class LQAdPageView;

// The callbacks (all optional).
class LQFullScreenAdDelegate {
public:
    virtual ~LQFullScreenAdDelegate() = default;
    virtual void fullScreenAdDidFailWithError(NSError* error) { (void)error; }
    virtual void fullScreenAdDidReceive() {}
    virtual void fullScreenAdDisplayed() {}
    virtual void fullScreenAdUserClicked() {}
    virtual void fullScreenAdUserClosed() {}
    virtual void fullScreenAdInstallDidReceive() {}
    virtual void fullScreenAdInstallDidFail() {}
};

class LQFullScreenAdSession : public NSObject {
public:
    // Starts the shared session. The identifier must be 24 lower-case hex
    // digits; with a bad one the session stays unstarted (one log line,
    // without the identifier) and shows nothing.
    static LQFullScreenAdSession* startSession(const std::string& applicationId);
    // The one session, made on first use (unstarted until startSession).
    static LQFullScreenAdSession* sharedSession();
    // Closes any page and drops the session (tests); queued callbacks then reach nobody.
    static void purgeSharedSession();

    bool isStarted() const { return started_; }
    LQFullScreenAdDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(LQFullScreenAdDelegate* delegate) { delegate_ = delegate; }

    void showFullScreenAd();
    void openAdLinkPage(LQFullScreenAdDelegate* delegate);

    // A page shows, or one is loading.
    bool isShowing() const { return page_ != nullptr; }
    bool isLoading() const { return loading_; }

    // ---- Host side: the page shown, and what its buttons do ----
    LQAdPageView* lqPage() const { return page_; }
    void lqClick();
    void lqClose();

    std::string description() const override;

protected:
    ~LQFullScreenAdSession() override;

private:
    enum class Kind { Advertisement, AdLinkPage };
    void load(Kind kind);
    void present(Kind kind);

    bool started_ = false;
    bool installReported_ = false;
    bool loading_ = false;
    size_t shownCount_ = 0;  // which application the next advertisement shows
    LQWeak<LQFullScreenAdDelegate> delegate_;
    Ref<LQAdPageView> page_;
};
