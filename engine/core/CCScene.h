// The root node of one screen: window-sized, centred anchor that does not
// move it, so at (0, 0) it covers the window and turns about its centre.
#pragma once

#include "engine/core/CCNode.h"

class CCScene : public CCNode {
public:
    // `CCScene::node()` makes a scene; `CCScene::node<MyScene>()` a subclass.
    template <class T = CCScene>
    static T* node() {
        return CCNode::node<T>();
    }

    bool init() override;

    // Transition scenes answer true; the director treats them apart.
    virtual bool isTransitionScene() const { return false; }
    // A transition that holds `scene` as its outgoing scene exits it itself
    // when it ends; the director's switch leaves it running.
    virtual bool takesOverExitOf(const CCScene* scene) const {
        (void)scene;
        return false;
    }

protected:
    ~CCScene() override = default;
};
