// Grid actions: each installs a grid on its node when it starts and moves the
// grid's vertices or tiles as it runs. Also the actions that drive an effect's
// strength over time and the two instants that stop or lend out a grid.
#pragma once

#include <cstdint>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/core/ccTypes.h"
#include "engine/effects/CCGrid.h"

class CCGridAction : public CCActionInterval {
    CC_ACTION_CLASS(CCGridAction)
public:
    template <class T = CCGridAction>
    static T* actionWithSize(ccGridSize gridSize, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithSize(gridSize, d); });
    }

    using CCActionInterval::initWithDuration;
    virtual bool initWithSize(ccGridSize gridSize, ccTime d);
    // Installs a new grid on the node, or takes over the one there when it
    // has reuses left (raises "GridBase" when that one does not fit).
    void startWithTarget(CCNode* target) override;
    // A new autoreleased grid of the action's kind; the base raises "GridBase".
    virtual CCGridBase* grid();
    // This action run backwards in time.
    CCActionInterval* reverse() const override;
    // Same class, grid size and duration.
    CCGridAction* copy() const override;

    ccGridSize gridSize() const { return gridSize_; }
    void setGridSize(ccGridSize gridSize) { gridSize_ = gridSize; }

protected:
    ~CCGridAction() override = default;
    // Whether a grid left on the node is of the kind this action draws with.
    virtual bool isGridOfMyKind(CCGridBase* grid) const;

    ccGridSize gridSize_;
};

// Effects that bend the node as one sheet of shared vertices.
class CCGrid3DAction : public CCGridAction {
    CC_ACTION_CLASS(CCGrid3DAction)
public:
    CCGridBase* grid() override;
    // Read and write the target's grid; (0, 0, 0) and nothing without one.
    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    void setVertex(ccGridSize pos, const ccVertex3F& vertex);

protected:
    ~CCGrid3DAction() override = default;
    bool isGridOfMyKind(CCGridBase* grid) const override;
    CCGrid3D* targetGrid() const;
};

// Effects that move the node's tiles one by one.
class CCTiledGrid3DAction : public CCGridAction {
    CC_ACTION_CLASS(CCTiledGrid3DAction)
public:
    CCGridBase* grid() override;
    // Read and write the target's grid; an all-zero quad and nothing without one.
    _ccQuad3 tile(ccGridSize pos) const;
    _ccQuad3 originalTile(ccGridSize pos) const;
    void setTile(ccGridSize pos, const _ccQuad3& coords);

protected:
    ~CCTiledGrid3DAction() override = default;
    bool isGridOfMyKind(CCGridBase* grid) const override;
    CCTiledGrid3D* targetGrid() const;
};

// Drive an inner effect's amplitude rate over their own duration.

// Rate (2t, folded back after the middle) ^ rate: up to the middle, then down.
class CCAccelDeccelAmplitude : public CCActionInterval {
    CC_ACTION_CLASS(CCAccelDeccelAmplitude)
public:
    template <class T = CCAccelDeccelAmplitude>
    static T* actionWithAction(CCActionInterval* action, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action, d); });
    }

    using CCActionInterval::initWithDuration;
    // Rate 1; the inner action is retained, its own duration is not used.
    virtual bool initWithAction(CCActionInterval* action, ccTime d);
    // Carries a copy of the inner action and the rate.
    CCAccelDeccelAmplitude* copy() const override;
    // Starts the inner action on the same node.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // Around the inner action's reverse, rate 1.
    CCActionInterval* reverse() const override;

    float rate() const { return rate_; }
    void setRate(float rate) { rate_ = rate; }
    CCActionInterval* innerAction() const { return other_; }

protected:
    ~CCAccelDeccelAmplitude() override = default;

private:
    float rate_ = 0;
    Ref<CCActionInterval> other_;
};

// Rate t ^ rate: grows with time.
class CCAccelAmplitude : public CCActionInterval {
    CC_ACTION_CLASS(CCAccelAmplitude)
public:
    template <class T = CCAccelAmplitude>
    static T* actionWithAction(CCActionInterval* action, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action, d); });
    }

    using CCActionInterval::initWithDuration;
    // Rate 1; the inner action is retained, its own duration is not used.
    virtual bool initWithAction(CCActionInterval* action, ccTime d);
    // Carries a copy of the inner action and the rate.
    CCAccelAmplitude* copy() const override;
    // Starts the inner action on the same node.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // Around the inner action's reverse, rate 1.
    CCActionInterval* reverse() const override;

    float rate() const { return rate_; }
    void setRate(float rate) { rate_ = rate; }
    CCActionInterval* innerAction() const { return other_; }

protected:
    ~CCAccelAmplitude() override = default;

private:
    float rate_ = 0;
    Ref<CCActionInterval> other_;
};

// Rate (1 - t) ^ rate: falls with time.
class CCDeccelAmplitude : public CCActionInterval {
    CC_ACTION_CLASS(CCDeccelAmplitude)
public:
    template <class T = CCDeccelAmplitude>
    static T* actionWithAction(CCActionInterval* action, ccTime d) {
        return lqCreate<T>([&](T* a) { return a->initWithAction(action, d); });
    }

    using CCActionInterval::initWithDuration;
    // Rate 1; the inner action is retained, its own duration is not used.
    virtual bool initWithAction(CCActionInterval* action, ccTime d);
    // Carries a copy of the inner action and the rate.
    CCDeccelAmplitude* copy() const override;
    // Starts the inner action on the same node.
    void startWithTarget(CCNode* target) override;
    void update(ccTime t) override;
    // Around the inner action's reverse, rate 1.
    CCActionInterval* reverse() const override;

    float rate() const { return rate_; }
    void setRate(float rate) { rate_ = rate; }
    CCActionInterval* innerAction() const { return other_; }

protected:
    ~CCDeccelAmplitude() override = default;

private:
    float rate_ = 0;
    Ref<CCActionInterval> other_;
};

// Switches the node's grid off.
class CCStopGrid : public CCActionInstant {
    CC_ACTION_CLASS(CCStopGrid)
public:
    void startWithTarget(CCNode* target) override;

protected:
    ~CCStopGrid() override = default;
};

// Lets the next grid actions take over the node's grid, mesh and all.
class CCReuseGrid : public CCActionInstant {
    CC_ACTION_CLASS(CCReuseGrid)
public:
    template <class T = CCReuseGrid>
    static T* actionWithTimes(int32_t times) {
        return lqCreate<T>([&](T* a) { return a->initWithTimes(times); });
    }

    virtual bool initWithTimes(int32_t times);
    // Carries the count.
    CCReuseGrid* copy() const override;
    void startWithTarget(CCNode* target) override;

    int32_t times() const { return t_; }

protected:
    ~CCReuseGrid() override = default;

private:
    int32_t t_ = 0;
};
