#include "Classes/Views/GameSceneCalls.h"

#include "Classes/Views/MainView.h"
#include "engine/CCScene.h"

namespace {
GameSceneCalls& calls() {
    static GameSceneCalls c;
    return c;
}
}  // namespace

void setGameSceneCalls(GameSceneCalls c) { calls() = std::move(c); }
const GameSceneCalls& gameSceneCalls() { return calls(); }

CCScene* mainMenuScene() {
    CCScene* scene = CCScene::node();
    MainView* layer = MainView::node();
    if (scene && layer) scene->addChild(layer, 0);
    return scene;
}
