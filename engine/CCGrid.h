// The grid effect a node can draw itself through. The node only needs to know
// whether the grid is active and to bracket its drawing; the grid classes
// (capture, vertex and tiled grids) fill the rest in.
#pragma once

#include "host/foundation/NSObject.h"

class CCNode;

class CCGridBase : public NSObject {
public:
    virtual bool active() const { return false; }
    // Redirects drawing into the grid's texture.
    virtual void beforeDraw() {}
    // Draws the captured texture through the grid for `target`.
    virtual void afterDraw(CCNode* target) { (void)target; }

protected:
    ~CCGridBase() override = default;
};
