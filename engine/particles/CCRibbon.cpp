/*
 * Builds a textured strip from successive points and fades it by age. CCRibbon keeps an ordered
 * array of segments, each holding up to 50 point pairs with a creation time, plus an array of
 * finished segments kept for reuse. addPointAt turns each new location into a pair of vertices
 * across the direction of travel and appends it to the segment that segmentWithRoom picks;
 * texVPos_ carries the texture's v coordinate along the strip. update advances curTime_, and draw
 * has each segment fade its pairs by age, move begin past expired ones, and mark itself finished
 * when all are gone. segmentWithRoom then moves finished segments to the spares.
 */
#include "engine/particles/CCRibbon.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "engine/core/ccMacros.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTextureCache.h"

// --- Segment ------------------------------------------------------------------------

bool CCRibbonSegment::init() {
    reset();
    return true;
}

std::string CCRibbonSegment::description() const {
    char buf[96];
    // The description shows the address, end and begin, wrapped as "<className = ...>".
    std::snprintf(buf, sizeof buf, "%p | end = %u, begin = %u", static_cast<const void*>(this), end, begin);
    return "<" + className() + " = " + buf + ">";
}

void CCRibbonSegment::reset() {
    end = 0;
    begin = 0;
    finished = false;
}

namespace {

// 255 - q x 255 as a byte; q outside 0..1 (or not a number, from a fade time
// of 0) lands on the nearest end instead of wrapping.
GLubyte fadedAlpha(float q) {
    // For example, q 0.25 gives 191.25, stored as 191; q 1.2 gives -51, which becomes 0; q -0.5
    // gives 382.5, which becomes 255. NaN fails a > 0 and gives 0.
    float a = 255.0f - q * 255.0f;
    if (!(a > 0)) return 0;
    if (a >= 255) return 255;
    return static_cast<GLubyte>(a);
}

// Pair i of the segment: its two vertices, made at the time, at texture height v.
void storePair(CCRibbonSegment* seg, uint32_t i, float time, CGPoint left, CGPoint right, float v) {
    // Each pair takes six vertex floats (x, y, 0 for left, then right) and four texture floats. u
    // is 0 on the left and 1 on the right, both at the same v.
    seg->creationTime[i] = time;
    seg->verts[i * 6 + 0] = left.x;
    seg->verts[i * 6 + 1] = left.y;
    seg->verts[i * 6 + 2] = 0;
    seg->verts[i * 6 + 3] = right.x;
    seg->verts[i * 6 + 4] = right.y;
    seg->verts[i * 6 + 5] = 0;
    seg->coords[i * 4 + 0] = 0;
    seg->coords[i * 4 + 1] = v;
    seg->coords[i * 4 + 2] = 1;
    seg->coords[i * 4 + 3] = v;
}

}  // namespace

void CCRibbonSegment::draw(float curTime, float fadeTime, _ccColor4B color) {
    // begin reaches 50 only after every pair of a full segment has expired.
    if (begin >= kCCRibbonSegmentPoints) {
        finished = true;
        return;
    }

    // A clock of 0 means update never ran, so one constant colour is used. The colour array stays
    // disabled, as the ribbon's draw left it.
    if (curTime == 0) {
        glColor4ub(color.r, color.g, color.b, color.a);
    } else {
        glEnableClientState(GL_COLOR_ARRAY);
        for (uint32_t i = begin; i < end; ++i) {
            GLubyte* c = &colors[i * 8];
            c[0] = c[4] = color.r;
            c[1] = c[5] = color.g;
            c[2] = c[6] = color.b;
            // The pair's age as a share of the fade time: age 0.5 with a fade time of 2 gives
            // 0.25, which is alpha 191.
            float q = (curTime - creationTime[i]) / fadeTime;
            if (q > 1) {
                // Each pair past the fade time moves begin up by one, so the drawn range skips as
                // many pairs as have expired.
                ++begin;
                c[3] = c[7] = 0;
            } else {
                c[3] = c[7] = fadedAlpha(q);
            }
        }
        // The pointer is taken after the loop, so it starts at the updated begin.
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, &colors[begin * 8]);
    }

    glVertexPointer(3, GL_FLOAT, 0, &verts[begin * 6]);
    glTexCoordPointer(2, GL_FLOAT, 0, &coords[begin * 4]);
    // Two vertices per pair form the strip. A single remaining pair yields two vertices and no
    // triangle, and begin equal to end draws nothing.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>((end - begin) * 2));
}

// --- Ribbon -------------------------------------------------------------------------

CCRibbon* CCRibbon::ribbonWithWidth(float width, const std::string& image, float length, _ccColor4B color, float fade) {
    return lqCreate<CCRibbon>([&](CCRibbon* r) { return r->initWithWidth(width, image, length, color, fade); });
}

bool CCRibbon::initWithWidth(float width, const std::string& image, float length, _ccColor4B color, float fade) {
    if (!CCNode::init()) return false;

    // The ribbon starts with one empty segment, so segmentWithRoom always has a last segment to
    // look at.
    segments_ = CCArray::array();
    deletedSegments_ = CCArray::array();
    CCRibbonSegment* seg = lqCreate<CCRibbonSegment>([](CCRibbonSegment* s) { return s->init(); });
    segments_->addObject(seg);

    textureLength_ = length;
    color_ = color;
    fadeTime_ = fade;
    lastLocation_ = CGPointZero;
    // Widths are kept as half widths, the distance from the centre line to each edge.
    lastWidth_ = width / 2;
    texVPos_ = 0;
    curTime_ = 0;
    pastFirstPoint_ = false;
    blendFunc_ = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};

    setTexture(CCTextureCache::sharedTextureCache()->addImage(image));
    // The texture repeats along the strip.
    if (texture_) {
        // Repeat wrapping lets v run past 1, since texVPos_ only grows.
        _ccTexParams params{GL_LINEAR, GL_LINEAR, GL_REPEAT, GL_REPEAT};
        texture_->setTexParameters(&params);
    }
    return true;
}

CCRibbon::~CCRibbon() {
    segments_ = nullptr;
    deletedSegments_ = nullptr;
    texture_ = nullptr;
}

CGPoint CCRibbon::rotatePoint(CGPoint vec, float a) const {
    // Counter-clockwise rotation: (1, 0) turned by pi/2 gives (0, 1).
    float xtemp = vec.x * cosf(a) - vec.y * sinf(a);
    vec.y = vec.x * sinf(a) + vec.y * cosf(a);
    vec.x = xtemp;
    return vec;
}

void CCRibbon::update(ccTime dt) {
    curTime_ += dt;
    // delta_ dates the very first pair one step back in addPointAt.
    delta_ = dt;
}

float CCRibbon::sideOfLine(CGPoint p, CGPoint l1, CGPoint l2) const {
    // This is the cross product of l1 - l2 and p - l1. With l2 (0, 0), l1 (1, 0) and p (0, 1) it
    // gives 1, so positive means p is left of the direction from l2 to l1, and 0 means p is on the
    // line.
    return (l1.x - l2.x) * (p.y - l1.y) - (l1.y - l2.y) * (p.x - l1.x);
}

CCRibbonSegment* CCRibbon::segmentWithRoom() {
    // Segments whose every pair has faded go to the spares; the last one keeps filling.
    CCRibbonSegment* seg = segments_->lastObjectAs<CCRibbonSegment>();
    // The last segment is never moved, even if finished, because new pairs go into it.
    for (CCRibbonSegment* s : segments_->as<CCRibbonSegment>()) {
        if (s != seg && s->finished) deletedSegments_->addObject(s);
    }
    // Every spare, old or new, is taken out of the drawn list.
    segments_->removeObjectsInArray(deletedSegments_);

    seg = segments_->lastObjectAs<CCRibbonSegment>();
    // The last segment is full once it holds 50 pairs.
    if (seg->end >= kCCRibbonSegmentPoints) {
        Ref<CCRibbonSegment> fresh;
        // A spare is reused before a new segment is created.
        if (deletedSegments_->count() > 0) {
            fresh = deletedSegments_->objectAtIndexAs<CCRibbonSegment>(0);
            deletedSegments_->removeObjectAtIndex(0);
            fresh->reset();
        } else {
            fresh = lqCreate<CCRibbonSegment>([](CCRibbonSegment* s) { return s->init(); });
        }
        // The new segment starts with the full one's last pair, so the strip has no gap.
        const uint32_t last = seg->end - 1;
        fresh->creationTime[0] = seg->creationTime[last];
        std::memcpy(&fresh->verts[0], &seg->verts[last * 6], sizeof(GLfloat) * 6);
        std::memcpy(&fresh->coords[0], &seg->coords[last * 4], sizeof(GLfloat) * 4);
        // end 1 counts the copied pair, so the next pair goes to index 1.
        fresh->end = 1;
        segments_->addObject(fresh);
        seg = fresh;
    }
    return seg;
}

void CCRibbon::addPointAt(CGPoint location, float width) {
    // Locations arrive in points and are kept in pixels.
    location = ccpMult(location, CC_CONTENT_SCALE_FACTOR());
    const float h = width * 0.5f;

    // The first point is only remembered; a strip needs two points before anything can be stored.
    if (!pastFirstPoint_) {
        lastWidth_ = h;
        lastLocation_ = location;
        pastFirstPoint_ = true;
        return;
    }

    // r is the angle from the new point back to the previous one, plus pi/2. Moving from (0, 0) to
    // (10, 0) gives r = 3pi/2, so p1 = (10, h), left of travel, and p2 = (10, -h).
    const float r = ccpToAngle(ccpSub(lastLocation_, location)) + 1.5707964f;
    CGPoint p1 = ccpAdd(rotatePoint(ccp(-h, 0), r), location);
    CGPoint p2 = ccpAdd(rotatePoint(ccp(h, 0), r), location);
    float len = ccpDistance(lastLocation_, location);
    // v advances by the distance over the texture length: moving 32 pixels with a length of 64
    // adds 0.5.
    float tend = texVPos_ + len / textureLength_;

    CCRibbonSegment* seg = segmentWithRoom();

    // Only the ribbon's first segment can still be empty here, since a spare or new segment starts
    // with end 1.
    if (seg->end == 0) {
        // The very first edge, at the previous point, facing the new direction.
        CGPoint p0 = ccpAdd(rotatePoint(ccp(-lastWidth_, 0), r), lastLocation_);
        CGPoint q0 = ccpAdd(rotatePoint(ccp(lastWidth_, 0), r), lastLocation_);
        // The opening pair is dated one update before now, so it fades slightly ahead of the pair
        // after it.
        storePair(seg, 0, curTime_ - delta_, p0, q0, texVPos_);
        seg->end = 1;
    }

    storePair(seg, seg->end, curTime_, p1, p2, tend);
    seg->end += 1;

    // The state is saved so the next call continues from this point's position, half width and v.
    texVPos_ = tend;
    lastLocation_ = location;
    lastPoint1_ = p1;
    lastPoint2_ = p2;
    lastWidth_ = h;
}

void CCRibbon::draw() {
    CCNode::draw();
    // segments_ is null when init never ran.
    if (!segments_ || segments_->count() == 0) return;

    // Segments turn the colour array on only while fading, and it is switched back on afterwards.
    glDisableClientState(GL_COLOR_ARRAY);
    glBindTexture(GL_TEXTURE_2D, texture_ ? texture_->name() : 0);

    bool newBlend = !(blendFunc_.src == CC_BLEND_SRC && blendFunc_.dst == CC_BLEND_DST);
    if (newBlend) glBlendFunc(blendFunc_.src, blendFunc_.dst);

    // Segments draw in array order, oldest first, so newer strip lies over older strip.
    for (CCRibbonSegment* seg : segments_->as<CCRibbonSegment>()) seg->draw(curTime_, fadeTime_, color_);

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
    glEnableClientState(GL_COLOR_ARRAY);
}

void CCRibbon::setTexture(CCTexture2D* texture) {
    texture_ = texture;
    // The content size comes from the texture in pixels, or is zero without a texture.
    setContentSizeInPixels(texture ? texture->contentSizeInPixels() : CGSizeZero);
}
