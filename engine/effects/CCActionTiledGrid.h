// Effects that break a captured node into tiles and move, shake, shrink or
// hide each tile on its own. Updates start from the tiles as built, so the
// result depends only on the time, the parameters and the random draws.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/effects/CCActionGrid.h"
#include "host/quartz/CGGeometry.h"

// Every corner of every tile jumps by a random whole number of pixels each update.
class CCShakyTiles3D : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCShakyTiles3D)
public:
    template <class T = CCShakyTiles3D>
    static T* actionWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithRange(range, shakeZ, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    // A range of 0 or below shakes nothing.
    virtual bool initWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d);
    CCShakyTiles3D* copy() const override;
    void update(ccTime t) override;

protected:
    ~CCShakyTiles3D() override = default;

private:
    int32_t randrange_ = 0;
    bool shakeZ_ = false;
};

// Shakes the tiles once, at the first update of each run, and leaves them.
class CCShatteredTiles3D : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCShatteredTiles3D)
public:
    template <class T = CCShatteredTiles3D>
    static T* actionWithRange(int32_t range, bool shatterZ, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithRange(range, shatterZ, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    // A range of 0 or below shatters nothing.
    virtual bool initWithRange(int32_t range, bool shatterZ, ccGridSize gridSize, ccTime d);
    CCShatteredTiles3D* copy() const override;
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCShatteredTiles3D() override = default;

private:
    int32_t randrange_ = 0;
    bool once_ = false;
    bool shatterZ_ = false;
};

// One tile of a shuffle: where it is now and how far it travels, in tiles.
struct ccShuffledTile {
    CGPoint position;
    ccGridSize delta;
};

// Every tile slides to the place of the tile whose number it drew.
class CCShuffleTiles : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCShuffleTiles)
public:
    // Seed -1 leaves the rand generator as it is.
    template <class T = CCShuffleTiles>
    static T* actionWithSeed(int32_t seed, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithSeed(seed, gridSize, d); });
    }
    // Seed 0.
    template <class T = CCShuffleTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }

    using CCGridAction::initWithSize;
    virtual bool initWithSeed(int32_t seed, ccGridSize gridSize, ccTime d);
    CCShuffleTiles* copy() const override;
    // Shuffles in place, drawing from rand.
    void shuffle(int32_t* array, uint32_t count);
    ccGridSize getDelta(ccGridSize pos) const;
    void placeTile(ccGridSize pos, const ccShuffledTile& tile);
    // Seeds rand and draws a new order.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    int32_t seed() const { return seed_; }
    uint32_t tilesCount() const { return tilesCount_; }
    const std::vector<int32_t>& tilesOrder() const { return tilesOrder_; }
    const std::vector<ccShuffledTile>& tiles() const { return tiles_; }

protected:
    ~CCShuffleTiles() override = default;

private:
    int32_t seed_ = 0;
    uint32_t tilesCount_ = 0;
    std::vector<int32_t> tilesOrder_;
    std::vector<ccShuffledTile> tiles_;
};

// Tiles shrink away from the bottom-left corner towards the top right.
class CCFadeOutTRTiles : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCFadeOutTRTiles)
public:
    template <class T = CCFadeOutTRTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }

    // 0: gone; below 1: shrunk by that much; 1 and above: whole.
    virtual float testFunc(ccGridSize pos, ccTime t) const;
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    virtual void transformTile(ccGridSize pos, float distance);
    void update(ccTime t) override;

protected:
    ~CCFadeOutTRTiles() override = default;
};

// Tiles shrink away from the top-right corner towards the bottom left.
class CCFadeOutBLTiles : public CCFadeOutTRTiles {
    CC_ACTION_CLASS(CCFadeOutBLTiles)
public:
    template <class T = CCFadeOutBLTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }
    float testFunc(ccGridSize pos, ccTime t) const override;

protected:
    ~CCFadeOutBLTiles() override = default;
};

// Rows shrink to lines from the bottom up.
class CCFadeOutUpTiles : public CCFadeOutTRTiles {
    CC_ACTION_CLASS(CCFadeOutUpTiles)
public:
    template <class T = CCFadeOutUpTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }
    float testFunc(ccGridSize pos, ccTime t) const override;
    void transformTile(ccGridSize pos, float distance) override;

protected:
    ~CCFadeOutUpTiles() override = default;
};

// Rows shrink to lines from the top down.
class CCFadeOutDownTiles : public CCFadeOutUpTiles {
    CC_ACTION_CLASS(CCFadeOutDownTiles)
public:
    template <class T = CCFadeOutDownTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }
    float testFunc(ccGridSize pos, ccTime t) const override;

protected:
    ~CCFadeOutDownTiles() override = default;
};

// Tiles vanish one by one in a random order.
class CCTurnOffTiles : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCTurnOffTiles)
public:
    // Seed -1 leaves the rand generator as it is; made by size alone the seed is 0.
    template <class T = CCTurnOffTiles>
    static T* actionWithSeed(int32_t seed, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithSeed(seed, gridSize, d); });
    }
    // Seed 0.
    template <class T = CCTurnOffTiles>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return CCGridAction::actionWithSize<T>(gridSize, d);
    }

    using CCGridAction::initWithSize;
    virtual bool initWithSeed(int32_t seed, ccGridSize gridSize, ccTime d);
    CCTurnOffTiles* copy() const override;
    void shuffle(int32_t* array, uint32_t count);
    void turnOnTile(ccGridSize pos);
    void turnOffTile(ccGridSize pos);
    // Seeds rand and draws a new order.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

    int32_t seed() const { return seed_; }
    const std::vector<int32_t>& tilesOrder() const { return tilesOrder_; }

protected:
    ~CCTurnOffTiles() override = default;

private:
    int32_t seed_ = 0;
    uint32_t tilesCount_ = 0;
    std::vector<int32_t> tilesOrder_;
};

// Tiles bob in depth along diagonal waves.
class CCWavesTiles3D : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCWavesTiles3D)
public:
    template <class T = CCWavesTiles3D>
    static T* actionWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithWaves(waves, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d);
    CCWavesTiles3D* copy() const override;
    void update(ccTime t) override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCWavesTiles3D() override = default;

private:
    int32_t waves_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};

// A checkerboard of tiles jumping in depth, the two colours in opposite phase.
class CCJumpTiles3D : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCJumpTiles3D)
public:
    template <class T = CCJumpTiles3D>
    static T* actionWithJumps(int32_t jumps, float amplitude, ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithJumps(jumps, amplitude, gridSize, d); });
    }

    using CCGridAction::initWithSize;
    virtual bool initWithJumps(int32_t jumps, float amplitude, ccGridSize gridSize, ccTime d);
    CCJumpTiles3D* copy() const override;
    void update(ccTime t) override;

    float amplitude() const { return amplitude_; }
    void setAmplitude(float amplitude) { amplitude_ = amplitude; }
    float amplitudeRate() const { return amplitudeRate_; }
    void setAmplitudeRate(float rate) override { amplitudeRate_ = rate; }

protected:
    ~CCJumpTiles3D() override = default;

private:
    int32_t jumps_ = 0;
    float amplitude_ = 0;
    float amplitudeRate_ = 0;
};

// Rows slide out sideways, alternately left and right, by a window's width.
class CCSplitRows : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCSplitRows)
public:
    template <class T = CCSplitRows>
    static T* actionWithRows(int32_t rows, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithRows(rows, d); });
    }

    using CCGridAction::initWithSize;
    // A grid of 1 x rows.
    virtual bool initWithRows(int32_t rows, ccTime d);
    CCSplitRows* copy() const override;
    // Takes the window size in pixels.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCSplitRows() override = default;

private:
    int32_t rows_ = 0;
    CGSize winSize_;
};

// Columns slide out vertically, alternately down and up, by a window's height.
class CCSplitCols : public CCTiledGrid3DAction {
    CC_ACTION_CLASS(CCSplitCols)
public:
    template <class T = CCSplitCols>
    static T* actionWithCols(int32_t cols, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithCols(cols, d); });
    }

    using CCGridAction::initWithSize;
    // A grid of cols x 1.
    virtual bool initWithCols(int32_t cols, ccTime d);
    CCSplitCols* copy() const override;
    // Takes the window size in pixels.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;

protected:
    ~CCSplitCols() override = default;

private:
    int32_t cols_ = 0;
    CGSize winSize_;
};
