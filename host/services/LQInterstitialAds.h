// The interstitial advertising network's client, offline: a session started
// with the application identifier and signature, and the more-apps page (a
// list of applications in an overlay over the key window, with a Close
// button), pre-loaded on request and shown from the cache.
//
// Loads complete on the main queue, never inside the call that asked. A load
// fails, telling the delegate moreAppsPageDidFailToLoad, when no session has
// been started or the network is unreachable. showMoreApps shows a cached
// page at once, else loads it first. The delegate is not retained: one that
// is an NSObject stops being the delegate when it goes, so what is still
// queued for it reaches nobody.
//
// The interstitial callbacks belong to the delegate's interface but come
// only with interstitials, which this client is never asked for.
#pragma once

#include <string>

#include "host/foundation/LQWeak.h"
#include "host/foundation/NSObject.h"

class LQAdPageView;

// The callbacks (all optional).
class LQInterstitialAdDelegate {
public:
    virtual ~LQInterstitialAdDelegate() = default;
    virtual void interstitialAdDidCache(const std::string& location) { (void)location; }
    virtual void interstitialAdDidFailToLoad(const std::string& location) { (void)location; }
    virtual void moreAppsPageDidFailToLoad() {}
    virtual bool interstitialAdShouldDisplay(const std::string& location) {
        (void)location;
        return true;
    }
};

class LQInterstitialAds : public NSObject {
public:
    // The one client, made on first use.
    static LQInterstitialAds* sharedInterstitialAds();
    // Closes the page and drops the client (tests); queued callbacks then reach nobody.
    static void purgeSharedInterstitialAds();

    void setAppId(const std::string& appId) { appId_ = appId; }
    void setAppSignature(const std::string& signature) { signature_ = signature; }
    LQInterstitialAdDelegate* delegate() const { return delegate_.get(); }
    void setDelegate(LQInterstitialAdDelegate* delegate) { delegate_ = delegate; }

    // With the identifier (24 hex digits) and signature (40 hex digits) set
    // before; otherwise no session (one log line, without either value).
    // Starting again, as every activation does, keeps the cached page.
    void startSession();
    bool isSessionStarted() const { return started_; }

    void cacheMoreApps();
    bool hasCachedMoreApps() const { return cached_; }
    void showMoreApps();
    bool isShowingMoreApps() const { return page_ != nullptr; }

    // ---- Host side: the page shown, and its Close button ----
    LQAdPageView* lqPage() const { return page_; }
    void lqClose();

    std::string description() const override;

protected:
    ~LQInterstitialAds() override;

private:
    void present();

    std::string appId_;
    std::string signature_;
    LQWeak<LQInterstitialAdDelegate> delegate_;
    bool started_ = false;
    bool cached_ = false;
    bool loading_ = false;
    bool showWhenLoaded_ = false;
    Ref<LQAdPageView> page_;
};
