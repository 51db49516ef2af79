/*
 * Implements grid effects and the actions that shape their strength. When a grid action starts, it
 * either installs a fresh grid from its grid() factory on the target node, or takes over the
 * node's current grid when that grid has reuses left. In the second case it checks that the grid
 * is active and matches in size and kind. The 3D and tiled subclasses read and write the vertices
 * or tiles of whatever grid of their kind the target holds at the moment of the call. The
 * amplitude actions wrap an inner action and start it on the same target. On each update they set
 * its amplitude rate from a curve of the elapsed fraction, then forward the update. CCStopGrid
 * switches a node's grid off, and CCReuseGrid raises its reuse count so that later grid actions
 * take it over.
 */
#include "engine/effects/CCActionGrid.h"

#include <cmath>

#include "engine/core/CCNode.h"
#include "host/foundation/NSException.h"

// ---------------------------------------------------------------------------
// The amplitude group every interval action answers: only effects with an
// amplitude override the setter.

void CCActionInterval::setAmplitudeRate(float rate) {
    (void)rate;
    // Any action wrapped in an amplitude action must override both members, because that wrapper's
    // update calls the setter on every step and this base raises.
    NSException::raise("IntervalAction (Amplitude)", "Abstract class needs implementation");
}

float CCActionInterval::getAmplitudeRate() const {
    NSException::raise("IntervalAction (Amplitude)", "Abstract class needs implementation");
}

// ---------------------------------------------------------------------------
// CCGridAction

bool CCGridAction::initWithSize(ccGridSize gridSize, ccTime d) {
    // The grid size is stored only after the interval init succeeds, so a failed init leaves it
    // unchanged.
    if (!CCActionInterval::initWithDuration(d)) return false;
    gridSize_ = gridSize;
    return true;
}

void CCGridAction::startWithTarget(CCNode* target) {
    CCActionInterval::startWithTarget(target);
    // With no target, no grid is made or installed.
    if (!target) return;
    Ref<CCGridBase> newGrid = grid();
    CCGridBase* targetGrid = target->grid();
    // A positive reuse count means a CCReuseGrid lent this grid out, so it is taken over instead
    // of being replaced.
    if (targetGrid && targetGrid->reuseGrid() > 0) {
        // All three must hold: the grid is active, its size equals this action's and
        // isGridOfMyKind accepts it; any mismatch raises rather than installing a new grid.
        if (targetGrid->active() && targetGrid->gridSize() == gridSize_ && isGridOfMyKind(targetGrid))
            targetGrid->reuse();
        else NSException::raise("GridBase", "Cannot reuse grid");
    } else {
        // The old active grid is switched off before the node gets the new one.
        if (targetGrid && targetGrid->active()) targetGrid->setActive(false);
        target->setGrid(newGrid);
        if (newGrid) newGrid->setActive(true);
    }
}

// The subclasses below override this; a plain CCGridAction raises as soon as it starts on a node,
// because startWithTarget calls it.
CCGridBase* CCGridAction::grid() { NSException::raise("GridBase", "Abstract class needs implementation"); }

bool CCGridAction::isGridOfMyKind(CCGridBase* grid) const {
    (void)grid;
    // The base matches no grid, so a plain CCGridAction always raises on a lent grid.
    return false;
}

CCActionInterval* CCGridAction::reverse() const {
    // The const_cast is there because CCReverseTime takes a non-const action.
    return CCReverseTime::actionWithAction(const_cast<CCGridAction*>(this));
}

CCGridAction* CCGridAction::copy() const {
    return ccNewLike<CCGridAction>(this, [&](CCGridAction* a) { return a->initWithSize(gridSize_, duration_); });
}

// ---------------------------------------------------------------------------
// CCGrid3DAction

CCGridBase* CCGrid3DAction::grid() { return CCGrid3D::gridWithSize(gridSize_); }

// A dynamic type check, so a grid of any class derived from CCGrid3D also counts as this kind.
bool CCGrid3DAction::isGridOfMyKind(CCGridBase* grid) const { return dynamic_cast<CCGrid3D*>(grid) != nullptr; }

// The grid is looked up on every call, so these accessors follow a grid the node swaps in later;
// null when there is no target or the grid is of another kind.
CCGrid3D* CCGrid3DAction::targetGrid() const { return target_ ? dynamic_cast<CCGrid3D*>(target_->grid()) : nullptr; }

ccVertex3F CCGrid3DAction::vertex(ccGridSize pos) const {
    CCGrid3D* g = targetGrid();
    return g ? g->vertex(pos) : ccVertex3F{};
}

ccVertex3F CCGrid3DAction::originalVertex(ccGridSize pos) const {
    CCGrid3D* g = targetGrid();
    return g ? g->originalVertex(pos) : ccVertex3F{};
}

void CCGrid3DAction::setVertex(ccGridSize pos, const ccVertex3F& vertex) {
    // Without a grid of this kind the write is dropped without any report.
    if (CCGrid3D* g = targetGrid()) g->setVertex(pos, vertex);
}

// ---------------------------------------------------------------------------
// CCTiledGrid3DAction

CCGridBase* CCTiledGrid3DAction::grid() { return CCTiledGrid3D::gridWithSize(gridSize_); }

bool CCTiledGrid3DAction::isGridOfMyKind(CCGridBase* grid) const {
    return dynamic_cast<CCTiledGrid3D*>(grid) != nullptr;
}

CCTiledGrid3D* CCTiledGrid3DAction::targetGrid() const {
    return target_ ? dynamic_cast<CCTiledGrid3D*>(target_->grid()) : nullptr;
}

_ccQuad3 CCTiledGrid3DAction::tile(ccGridSize pos) const {
    CCTiledGrid3D* g = targetGrid();
    // Falls back to a quad with every corner at (0, 0, 0).
    return g ? g->tile(pos) : _ccQuad3{};
}

_ccQuad3 CCTiledGrid3DAction::originalTile(ccGridSize pos) const {
    CCTiledGrid3D* g = targetGrid();
    return g ? g->originalTile(pos) : _ccQuad3{};
}

void CCTiledGrid3DAction::setTile(ccGridSize pos, const _ccQuad3& coords) {
    if (CCTiledGrid3D* g = targetGrid()) g->setTile(pos, coords);
}

// ---------------------------------------------------------------------------
// Amplitude actions

namespace {

// Rises to 1 at the midpoint and falls back symmetrically. With rate 2: t = 0.25 gives f = 0.5 and
// 0.25; t = 0.5 gives 1; t = 0.75 folds f = 1.5 to 0.5, giving 0.25 again.
float accelDeccelRate(ccTime t, float rate) {
    float f = t * 2;
    if (f > 1) f = 2 - f;
    return powf(f, rate);
}
// With rate 2, t = 0.5 gives 0.25; at t = 1 the rate is 1 for any rate.
float accelRate(ccTime t, float rate) { return powf(t, rate); }
// With rate 2, t = 0.25 gives 0.75 squared, 0.5625; at t = 1 the result is 0.
float deccelRate(ccTime t, float rate) { return powf(1 - t, rate); }

}  // namespace

// All three amplitude classes share these bodies and differ only in the curve. The copy adopts the
// inner action's copy into a Ref and carries the rate over. update sets the inner action's
// amplitude before forwarding t, so the inner effect draws this step with the new strength, and a
// null inner action makes update a no-op. reverse wraps the inner action's reverse but does not
// carry the rate, so the result runs at rate 1.
#define LQ_AMPLITUDE_ACTION(Class, rateOf)                                                                \
    bool Class::initWithAction(CCActionInterval* action, ccTime d) {                                      \
        if (!CCActionInterval::initWithDuration(d)) return false;                                         \
        rate_ = 1.0f;                                                                                     \
        other_ = action;                                                                                  \
        return true;                                                                                      \
    }                                                                                                     \
    Class* Class::copy() const {                                                                          \
        auto inner = Ref<CCActionInterval>::adopt(other_ ? other_->copy() : nullptr);                     \
        return ccNewLike<Class>(this, [&](Class* a) {                                                     \
            if (!a->initWithAction(inner, duration_)) return false;                                       \
            a->rate_ = rate_;                                                                             \
            return true;                                                                                  \
        });                                                                                               \
    }                                                                                                     \
    void Class::startWithTarget(CCNode* target) {                                                         \
        CCActionInterval::startWithTarget(target);                                                        \
        if (other_) other_->startWithTarget(target);                                                      \
    }                                                                                                     \
    void Class::update(ccTime t) {                                                                        \
        if (!other_) return;                                                                              \
        other_->setAmplitudeRate(rateOf(t, rate_));                                                       \
        other_->update(t);                                                                                \
    }                                                                                                     \
    CCActionInterval* Class::reverse() const {                                                            \
        CCActionInterval* inner = other_ ? other_->reverse() : nullptr;                                   \
        return ccAutoNewLike<Class>(this, [&](Class* a) { return a->initWithAction(inner, duration_); }); \
    }

// Each expansion pairs one class with its curve from the anonymous namespace above.
LQ_AMPLITUDE_ACTION(CCAccelDeccelAmplitude, accelDeccelRate)
LQ_AMPLITUDE_ACTION(CCAccelAmplitude, accelRate)
LQ_AMPLITUDE_ACTION(CCDeccelAmplitude, deccelRate)

#undef LQ_AMPLITUDE_ACTION

// ---------------------------------------------------------------------------
// CCStopGrid / CCReuseGrid

void CCStopGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target ? target->grid() : nullptr;
    // Only switches the grid off; the grid stays set on the node, and a null target or missing
    // grid does nothing.
    if (grid && grid->active()) grid->setActive(false);
}

bool CCReuseGrid::initWithTimes(int32_t times) {
    if (!CCActionInstant::init()) return false;
    // The count is stored as given, with no range check.
    t_ = times;
    return true;
}

CCReuseGrid* CCReuseGrid::copy() const {
    return ccNewLike<CCReuseGrid>(this, [&](CCReuseGrid* a) { return a->initWithTimes(t_); });
}

void CCReuseGrid::startWithTarget(CCNode* target) {
    CCActionInstant::startWithTarget(target);
    CCGridBase* grid = target ? target->grid() : nullptr;
    // Adds to the existing count, so counts from several CCReuseGrid actions add up. A count of 0
    // plus times 2 gives 2, after which the next grid action's start takes the reuse path. An
    // inactive grid is left unchanged.
    if (grid && grid->active()) grid->setReuseGrid(grid->reuseGrid() + t_);
}
