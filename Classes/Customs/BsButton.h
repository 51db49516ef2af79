// The game's image button: a one- or two-item engine menu that can be greyed
// out. The menu's position is the button's position.
#pragma once

#include <string>

#include "engine/menus/CCMenu.h"
#include "host/foundation/SEL.h"

class BsButton : public CCMenu {
public:
    // Two sprites (anchor 0, 0) from the files in one sprite item.
    static BsButton* buttonWithImage(const std::string& normal, const std::string& selected, NSObject* target,
                                     const SEL& selector);
    // The same, with the tag on the item and on the button.
    static BsButton* buttonWithImage(const std::string& normal, const std::string& selected, NSObject* target,
                                     const SEL& selector, int tag);
    // A sprite item with the title in "Arial" 24 at its top-right corner.
    static BsButton* buttonWithString(const std::string& title, const std::string& normal, const std::string& selected,
                                      NSObject* target, const SEL& selector);
    // A sprite item and a "Courier New" 20 font item with the title, both tagged.
    static BsButton* buttonWithString(const std::string& title, const std::string& normal, const std::string& selected,
                                      NSObject* target, const SEL& selector, int tag);

    // Touches on or off; greyed out (opacity 80) when off.
    void setEnable(bool enable);

protected:
    ~BsButton() override = default;
};
