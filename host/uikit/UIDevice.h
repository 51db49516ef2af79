// The device: class (phone or tablet), model and system version, from the
// device profile chosen at start-up (see UIScreen.h for the screens).
#pragma once

#include <string>
#include <vector>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

enum UIUserInterfaceIdiom : int { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

struct LQDeviceProfile {
    const char* name;
    CGSize portraitSize;  // screen bounds in points, portrait
    float scale;          // pixels per point
    UIUserInterfaceIdiom idiom;
    const char* model;
};

// "phone" (480x320 points, scale 1), "phone-retina" (480x320, scale 2),
// "phone-wide" (568x320, scale 2), "tablet" (1024x768, scale 1, pad idiom).
std::vector<std::string> lqDeviceProfileNames();
// Answers false and leaves the profile as it was for an unknown name, with a
// message naming the known ones in *error when given. "phone" is in force
// until another is chosen.
bool lqSelectDeviceProfile(const std::string& name, std::string* error = nullptr);
const LQDeviceProfile& lqCurrentDeviceProfile();

// The system version UIDevice reports; "4.3" until set.
void lqSetSystemVersion(const std::string& version);

// The platform's numeric string comparison, used on version strings: runs of
// digits compare by value ("10.0" after "9.2", "3.10" after "3.9"), other
// characters one by one; a text that is a prefix of the other comes first.
NSComparisonResult lqCompareVersions(const std::string& a, const std::string& b);

class UIDevice : public NSObject {
public:
    // Shared; lives for the process.
    static UIDevice* currentDevice();

    std::string systemVersion() const;
    UIUserInterfaceIdiom userInterfaceIdiom() const { return lqCurrentDeviceProfile().idiom; }
    std::string model() const { return lqCurrentDeviceProfile().model; }

protected:
    ~UIDevice() override;
};

inline UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM() { return UIDevice::currentDevice()->userInterfaceIdiom(); }
