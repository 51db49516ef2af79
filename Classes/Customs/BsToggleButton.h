// A two-state image toggle: item 0 shows image A (selected B), item 1 image B
// (selected A). State YES is index 0.
#pragma once

#include <string>

#include "engine/menus/CCMenu.h"
#include "host/foundation/SEL.h"

class BsToggleButton : public CCMenu {
public:
    static BsToggleButton* buttonWithImage(const std::string& imageA, const std::string& imageB, NSObject* target,
                                           const SEL& selector);

    void noaction(NSObject* sender);
    // Touches on or off; never greyed out.
    void setEnable(bool enable);
    // Only while the toggle item is visible and enabled.
    void setState(bool state);
    bool state() const;

    CCMenuItemToggle* toggleItem() const;

protected:
    ~BsToggleButton() override = default;
};
