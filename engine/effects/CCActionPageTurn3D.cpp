/*
 * Curls a page by mapping each vertex onto a cone whose apex moves down the y axis and whose angle
 * closes as t goes to 1, keeping depth at least 0.5.
 */
#include "engine/effects/CCActionPageTurn3D.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kPi = 3.1415927f;

}  // namespace

void CCPageTurn3D::update(ccTime t) {
    // The apex holds at y = -100 until t passes 0.25 and then drops; at t = 1 it sits at -381.25.
    float tt = std::max(t - 0.25f, 0.0f);
    float ay = -100 - 500 * tt * tt;
    // theta runs from π/2 at t = 0 down to 0 at t = 1; t = 0.25 gives π/4.
    float theta = kPi / 2 - (kPi / 2) * sqrtf(std::max(t, 0.0f));
    float sinTheta = sinf(theta);
    float cosTheta = cosf(theta);

    for (int i = 0; i <= gridSize_.x; ++i) {
        for (int j = 0; j <= gridSize_.y; ++j) {
            ccVertex3F p = originalVertex(ccg(i, j));
            float R = sqrtf(p.x * p.x + (p.y - ay) * (p.y - ay));
            if (sinTheta == 0) {
                // The cone has closed: the whole page lies rolled up on its
                // axis (the limit of the formula below, which divides by zero).
                p.x = 0;
                p.y = R + ay;
                p.z = 0.5f;
                setVertex(ccg(i, j), p);
                continue;
            }
            float r = R * sinTheta;
            float alpha = asinf(p.x / R);
            float beta = alpha / sinTheta;
            float cosBeta = cosf(beta);
            p.x = static_cast<double>(beta) <= M_PI ? r * sinf(beta) : 0;
            p.y = R + ay - r * (1 - cosBeta) * sinTheta;
            p.z = std::max(r * (1 - cosBeta) * cosTheta / 7, 0.5f);
            setVertex(ccg(i, j), p);
        }
    }
}
