// What every screen of the game does the same way.
#pragma once

#include "engine/core/CCScene.h"

// A new scene holding one new layer of class L at z 0, as every screen is made.
template <class L>
CCScene* sceneWithLayer() {
    CCScene* scene = CCScene::node();
    if (L* layer = L::node()) scene->addChild(layer, 0);
    return scene;
}

// The play scenes reseed the process-wide `random` from the time of day.
void reseedRandomFromTimeOfDay();
