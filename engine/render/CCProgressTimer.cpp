/*
 * Builds and draws the geometry of a progress timer. setPercentage clamps the value and calls
 * updateProgress, which picks updateBar (a four-vertex strip) or updateRadial (a fan from the
 * anchor through 12 o'clock and each corner passed, to the point where the sweep meets the
 * border). The vertex array persists between updates; setSprite, setType or a change in the radial
 * corner count drops it, and colours are written only when it is rebuilt. draw binds the sprite's
 * texture and hands the interleaved array to GL.
 */
#include "engine/render/CCProgressTimer.h"

#include <GLES/gl.h>

#include <cfloat>
#include <cstddef>

#include "engine/sprites/CCSprite.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexture2D.h"
#include "engine/textures/CCTextureCache.h"

// draw passes this size as the stride and points into these member offsets.
static_assert(sizeof(_ccV2F_C4B_T2F) == 20, "the interleaved stride handed to GL");
static_assert(offsetof(_ccV2F_C4B_T2F, colors) == 8 && offsetof(_ccV2F_C4B_T2F, texCoords) == 12);

namespace {

// The four radial corners of both directions, two bits each.
constexpr unsigned kProgressTextureCoords = 0x1E;
constexpr int kProgressTextureCoordsCount = 4;
constexpr float kTwoPi = 6.2831855f;

bool isRadial(CCProgressTimerType t) {
    return t == kCCProgressRadialCounterClockwise || t == kCCProgressRadialClockwise;
}
// Relies on the four bar types being the consecutive values 2 to 5.
bool isBar(CCProgressTimerType t) { return t >= kCCProgressBarLeftToRight && t <= kCCProgressBarTopToBottom; }

}  // namespace

bool CCProgressTimer::initWithFile(const std::string& file) {
    return initWithTexture(CCTextureCache::sharedTextureCache()->addImage(file));
}

bool CCProgressTimer::initWithTexture(CCTexture2D* texture) {
    if (!CCNode::init()) return false;
    // type_ already starts at the counter-clockwise radial value, so the setType call below
    // returns at once. With percentage 0 and no geometry, nothing shows until a nonzero percentage
    // is set, since setPercentage(0) changes nothing.
    setSprite(CCSprite::spriteWithTexture(texture));
    percentage_ = 0;
    freeVertexData();
    setAnchorPoint(ccp(0.5f, 0.5f));
    // A null sprite gives a zero content size.
    setContentSize(sprite_ ? sprite_->contentSize() : CGSizeZero);
    setType(kCCProgressRadialCounterClockwise);
    return true;
}

CCProgressTimer::~CCProgressTimer() = default;

void CCProgressTimer::freeVertexData() {
    vertexData_.reset();
    vertexDataCount_ = 0;
}

void CCProgressTimer::setPercentage(float percentage) {
    // Compared before clamping: setPercentage(150) stores 100, and a second setPercentage(150)
    // passes this test and updates the geometry again.
    if (percentage_ == percentage) return;
    percentage_ = clampf(percentage, 0, 100);
    updateProgress();
}

void CCProgressTimer::setSprite(CCSprite* sprite) {
    // Setting the same sprite keeps the geometry.
    if (sprite_.get() == sprite) return;
    sprite_ = sprite;
    freeVertexData();
}

void CCProgressTimer::setType(CCProgressTimerType type) {
    if (type == type_) return;
    // The array is dropped so the next update lays out vertices for the new type.
    freeVertexData();
    type_ = type;
}

CGPoint CCProgressTimer::textureMax() const {
    CCTexture2D* tex = sprite_ ? sprite_->texture() : nullptr;
    return tex ? ccp(tex->maxS(), tex->maxT()) : CGPointZero;
}

_ccVertex2F CCProgressTimer::vertexFromTexCoord(CGPoint texCoord) const {
    CCTexture2D* tex = sprite_ ? sprite_->texture() : nullptr;
    if (!tex) return {0, 0};
    CGSize size = tex->contentSizeInPixels();
    // v = 0 is the image's top, so y is flipped. For a 100×50-pixel content with maxS = maxT = 1,
    // texCoord (0.5, 0) gives (50, 50).
    return {texCoord.x * size.width / tex->maxS(), size.height * (1 - texCoord.y / tex->maxT())};
}

void CCProgressTimer::applyFlips(_ccTex2F& t, CGPoint max) const {
    if (!sprite_) return;
    if (sprite_->flipX()) t.u = max.x - t.u;
    if (sprite_->flipY()) t.v = max.y - t.v;
}

void CCProgressTimer::setVertex(int i, CGPoint texCoord, CGPoint max) {
    _ccV2F_C4B_T2F& v = vertexData_[i];
    v.texCoords = {texCoord.x, texCoord.y};
    v.vertices = vertexFromTexCoord(texCoord);
    applyFlips(v.texCoords, max);
}

void CCProgressTimer::updateColor() {
    // Without a sprite the colour is fully transparent black.
    GLubyte op = sprite_ ? sprite_->opacity() : 0;
    _ccColor3B c3 = sprite_ ? sprite_->color() : ccBLACK;
    _ccColor4B color = ccc4(c3.r, c3.g, c3.b, op);
    CCTexture2D* tex = sprite_ ? sprite_->texture() : nullptr;
    if (tex && tex->hasPremultipliedAlpha()) {
        // With premultiplied alpha each channel is scaled by the opacity: red 200 at opacity 128
        // becomes 200·128/255 = 100.
        color.r = static_cast<GLubyte>(color.r * op / 255);
        color.g = static_cast<GLubyte>(color.g * op / 255);
        color.b = static_cast<GLubyte>(color.b * op / 255);
    }
    // Covers only the current count, so it must run after the array is allocated.
    for (int i = 0; i < vertexDataCount_; ++i) vertexData_[i].colors = color;
}

void CCProgressTimer::updateProgress() {
    // Any other type leaves the geometry unchanged.
    if (isBar(type_)) {
        updateBar();
    } else if (isRadial(type_)) {
        updateRadial();
    }
}

void CCProgressTimer::updateRadial() {
    CGPoint max = textureMax();
    float alpha = percentage_ / 100.0f;
    // mid is the anchor point in texture coordinates; top = (mid.x, 0) is 12 o'clock, since v = 0
    // is the image's top.
    CGPoint mid = ccpCompMult(anchorPoint_, max);
    // Clockwise rotates by 2π·alpha, counter-clockwise by 2π·(1 − alpha); 25 % counter-clockwise
    // gives 3π/2.
    float angle = kTwoPi * (type_ == kCCProgressRadialClockwise ? alpha : 1 - alpha);
    CGPoint top = ccp(mid.x, 0);
    CGPoint sweep = ccpRotateByAngle(top, mid, angle);

    int index = 0;
    CGPoint hit;
    // At 0 % the index is 0: three vertices (mid, top, top) with no area. At 100 % it is 4: mid,
    // top, all four corners and top again close the circle.
    if (alpha == 0) {
        hit = top;
        index = 0;
    } else if (alpha == 1) {
        hit = top;
        index = 4;
    } else {
        float tmin = FLT_MAX;
        // Five edges: edge i runs from corner i−1 to corner i, and edges 0 and 4 are the two
        // halves of the top edge.
        for (int i = 0; i <= kProgressTextureCoordsCount; ++i) {
            int pIndex = (i + kProgressTextureCoordsCount - 1) % kProgressTextureCoordsCount;
            CGPoint edgeA = ccpCompMult(boundaryTexCoord(static_cast<int8_t>(i % kProgressTextureCoordsCount)), max);
            CGPoint edgeB = ccpCompMult(boundaryTexCoord(static_cast<int8_t>(pIndex)), max);
            // The top edge is taken in two parts, split at 12 o'clock: the
            // first edge the sweep can reach and the last. (Split anywhere
            // else, a centre off the middle would take a border point on the
            // near part of the top edge for the far one and fan over every
            // corner.)
            if (i == 0) {
                edgeB = top;
            } else if (i == 4) {
                edgeA = top;
            }
            float s = 0, t = 0;
            // s is the position along the edge, t along the ray from mid through sweep; parallel
            // lines are skipped.
            if (!ccpLineIntersect(edgeA, edgeB, mid, sweep, &s, &t)) continue;
            // Only the two top halves are bounded by s; on the other edges the smallest t picks
            // the right one.
            if ((i == 0 || i == 4) && !(s >= 0 && s <= 1)) continue;
            if (t >= 0 && t < tmin) {
                tmin = t;
                index = i;
            }
        }
        // hit = mid + (sweep − mid)·tmin, where the ray first crosses the border.
        hit = ccpAdd(mid, ccpMult(ccpSub(sweep, mid), tmin));
    }

    // Centre, top, the index corners passed, then the border point: index 2 gives five vertices
    // (mid, top, corner 0, corner 1, hit).
    int count = index + 3;
    bool sameIndexCount = true;
    // While the sweep stays on one edge the count is unchanged, so only the last vertex is
    // rewritten.
    if (vertexDataCount_ != count) {
        sameIndexCount = false;
        freeVertexData();
    }
    if (!vertexData_) {
        vertexDataCount_ = count;
        vertexData_ = std::make_unique<_ccV2F_C4B_T2F[]>(static_cast<size_t>(count));
        // Colours are written only here, when the array is new.
        updateColor();
    }

    if (!sameIndexCount) {
        vertexData_[0].texCoords = {mid.x, mid.y};
        vertexData_[0].vertices = vertexFromTexCoord(mid);
        vertexData_[1].texCoords = {top.x, top.y};
        vertexData_[1].vertices = vertexFromTexCoord(top);
        // Corners 0 to index−1 are the ones the sweep has passed.
        for (int i = 0; i < index; ++i) {
            CGPoint corner = ccpCompMult(boundaryTexCoord(static_cast<int8_t>(i)), max);
            vertexData_[i + 2].texCoords = {corner.x, corner.y};
            vertexData_[i + 2].vertices = vertexFromTexCoord(corner);
        }
        // Only the picture is mirrored; the shape stays where it is.
        for (int i = 0; i < vertexDataCount_ - 1; ++i) applyFlips(vertexData_[i].texCoords, max);
    }
    // The border point goes last.
    setVertex(vertexDataCount_ - 1, hit, max);
}

// The two vertices on the fixed edge are set once when the array is made; the pair on the moving
// edge is rewritten on every update. In texture coordinates, vertices 0 to 3 of the strip are
// top-left, bottom-left, top-right, bottom-right.
void CCProgressTimer::updateBar() {
    CGPoint max = textureMax();
    float alpha = percentage_ / 100.0f;

    if (!vertexData_) {
        vertexDataCount_ = 4;
        vertexData_ = std::make_unique<_ccV2F_C4B_T2F[]>(4);
        switch (type_) {
            case kCCProgressBarLeftToRight:
                setVertex(0, ccp(0, 0), max);
                setVertex(1, ccp(0, max.y), max);
                break;
            case kCCProgressBarRightToLeft:
                setVertex(2, ccp(max.x, max.y), max);
                setVertex(3, ccp(max.x, 0), max);
                break;
            case kCCProgressBarBottomToTop:
                setVertex(1, ccp(0, max.y), max);
                setVertex(3, ccp(max.x, max.y), max);
                break;
            case kCCProgressBarTopToBottom:
                setVertex(0, ccp(0, 0), max);
                setVertex(2, ccp(max.x, 0), max);
                break;
            default: break;
        }
        updateColor();
    }

    switch (type_) {
        case kCCProgressBarLeftToRight:
            // At 40 % with maxS = 1, vertices 2 and 3 move to u = 0.4.
            setVertex(3, ccp(max.x * alpha, max.y), max);
            setVertex(2, ccp(max.x * alpha, 0), max);
            break;
        case kCCProgressBarRightToLeft:
            setVertex(1, ccp(max.x * (1 - alpha), 0), max);
            setVertex(0, ccp(max.x * (1 - alpha), max.y), max);
            break;
        case kCCProgressBarBottomToTop:
            setVertex(0, ccp(0, max.y * (1 - alpha)), max);
            setVertex(2, ccp(max.x, max.y * (1 - alpha)), max);
            break;
        case kCCProgressBarTopToBottom:
            setVertex(1, ccp(0, max.y * alpha), max);
            setVertex(3, ccp(max.x, max.y * alpha), max);
            break;
        default: break;
    }
}

CGPoint CCProgressTimer::boundaryTexCoord(int8_t index) const {
    if (index < 0 || index >= kProgressTextureCoordsCount) return CGPointZero;
    // k = 2·index selects the index's two-bit pair. Counter-clockwise reads the pairs from the
    // high end and clockwise from the low end, so the two directions visit the corners in opposite
    // orders.
    unsigned k = static_cast<unsigned>(index) << 1;
    switch (type_) {
        case kCCProgressRadialCounterClockwise:
            return ccp(static_cast<float>((kProgressTextureCoords >> (7 - k)) & 1),
                       static_cast<float>((kProgressTextureCoords >> (6 - k)) & 1));
        case kCCProgressRadialClockwise:
            return ccp(static_cast<float>((kProgressTextureCoords >> (k + 1)) & 1),
                       static_cast<float>((kProgressTextureCoords >> k) & 1));
        default: return CGPointZero;
    }
}

void CCProgressTimer::draw() {
    CCNode::draw();
    // Nothing is drawn without geometry or a sprite.
    if (!vertexData_ || !sprite_) return;

    _ccBlendFunc blend = sprite_->blendFunc();
    // The blend function is switched only when the sprite's differs from the default, and put back
    // after drawing so later nodes draw with the default.
    bool newBlend = blend.src != CC_BLEND_SRC || blend.dst != CC_BLEND_DST;
    if (newBlend) glBlendFunc(blend.src, blend.dst);

    CCTexture2D* tex = sprite_->texture();
    glBindTexture(GL_TEXTURE_2D, tex ? tex->name() : 0);
    const GLsizei stride = sizeof(_ccV2F_C4B_T2F);
    // All three pointers start in the first element and step by the 20-byte stride through the
    // interleaved array.
    glVertexPointer(2, GL_FLOAT, stride, &vertexData_[0].vertices);
    glTexCoordPointer(2, GL_FLOAT, stride, &vertexData_[0].texCoords);
    glColorPointer(4, GL_UNSIGNED_BYTE, stride, &vertexData_[0].colors);
    // Radial geometry is a fan around the centre vertex; a bar is a four-vertex strip.
    if (isRadial(type_)) {
        glDrawArrays(GL_TRIANGLE_FAN, 0, vertexDataCount_);
    } else if (isBar(type_)) {
        glDrawArrays(GL_TRIANGLE_STRIP, 0, vertexDataCount_);
    }

    if (newBlend) glBlendFunc(CC_BLEND_SRC, CC_BLEND_DST);
}
