// What every screen of the game does the same way.
#pragma once

#include <string>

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

// The name of a full-screen picture (a background or a rolling picture): on
// the 568-point-wide phone its "_wide" variant, which shows the same
// 480-point design in the middle and more of the scene on both sides, so the
// screen has no empty bands; elsewhere the name itself.
std::string fullScreenArt(const std::string& name);

// The screen's landscape width in points, where the play scenes centre things.
float screenWidth();

class LQTournamentNotificationNode;
// The tournament service's notices stand along the top edge: this keeps them
// below the play scenes' top row (More, clock, home) and hint line, where they
// cover none of those nor the finish dialog below, on every screen.
void keepNoticesClearOfPlayControls(LQTournamentNotificationNode* node);
