// A textured strip of a given width through the points it is given, kept in
// blocks of 50 point pairs, each pair optionally fading out over a fade time.
// The ribbon does not schedule itself: its owner calls update.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <string>

#include "engine/core/CCArray.h"
#include "engine/core/CCNode.h"
#include "engine/core/CCProtocols.h"
#include "engine/core/ccTypes.h"
#include "engine/textures/CCTexture2D.h"

// Point pairs per segment.
inline constexpr uint32_t kCCRibbonSegmentPoints = 50;

class CCRibbonSegment : public NSObject {
public:
    virtual bool init();
    std::string description() const override;
    // Empties the segment for reuse.
    void reset();
    // Draws the visible pairs, fading each by its age; t = 0 (never updated)
    // draws everything in the constant colour.
    void draw(float curTime, float fadeTime, _ccColor4B color);

    GLfloat verts[kCCRibbonSegmentPoints * 6];   // two vertices (x, y, z) a pair
    GLfloat coords[kCCRibbonSegmentPoints * 4];  // two (u, v) a pair
    GLubyte colors[kCCRibbonSegmentPoints * 8];  // two RGBA a pair
    float creationTime[kCCRibbonSegmentPoints];
    bool finished = false;
    uint32_t end = 0;    // pairs in use
    uint32_t begin = 0;  // first pair still visible

protected:
    ~CCRibbonSegment() override = default;
};

class CCRibbon : public CCNode, public CCTextureProtocol {
public:
    static CCRibbon* ribbonWithWidth(float width, const std::string& image, float length, _ccColor4B color, float fade);

    // The width is the strip's full width in pixels; the length is how much
    // strip (pixels) one repeat of the texture covers.
    virtual bool initWithWidth(float width, const std::string& image, float length, _ccColor4B color, float fade);

    // Turns a vector counter-clockwise by an angle in radians.
    CGPoint rotatePoint(CGPoint vec, float rotation) const;
    // Advances the fading clock.
    void update(ccTime dt) override;
    // The sign tells on which side of the line l1-l2 the point lies.
    float sideOfLine(CGPoint p, CGPoint l1, CGPoint l2) const;
    // Extends the strip to the location (points); the width is used unscaled.
    void addPointAt(CGPoint location, float width);
    void draw() override;

    CCTexture2D* texture() const override { return texture_; }
    // Also sets the node's content size (pixels) to the texture's.
    void setTexture(CCTexture2D* texture) override;
    _ccBlendFunc blendFunc() const override { return blendFunc_; }
    void setBlendFunc(_ccBlendFunc blendFunc) override { blendFunc_ = blendFunc; }
    _ccColor4B color() const { return color_; }
    void setColor(_ccColor4B color) { color_ = color; }
    float textureLength() const { return textureLength_; }
    void setTextureLength(float length) { textureLength_ = length; }

    // Inspection.
    CCArray* segments() const { return segments_; }
    CCArray* deletedSegments() const { return deletedSegments_; }
    float texVPos() const { return texVPos_; }
    float curTime() const { return curTime_; }

protected:
    ~CCRibbon() override;

    Ref<CCArray> segments_;         // drawing order; the last one takes new points
    Ref<CCArray> deletedSegments_;  // finished, kept for reuse
    CGPoint lastPoint1_, lastPoint2_;
    CGPoint lastLocation_;  // pixels
    int32_t vertCount_ = 0;
    float texVPos_ = 0;
    float curTime_ = 0;
    float fadeTime_ = 0;
    float delta_ = 0;
    float lastWidth_ = 0;
    float lastSign_ = 0;
    bool pastFirstPoint_ = false;
    Ref<CCTexture2D> texture_;
    float textureLength_ = 0;
    _ccColor4B color_;
    _ccBlendFunc blendFunc_;

private:
    // The segment the next pair goes into, after finished segments went to the
    // spares; a full one is followed by a spare or a new one.
    CCRibbonSegment* segmentWithRoom();
};
