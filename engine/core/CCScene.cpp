#include "engine/core/CCScene.h"

#include "engine/core/CCDirector.h"

bool CCScene::init() {
    if (!CCNode::init()) return false;
    setIsRelativeAnchorPoint(false);
    // Written directly: the pixel anchor follows with the size just below.
    anchorPoint_ = CGPointMake(0.5f, 0.5f);
    setContentSize(CCDirector::sharedDirector()->winSize());
    return true;
}
