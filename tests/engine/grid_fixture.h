// Frames through a grid: a window-sized picture of four coloured quadrants
// that grid actions are run on, and pixel helpers to compare what reaches the
// screen with and without the grid.
#pragma once

#include <cstdlib>
#include <string>

#include "director_fixture.h"
#include "engine/actions/CCActionManager.h"
#include "engine/core/CCLayer.h"
#include "engine/core/CCScene.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/support/CGPointExtension.h"
#include "host/uikit/lqImageBuffer.h"

namespace lqtest {

// Quadrant colours: bottom-left, bottom-right, top-left, top-right.
inline constexpr _ccColor4B kQuadBL{255, 0, 0, 255};
inline constexpr _ccColor4B kQuadBR{0, 255, 0, 255};
inline constexpr _ccColor4B kQuadTL{0, 0, 255, 255};
inline constexpr _ccColor4B kQuadTR{255, 255, 255, 255};

// Grid actions that install their grid and leave the mesh as it is.
class StillSheet : public CCGrid3DAction {
    CC_ACTION_CLASS(StillSheet)
public:
    void update(ccTime) override {}
};
class StillTiles : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(StillTiles)
public:
    void update(ccTime) override {}
};

class GridFixture : public DirectorFixture {
protected:
    // A scene holding one layer of four quadrants covering the window; the
    // layer is the node the tests put grids on.
    CCLayer* quadrants() {
        CGSize w = director->winSize();
        CCLayer* layer = CCLayer::node();
        const _ccColor4B colours[4] = {kQuadBL, kQuadBR, kQuadTL, kQuadTR};
        for (int k = 0; k < 4; ++k) {
            CCLayerColor* q = CCLayerColor::layerWithColor(colours[k], w.width / 2, w.height / 2);
            q->setPosition(ccp((k % 2) * w.width / 2, (k / 2) * w.height / 2));
            layer->addChild(q);
        }
        return layer;
    }

    CCScene* sceneWith(CCNode* node) {
        CCScene* scene = CCScene::node();
        scene->addChild(node);
        return scene;
    }

    // The colour of the presented frame at a point of the window in pixels,
    // x from the left, y from the top (the frame's own layout, portrait).
    _ccColor4B colourAt(int x, int y) {
        const uint8_t* p = view->layerContents().at(x, y);
        return _ccColor4B{p[0], p[1], p[2], p[3]};
    }

    static bool same(_ccColor4B a, _ccColor4B b, int tolerance = 2) {
        return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
    }

    // Pixels whose colour differs by more than the tolerance.
    static int differingPixels(const lqImageBuffer& a, const lqImageBuffer& b, int tolerance = 2) {
        if (a.width != b.width || a.height != b.height) return -1;
        int n = 0;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                const uint8_t* p = a.at(x, y);
                const uint8_t* q = b.at(x, y);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - q[c]) > tolerance) {
                        ++n;
                        break;
                    }
            }
        return n;
    }

    // Writes the current frame where LQ_GRID_PNG_DIR points, for a look by eye.
    void savePNG(const std::string& name) {
        const char* dir = std::getenv("LQ_GRID_PNG_DIR");
        if (!dir) return;
        lqWritePNGFile(view->layerContents(), std::string(dir) + "/" + name + ".png");
    }
};

}  // namespace lqtest
