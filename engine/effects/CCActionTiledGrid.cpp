/*
 * Builds the tile effects. Each grid cell is a separate quad, read through originalTile and
 * written through setTile, and the loops run over x by y cells rather than over vertices. Shake
 * and shatter jitter the corners with lqRand. Shuffle and turn-off build a randomly ordered tile
 * list in startWithTarget that update then reads. The fades shrink or hide tiles according to a
 * per-tile distance, and the wave, jump and split effects move whole tiles. Tile indexes are
 * stored column by column as i * gridSize_.y + j, and sizes in pixels come from the target's grid
 * step through stepOf.
 */
#include "engine/effects/CCActionTiledGrid.h"

#include <cmath>
#include <utility>

#include "engine/core/CCDirector.h"
#include "engine/core/CCNode.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/LQRandom.h"

namespace {

constexpr float kPi = 3.1415927f;

// (rand() mod 2 range) - range, or 0 for a range that cannot be drawn from.
float randomOffset(int32_t range) {
    // A range of 0 or below returns 0 before the modulo can divide by zero; range 3 gives lqRand()
    // % 6 - 3.
    if (range <= 0) return 0;
    return static_cast<float>(lqRand() % (range * 2) - range);
}

// The corners in the order the effects visit them.
ccVertex3F* corners(_ccQuad3& q, int k) {
    switch (k) {
        case 0: return &q.bl;
        case 1: return &q.br;
        case 2: return &q.tl;
        default: return &q.tr;
    }
}

// x of all four corners, then y, then z when asked.
void shakeQuad(_ccQuad3& q, int32_t range, bool shakeZ) {
    // All x offsets are drawn before any y offset and then z, so each tile always makes the same
    // sequence of draws: 8 calls to lqRand, or 12 with z.
    for (int k = 0; k < 4; ++k) corners(q, k)->x += randomOffset(range);
    for (int k = 0; k < 4; ++k) corners(q, k)->y += randomOffset(range);
    if (shakeZ)
        for (int k = 0; k < 4; ++k) corners(q, k)->z += randomOffset(range);
}

// Fisher-Yates from the top, drawing from rand.
void shuffleOrder(int32_t* array, uint32_t count) {
    // k is signed, so a count of 0 skips the loop instead of wrapping around. m is drawn from
    // 0..k, and at k = 0 the first element swaps with itself.
    for (int64_t k = static_cast<int64_t>(count) - 1; k >= 0; --k) {
        int64_t m = lqRand() % (k + 1);
        std::swap(array[k], array[m]);
    }
}

// Tiles in a grid; none for a size the grid would refuse.
uint32_t tileCount(ccGridSize g) {
    // A zero or negative side gives 0, so the order and tile arrays stay empty.
    return g.x > 0 && g.y > 0 ? static_cast<uint32_t>(g.x) * static_cast<uint32_t>(g.y) : 0;
}

// A missing target or grid gives a zero step, so any offset or shrink computed from it becomes
// zero.
CGPoint stepOf(CCNode* target) {
    CCGridBase* grid = target ? target->grid() : nullptr;
    return grid ? grid->step() : CGPointZero;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCShakyTiles3D

bool CCShakyTiles3D::initWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    randrange_ = range;
    shakeZ_ = shakeZ;
    return true;
}

CCShakyTiles3D* CCShakyTiles3D::copy() const {
    return ccNewLike<CCShakyTiles3D>(
        this, [&](CCShakyTiles3D* a) { return a->initWithRange(randrange_, shakeZ_, gridSize_, duration_); });
}

void CCShakyTiles3D::update(ccTime t) {
    (void)t;
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            _ccQuad3 coords = originalTile(ccg(i, j));
            shakeQuad(coords, randrange_, shakeZ_);
            setTile(ccg(i, j), coords);
        }
    }
}

// ---------------------------------------------------------------------------
// CCShatteredTiles3D

bool CCShatteredTiles3D::initWithRange(int32_t range, bool shatterZ, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    once_ = false;
    randrange_ = range;
    shatterZ_ = shatterZ;
    return true;
}

CCShatteredTiles3D* CCShatteredTiles3D::copy() const {
    return ccNewLike<CCShatteredTiles3D>(
        this, [&](CCShatteredTiles3D* a) { return a->initWithRange(randrange_, shatterZ_, gridSize_, duration_); });
}

void CCShatteredTiles3D::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Each run breaks the grid it was given, a new one included.
    once_ = false;
}

void CCShatteredTiles3D::update(ccTime t) {
    (void)t;
    // After the first update the shattered tiles stay as they were set, and later frames do
    // nothing until startWithTarget clears once_.
    if (once_) return;
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            _ccQuad3 coords = originalTile(ccg(i, j));
            shakeQuad(coords, randrange_, shatterZ_);
            setTile(ccg(i, j), coords);
        }
    }
    once_ = true;
}

// ---------------------------------------------------------------------------
// CCShuffleTiles

bool CCShuffleTiles::initWithSeed(int32_t seed, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    seed_ = seed;
    return true;
}

CCShuffleTiles* CCShuffleTiles::copy() const {
    return ccNewLike<CCShuffleTiles>(this,
                                     [&](CCShuffleTiles* a) { return a->initWithSeed(seed_, gridSize_, duration_); });
}

void CCShuffleTiles::shuffle(int32_t* array, uint32_t count) { shuffleOrder(array, count); }

ccGridSize CCShuffleTiles::getDelta(ccGridSize pos) const {
    // tilesOrder_ maps a tile's slot to its destination index, read as column n / gy and row n %
    // gy. Example: on a 3 x 2 grid, pos (1,0) is slot 2; if that slot holds 5, the destination is
    // (2,1) and the delta is (1,1).
    int32_t n = tilesOrder_[static_cast<size_t>(pos.x) * gridSize_.y + pos.y];
    return ccg(n / gridSize_.y - pos.x, n % gridSize_.y - pos.y);
}

void CCShuffleTiles::placeTile(ccGridSize pos, const ccShuffledTile& tile) {
    _ccQuad3 coords = originalTile(pos);
    CGPoint step = stepOf(target_);
    // The offsets are in pixels, truncated toward zero to whole values.
    auto dx = static_cast<float>(static_cast<int>(tile.position.x * step.x));
    auto dy = static_cast<float>(static_cast<int>(tile.position.y * step.y));
    for (int k = 0; k < 4; ++k) {
        corners(coords, k)->x += dx;
        corners(coords, k)->y += dy;
    }
    setTile(pos, coords);
}

void CCShuffleTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // A seed of -1 leaves lqRand's current state untouched, so runs differ; any other seed replays
    // the same order.
    if (seed_ != -1) lqSrand(static_cast<unsigned>(seed_));
    tilesCount_ = tileCount(gridSize_);
    tilesOrder_.resize(tilesCount_);
    // Starts from the identity order so the shuffle yields a permutation of every tile index.
    for (uint32_t k = 0; k < tilesCount_; ++k) tilesOrder_[k] = static_cast<int32_t>(k);
    shuffle(tilesOrder_.data(), tilesCount_);

    // tiles_ is refilled in the same column order, and each tile gets its full delta toward its
    // destination.
    tiles_.assign(tilesCount_, ccShuffledTile{});
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            ccShuffledTile& tile = tiles_[static_cast<size_t>(i) * gridSize_.y + j];
            tile.position = ccp(i, j);
            tile.delta = getDelta(ccg(i, j));
        }
    }
}

void CCShuffleTiles::update(ccTime t) {
    // Nothing is drawn before startWithTarget has sized tiles_, or when the grid has no tiles.
    if (tiles_.size() != tilesCount_ || tilesCount_ == 0) return;
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            ccShuffledTile& tile = tiles_[static_cast<size_t>(i) * gridSize_.y + j];
            // position is the part of the delta covered so far, in cells: a delta of (1,1) at t =
            // 0.5 moves the tile half a cell in each direction.
            tile.position = ccpMult(ccp(tile.delta.x, tile.delta.y), t);
            placeTile(ccg(i, j), tile);
        }
    }
}

// ---------------------------------------------------------------------------
// CCFadeOutTRTiles and friends

float CCFadeOutTRTiles::testFunc(ccGridSize pos, ccTime t) const {
    // distance is ((x+y) / ((gx+gy) t)) to the sixth power, and every tile is fully on at t = 0.
    // Example on a 4 x 4 grid at t = 0.5: n = 4, so tile (0,0) gives 0 and is off, (1,1) gives
    // about 0.0156 and is shrunk, and (2,2) gives 1 and is on.
    float n = gridSize_.x * t + gridSize_.y * t;
    if (n == 0) return 1.0f;
    return powf(static_cast<float>(pos.x + pos.y) / n, 6);
}

void CCFadeOutTRTiles::turnOnTile(ccGridSize pos) { setTile(pos, originalTile(pos)); }

void CCFadeOutTRTiles::turnOffTile(ccGridSize pos) { setTile(pos, _ccQuad3{}); }

void CCFadeOutTRTiles::transformTile(ccGridSize pos, float distance) {
    _ccQuad3 coords = originalTile(pos);
    CGPoint h = ccpMult(stepOf(target_), 0.5f);
    // Each corner moves half a step times s toward the middle, so distance 0.5 leaves the tile at
    // half its width and height.
    float s = 1.0f - distance;
    coords.bl.x += h.x * s;
    coords.bl.y += h.y * s;
    coords.br.x -= h.x * s;
    coords.br.y += h.y * s;
    coords.tl.x += h.x * s;
    coords.tl.y -= h.y * s;
    coords.tr.x -= h.x * s;
    coords.tr.y -= h.y * s;
    setTile(pos, coords);
}

void CCFadeOutTRTiles::update(ccTime t) {
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            float distance = testFunc(ccg(i, j), t);
            // 0 hides the tile, values strictly between 0 and 1 shrink it, and anything else
            // restores the full tile.
            if (distance == 0) turnOffTile(ccg(i, j));
            else if (distance > 0 && distance < 1) transformTile(ccg(i, j), distance);
            else turnOnTile(ccg(i, j));
        }
    }
}

float CCFadeOutBLTiles::testFunc(ccGridSize pos, ccTime t) const {
    int sum = pos.x + pos.y;
    // Tile (0,0) is always shown. At t = 1 the numerator is 0, so every other tile is off, and
    // tiles with a larger x+y drop out first.
    if (sum == 0) return 1.0f;
    return powf((gridSize_.x * (1.0f - t) + gridSize_.y * (1.0f - t)) / static_cast<float>(sum), 6);
}

float CCFadeOutUpTiles::testFunc(ccGridSize pos, ccTime t) const {
    // Once t > 0, row 0 gives 0 and vanishes first; rows at or above gy times t stay fully on.
    float n = gridSize_.y * t;
    if (n == 0) return 1.0f;
    return powf(static_cast<float>(pos.y) / n, 6);
}

void CCFadeOutUpTiles::transformTile(ccGridSize pos, float distance) {
    _ccQuad3 coords = originalTile(pos);
    CGPoint h = ccpMult(stepOf(target_), 0.5f);
    float s = 1.0f - distance;
    // Only y moves, so tiles lose height but keep their width.
    coords.bl.y += h.y * s;
    coords.br.y += h.y * s;
    coords.tl.y -= h.y * s;
    coords.tr.y -= h.y * s;
    setTile(pos, coords);
}

float CCFadeOutDownTiles::testFunc(ccGridSize pos, ccTime t) const {
    // Row 0 is always on. At t = 1 every other row is off, and higher rows go first.
    if (pos.y == 0) return 1.0f;
    return powf(gridSize_.y * (1.0f - t) / static_cast<float>(pos.y), 6);
}

// ---------------------------------------------------------------------------
// CCTurnOffTiles

bool CCTurnOffTiles::initWithSeed(int32_t seed, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    seed_ = seed;
    return true;
}

CCTurnOffTiles* CCTurnOffTiles::copy() const {
    return ccNewLike<CCTurnOffTiles>(this,
                                     [&](CCTurnOffTiles* a) { return a->initWithSeed(seed_, gridSize_, duration_); });
}

void CCTurnOffTiles::shuffle(int32_t* array, uint32_t count) { shuffleOrder(array, count); }

void CCTurnOffTiles::turnOnTile(ccGridSize pos) { setTile(pos, originalTile(pos)); }

void CCTurnOffTiles::turnOffTile(ccGridSize pos) { setTile(pos, _ccQuad3{}); }

void CCTurnOffTiles::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // Seeds and shuffles the same way as CCShuffleTiles, but keeps only the order.
    if (seed_ != -1) lqSrand(static_cast<unsigned>(seed_));
    tilesCount_ = tileCount(gridSize_);
    tilesOrder_.resize(tilesCount_);
    for (uint32_t k = 0; k < tilesCount_; ++k) tilesOrder_[k] = static_cast<int32_t>(k);
    shuffle(tilesOrder_.data(), tilesCount_);
}

void CCTurnOffTiles::update(ccTime t) {
    // Returns until startWithTarget has filled the order.
    if (tilesOrder_.size() != tilesCount_) return;
    // The first l entries of the shuffled order are switched off; 12 tiles at t = 0.5 give l = 6.
    // The rest are restored on every update, so a falling t turns tiles back on.
    auto l = static_cast<int64_t>(t * static_cast<float>(tilesCount_));
    for (uint32_t k = 0; k < tilesCount_; ++k) {
        int32_t n = tilesOrder_[k];
        ccGridSize pos = ccg(n / gridSize_.y, n % gridSize_.y);
        if (static_cast<int64_t>(k) < l) turnOffTile(pos);
        else turnOnTile(pos);
    }
}

// ---------------------------------------------------------------------------
// CCWavesTiles3D

bool CCWavesTiles3D::initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCWavesTiles3D* CCWavesTiles3D::copy() const {
    return ccNewLike<CCWavesTiles3D>(
        this, [&](CCWavesTiles3D* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCWavesTiles3D::update(ccTime t) {
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            _ccQuad3 coords = originalTile(ccg(i, j));
            // z comes from the bl corner alone and replaces each corner's z instead of adding to
            // it, so every tile stays flat and moves as one.
            float z = sinf(kPi * t * waves_ * 2 + (coords.bl.x + coords.bl.y) * 0.01f) * amplitude_ * amplitudeRate_;
            coords.bl.z = z;
            coords.br.z = z;
            coords.tl.z = z;
            coords.tr.z = z;
            setTile(ccg(i, j), coords);
        }
    }
}

// ---------------------------------------------------------------------------
// CCJumpTiles3D

bool CCJumpTiles3D::initWithJumps(int32_t jumps, float amplitude, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    jumps_ = jumps;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCJumpTiles3D* CCJumpTiles3D::copy() const {
    return ccNewLike<CCJumpTiles3D>(
        this, [&](CCJumpTiles3D* a) { return a->initWithJumps(jumps_, amplitude_, gridSize_, duration_); });
}

void CCJumpTiles3D::update(ccTime t) {
    float sinz = sinf(kPi * t * jumps_ * 2) * amplitude_ * amplitudeRate_;
    // sin(x + π) equals -sin x, so neighbouring tiles in the (i + j) checkerboard move in opposite
    // directions.
    float sinz2 = sinf(kPi * (t * jumps_ * 2 + 1)) * amplitude_ * amplitudeRate_;
    for (int i = 0; i < gridSize_.x; ++i) {
        for (int j = 0; j < gridSize_.y; ++j) {
            _ccQuad3 coords = originalTile(ccg(i, j));
            float dz = (i + j) % 2 == 0 ? sinz : sinz2;
            coords.bl.z += dz;
            coords.br.z += dz;
            coords.tl.z += dz;
            coords.tr.z += dz;
            setTile(ccg(i, j), coords);
        }
    }
}

// ---------------------------------------------------------------------------
// CCSplitRows / CCSplitCols

bool CCSplitRows::initWithRows(int32_t rows, ccTime d) {
    // A single column holding rows tiles.
    if (!initWithSize(ccg(1, rows), d)) return false;
    rows_ = rows;
    return true;
}

CCSplitRows* CCSplitRows::copy() const {
    return ccNewLike<CCSplitRows>(this, [&](CCSplitRows* a) { return a->initWithRows(rows_, duration_); });
}

void CCSplitRows::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    // The window size is read once at start, so a resize during the run does not change the
    // distance travelled.
    winSize_ = CCDirector::sharedDirector()->winSizeInPixels();
}

void CCSplitRows::update(ccTime t) {
    for (int j = 0; j < gridSize_.y; ++j) {
        _ccQuad3 coords = originalTile(ccg(0, j));
        // Even rows slide left and odd rows right; at t = 1, each has moved a full window width.
        float direction = j % 2 == 0 ? -1.0f : 1.0f;
        float dx = direction * winSize_.width * t;
        for (int k = 0; k < 4; ++k) corners(coords, k)->x += dx;
        setTile(ccg(0, j), coords);
    }
}

bool CCSplitCols::initWithCols(int32_t cols, ccTime d) {
    if (!initWithSize(ccg(cols, 1), d)) return false;
    cols_ = cols;
    return true;
}

CCSplitCols* CCSplitCols::copy() const {
    return ccNewLike<CCSplitCols>(this, [&](CCSplitCols* a) { return a->initWithCols(cols_, duration_); });
}

void CCSplitCols::startWithTarget(CCNode* target) {
    CCTiledGrid3DAction::startWithTarget(target);
    winSize_ = CCDirector::sharedDirector()->winSizeInPixels();
}

void CCSplitCols::update(ccTime t) {
    for (int i = 0; i < gridSize_.x; ++i) {
        _ccQuad3 coords = originalTile(ccg(i, 0));
        // Even columns move down and odd columns up, by the window height times t.
        float direction = i % 2 == 0 ? -1.0f : 1.0f;
        float dy = direction * winSize_.height * t;
        for (int k = 0; k < 4; ++k) corners(coords, k)->y += dy;
        setTile(ccg(i, 0), coords);
    }
}
