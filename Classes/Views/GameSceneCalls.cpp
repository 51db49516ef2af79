/*
 * Holds one process-wide set of tournament calls, created on first use as a function-local static,
 * and builds the main-menu scene for the play scenes.
 */
#include "Classes/Views/GameSceneCalls.h"
#include "Classes/Views/ViewSupport.h"

#include "Classes/Views/MainView.h"
#include "engine/core/CCScene.h"

namespace {
GameSceneCalls& calls() {
    static GameSceneCalls c;
    return c;
}
}  // namespace

void setGameSceneCalls(GameSceneCalls c) { calls() = std::move(c); }
const GameSceneCalls& gameSceneCalls() { return calls(); }

CCScene* mainMenuScene() { return sceneWithLayer<MainView>(); }
