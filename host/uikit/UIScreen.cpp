/*
 * One screen object for the process. Its bounds and scale are read from the device profile on each
 * call, so they follow a profile change.
 */
#include "host/uikit/UIScreen.h"

#include "host/uikit/UIDevice.h"

UIScreen::~UIScreen() = default;

UIScreen* UIScreen::mainScreen() {
    static UIScreen* screen = new UIScreen();  // lives for the process
    return screen;
}

CGRect UIScreen::bounds() const {
    CGSize s = lqCurrentDeviceProfile().portraitSize;
    return CGRectMake(0, 0, s.width, s.height);
}

float UIScreen::scale() const { return lqCurrentDeviceProfile().scale; }
