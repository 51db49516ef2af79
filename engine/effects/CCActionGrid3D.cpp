/*
 * Builds the vertex-mesh effects: diagonal depth waves, X and Y flips, lens, ripple, shake,
 * liquid, planar waves and twirl, each over a grid of x by y cells, which has x+1 by y+1 vertices.
 * Each update reads base positions through originalVertex and writes results through setVertex, so
 * no effect builds on the previous frame; only the lens skips work when nothing has changed. The
 * init methods call initWithSize first and return false if it fails. The copy methods rebuild a
 * fresh action through init from the stored parameters, so values changed later by setters, such
 * as amplitudeRate_, go back to what init sets.
 */
#include "engine/effects/CCActionGrid3D.h"

#include <cmath>

#include "engine/core/ccMacros.h"
#include "engine/support/CGPointExtension.h"
#include "host/foundation/LQRandom.h"
#include "host/foundation/NSException.h"

namespace {

constexpr float kPi = 3.1415927f;

// (rand() mod 2 range) - range, or 0 for a range that cannot be drawn from.
int randomOffset(int32_t range) {
    // A range of 0 or below returns 0 before the modulo, which would otherwise divide by zero at
    // 0. For range 3 the result is lqRand() % 6 - 3, so a non-negative draw lands in -3..2.
    if (range <= 0) return 0;
    return lqRand() % (range * 2) - range;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCWaves3D

bool CCWaves3D::initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    // The rate starts at 1, so the full amplitude applies until setAmplitudeRate changes it.
    amplitudeRate_ = 1.0f;
    return true;
}

CCWaves3D* CCWaves3D::copy() const {
    return ccNewLike<CCWaves3D>(
        this, [&](CCWaves3D* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCWaves3D::update(ccTime t) {
    // Inclusive bounds, because a grid of x by y cells has x+1 by y+1 vertices.
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // The phase advances waves_ full turns as t goes from 0 to 1 and is offset by the
            // vertex's x+y, so crests run diagonally. The wave is added to the base z rather than
            // replacing it.
            v.z += sinf(kPi * t * waves_ * 2 + (v.x + v.y) * 0.01f) * amplitude_ * amplitudeRate_;
            setVertex(ccg(i, j), v);
        }
    }
}

// ---------------------------------------------------------------------------
// CCFlipX3D / CCFlipY3D

bool CCFlipX3D::initWithDuration(ccTime d) { return initWithSize(ccg(1, 1), d); }

bool CCFlipX3D::initWithSize(ccGridSize gridSize, ccTime d) {
    // Only a single cell is accepted, because update addresses just the four vertices from (0,0)
    // to (1,1).
    if (gridSize.x != 1 || gridSize.y != 1) NSException::raise("FlipX3D", "Grid size must be (1,1)");
    return CCGrid3DAction::initWithSize(gridSize, d);
}

void CCFlipX3D::update(ccTime t) {
    // mz rises from 0 to 1 at t = 0.5 and falls back to 0 at t = 1; mx falls from 1 at t = 0 to 0
    // at t = 1.
    float angle = kPi * t;
    float mz = sinf(angle);
    float mx = cosf(angle / 2);

    ccVertex3F p11 = originalVertex(ccg(1, 1));
    ccVertex3F p00 = originalVertex(ccg(0, 0));
    ccGridSize a, b, c, d;
    float x;
    // Picks which column currently lies on the right: a and b become the left column and c and d
    // the right, and x takes the right column's x.
    if (p11.x > p00.x) {
        a = ccg(0, 0);
        b = ccg(0, 1);
        c = ccg(1, 0);
        d = ccg(1, 1);
        x = p11.x;
    } else {
        a = ccg(1, 0);
        b = ccg(1, 1);
        c = ccg(0, 0);
        d = ccg(0, 1);
        x = p00.x;
    }
    // Example: x = 100 at t = 0.5 gives mx ≈ 0.707, dx ≈ 29.3, mz = 1 and dz = 25. At t = 1, dx =
    // 100, so the left column ends at 100 and the right at 100 - 100 = 0, swapping sides.
    float dx = x - x * mx;
    float dz = fabsf(floorf(x * mz / 4));

    for (ccGridSize pos : {a, b}) {
        ccVertex3F v = originalVertex(pos);
        // The left column's x is set outright to dx, while the right column is shifted by -dx; z
        // lifts one side and lowers the other by the same dz.
        v.x = dx;
        v.z += dz;
        setVertex(pos, v);
    }
    for (ccGridSize pos : {c, d}) {
        ccVertex3F v = originalVertex(pos);
        v.x -= dx;
        v.z -= dz;
        setVertex(pos, v);
    }
}

// Same steps as CCFlipX3D::update, applied to y: a and c form the lower row and b and d the upper.
void CCFlipY3D::update(ccTime t) {
    float angle = kPi * t;
    float mz = sinf(angle);
    float my = cosf(angle / 2);

    ccVertex3F p11 = originalVertex(ccg(1, 1));
    ccVertex3F p00 = originalVertex(ccg(0, 0));
    ccGridSize a, b, c, d;
    float y;
    if (p11.y > p00.y) {
        a = ccg(0, 0);
        b = ccg(0, 1);
        c = ccg(1, 0);
        d = ccg(1, 1);
        y = p11.y;
    } else {
        a = ccg(0, 1);
        b = ccg(0, 0);
        c = ccg(1, 1);
        d = ccg(1, 0);
        y = p00.y;
    }
    // With y = 80 at t = 1, my = 0 and dy = 80, so the lower row moves to 80 and the upper row to
    // 0.
    float dy = y - y * my;
    float dz = fabsf(floorf(y * mz / 4));

    for (ccGridSize pos : {a, c}) {
        ccVertex3F v = originalVertex(pos);
        v.y = dy;
        v.z += dz;
        setVertex(pos, v);
    }
    for (ccGridSize pos : {b, d}) {
        ccVertex3F v = originalVertex(pos);
        v.y -= dy;
        v.z -= dz;
        setVertex(pos, v);
    }
}

// ---------------------------------------------------------------------------
// CCLens3D

bool CCLens3D::initWithPosition(CGPoint position, float radius, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    // Set first so setPosition's equality test compares against a known point; for any other
    // centre, setPosition stores the point and its pixel value and marks the mesh dirty.
    position_ = ccp(-1, -1);
    setPosition(position);
    radius_ = radius;
    lensEffect_ = 0.7f;
    dirty_ = true;
    return true;
}

CCLens3D* CCLens3D::copy() const {
    return ccNewLike<CCLens3D>(
        this, [&](CCLens3D* a) { return a->initWithPosition(position_, radius_, gridSize_, duration_); });
}

void CCLens3D::setPosition(CGPoint position) {
    // An unchanged point leaves dirty_ as it is, so update does no new work for it.
    if (CGPointEqualToPoint(position, position_)) return;
    position_ = position;
    positionInPixels_ = ccpMult(position, CC_CONTENT_SCALE_FACTOR());
    dirty_ = true;
}

void CCLens3D::startWithTarget(CCNode* target) {
    CCGrid3DAction::startWithTarget(target);
    dirty_ = true;
}

void CCLens3D::update(ccTime t) {
    (void)t;
    // The mesh is only written while dirty_ is set; between changes, the vertices written last
    // time stay on the grid.
    if (!dirty_) return;
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            CGPoint vect = ccpSub(positionInPixels_, ccp(v.x, v.y));
            float r = ccpLength(vect);
            if (r < radius_) {
                // p falls from 1 at the centre to 0 at the rim, and p to the power lensEffect_,
                // times the radius, gives the lift. Example: radius 100, r 50 and lensEffect 0.7
                // give p = 0.5, newR ≈ 61.6 and a z rise of about 43.1.
                float p = (radius_ - r) / radius_;
                // Keeps the logf argument above 0.
                if (p == 0) p = 0.001f;
                float newR = expf(logf(p) * lensEffect_) * radius_;
                // A vertex exactly at the centre has no direction to normalize and keeps its z;
                // anywhere else the scaled vector's length equals newR.
                if (ccpLength(vect) > 0) {
                    CGPoint scaled = ccpMult(ccpNormalize(vect), newR);
                    v.z += ccpLength(scaled) * lensEffect_;
                }
            }
            // Vertices outside the radius are written back at their base values, which clears any
            // lift from an earlier position.
            setVertex(ccg(i, j), v);
        }
    }
    dirty_ = false;
}

// ---------------------------------------------------------------------------
// CCRipple3D

bool CCRipple3D::initWithPosition(CGPoint position, float radius, int32_t waves, float amplitude, ccGridSize gridSize,
                                  ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    setPosition(position);
    radius_ = radius;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

void CCRipple3D::setPosition(CGPoint position) {
    // No change check here, because update recomputes every vertex on each call anyway.
    position_ = position;
    positionInPixels_ = ccpMult(position, CC_CONTENT_SCALE_FACTOR());
}

CCRipple3D* CCRipple3D::copy() const {
    return ccNewLike<CCRipple3D>(this, [&](CCRipple3D* a) {
        return a->initWithPosition(position_, radius_, waves_, amplitude_, gridSize_, duration_);
    });
}

void CCRipple3D::update(ccTime t) {
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            float r = ccpLength(ccpSub(positionInPixels_, ccp(v.x, v.y)));
            // Outside the radius, z stays at its base value.
            if (r < radius_) {
                float q = radius_ - r;
                // fade is 1 at the centre and 0 at the rim: radius 100 and r 75 give q 25 and fade
                // 0.0625.
                float fade = powf(q / radius_, 2);
                v.z += sinf(t * kPi * waves_ * 2 + q * 0.1f) * amplitude_ * amplitudeRate_ * fade;
            }
            setVertex(ccg(i, j), v);
        }
    }
}

// ---------------------------------------------------------------------------
// CCShaky3D

bool CCShaky3D::initWithRange(int32_t range, bool shakeZ, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    randrange_ = range;
    shakeZ_ = shakeZ;
    return true;
}

CCShaky3D* CCShaky3D::copy() const {
    return ccNewLike<CCShaky3D>(
        this, [&](CCShaky3D* a) { return a->initWithRange(randrange_, shakeZ_, gridSize_, duration_); });
}

void CCShaky3D::update(ccTime t) {
    (void)t;
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            // Each update starts again from the base vertex, so offsets do not build up; every
            // frame is a new jitter around the rest position.
            ccVertex3F v = originalVertex(ccg(i, j));
            v.x += static_cast<float>(randomOffset(randrange_));
            v.y += static_cast<float>(randomOffset(randrange_));
            if (shakeZ_) v.z += static_cast<float>(randomOffset(randrange_));
            setVertex(ccg(i, j), v);
        }
    }
}

// ---------------------------------------------------------------------------
// CCLiquid

bool CCLiquid::initWithWaves(int32_t waves, float amplitude, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

CCLiquid* CCLiquid::copy() const {
    return ccNewLike<CCLiquid>(this,
                               [&](CCLiquid* a) { return a->initWithWaves(waves_, amplitude_, gridSize_, duration_); });
}

void CCLiquid::update(ccTime t) {
    // Exclusive bounds skip the first and last row and column, so border vertices are never
    // written and keep what the grid already holds.
    for (int i = 1; i < gridSize_.x; ++i) {
        for (int j = 1; j < gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            float x = v.x, y = v.y;
            // x sways by a wave of its own x and y by a wave of its own y, both read from the
            // saved originals.
            v.x = x + sinf(kPi * t * waves_ * 2 + x * 0.01f) * amplitude_ * amplitudeRate_;
            v.y = y + sinf(kPi * t * waves_ * 2 + y * 0.01f) * amplitude_ * amplitudeRate_;
            setVertex(ccg(i, j), v);
        }
    }
}

// ---------------------------------------------------------------------------
// CCWaves

bool CCWaves::initWithWaves(int32_t waves, float amplitude, bool horizontal, bool vertical, ccGridSize gridSize,
                            ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    waves_ = waves;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    horizontal_ = horizontal;
    vertical_ = vertical;
    return true;
}

CCWaves* CCWaves::copy() const {
    return ccNewLike<CCWaves>(this, [&](CCWaves* a) {
        return a->initWithWaves(waves_, amplitude_, horizontal_, vertical_, gridSize_, duration_);
    });
}

void CCWaves::update(ccTime t) {
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // vertical_ shifts x by a wave along y, and horizontal_ shifts y by a wave along x.
            // When both are set, the y shift reads the x that has already been shifted.
            if (vertical_) v.x = v.x + sinf(kPi * t * waves_ * 2 + v.y * 0.01f) * amplitude_ * amplitudeRate_;
            if (horizontal_) v.y = v.y + sinf(kPi * t * waves_ * 2 + v.x * 0.01f) * amplitude_ * amplitudeRate_;
            setVertex(ccg(i, j), v);
        }
    }
}

// ---------------------------------------------------------------------------
// CCTwirl

bool CCTwirl::initWithPosition(CGPoint position, int32_t twirls, float amplitude, ccGridSize gridSize, ccTime d) {
    if (!initWithSize(gridSize, d)) return false;
    setPosition(position);
    twirls_ = twirls;
    amplitude_ = amplitude;
    amplitudeRate_ = 1.0f;
    return true;
}

void CCTwirl::setPosition(CGPoint position) {
    position_ = position;
    positionInPixels_ = ccpMult(position, CC_CONTENT_SCALE_FACTOR());
}

CCTwirl* CCTwirl::copy() const {
    return ccNewLike<CCTwirl>(
        this, [&](CCTwirl* a) { return a->initWithPosition(position_, twirls_, amplitude_, gridSize_, duration_); });
}

void CCTwirl::update(ccTime t) {
    CGPoint c = positionInPixels_;
    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F v = originalVertex(ccg(i, j));
            // Distance is counted in grid cells from the grid's middle, not in pixels from the
            // centre; on a 10 x 10 grid, vertex (0,0) has d ≈ 7.07.
            CGPoint fromMiddle = ccp(i - gridSize_.x / 2.0f, j - gridSize_.y / 2.0f);
            float d = ccpLength(fromMiddle);
            // At t = 0, cos(π/2) is 0, so nothing turns. The angle then swings through twirls_
            // cycles as t runs from 0 to 1, scaled by distance and amplitude.
            float a = d * cosf(kPi / 2 + t * kPi * twirls_ * 2) * (0.1f * amplitude_ * amplitudeRate_);
            float dx = v.x - c.x, dy = v.y - c.y;
            // Rotates the vertex's offset from the pixel centre by a, clockwise for a positive a.
            v.x = c.x + cosf(a) * dx + sinf(a) * dy;
            v.y = c.y + cosf(a) * dy - sinf(a) * dx;
            setVertex(ccg(i, j), v);
        }
    }
}
