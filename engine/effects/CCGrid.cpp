/*
 * Draws a node into an offscreen texture and draws that texture back as a mesh that grid effects
 * can move. CCGrabber swaps in its own framebuffer. beforeDraw saves the viewport, pushes the
 * projection, switches to a pixel-exact 2D view and clears the capture. afterDraw brings back the
 * old framebuffer, sets up a perspective view and orientation, applies the target's camera, blits
 * the mesh, then pops the projection and restores the viewport. CCGrid3D uses a sheet of shared
 * vertices and CCTiledGrid3D uses separate four-corner tiles; each keeps current vertices plus an
 * original copy that effects read from. CCGridBase::initWithSize builds the mesh through the
 * virtual calculateVertexPoints, after step_ and texture_ are set.
 */
#include "engine/effects/CCGrid.h"

#include <cstdio>
#include <cstdlib>

#include "engine/core/CCCamera.h"
#include "engine/core/CCDirector.h"
#include "engine/core/CCNode.h"
#include "engine/platform/EAGLView.h"
#include "engine/platform/glu.h"
#include "engine/support/CGPointExtension.h"
#include "engine/textures/CCTexture2D.h"
#include "host/eagl/EAGLContext.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSException.h"

namespace {

// 16-bit indices reach this many vertices.
constexpr int64_t kMaxIndexedVertices = 65536;

// Shared by the base blit, reuse and calculateVertexPoints, so a grid without a mesh subclass
// raises instead of drawing.
void raiseAbstract() { NSException::raise("GridBase", "Abstract class needs implementation"); }

}  // namespace

// ---------------------------------------------------------------------------
// CCGrabber

bool CCGrabber::init() {
    // Without the OES framebuffer entry point there is nothing to grab into, so
    // CCGridBase::initWithSize fails here.
    if (!glGenFramebuffersOES) return false;
    glGenFramebuffersOES(1, &fbo_);
    return true;
}

CCGrabber::~CCGrabber() {
    // fbo_ stays 0 if init never generated one, so nothing is deleted then.
    if (fbo_ && glDeleteFramebuffersOES) glDeleteFramebuffersOES(1, &fbo_);
}

void CCGrabber::grab(CCTexture2D* texture) {
    // Saves the bound framebuffer so it can be rebound at the end, whatever the result.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &oldFBO_);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo_);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D,
                              texture ? texture->name() : 0, 0);
    GLenum status = glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES);
    // Put the caller's framebuffer back before raising, or every later frame
    // would draw into the broken one.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(oldFBO_));
    if (status != GL_FRAMEBUFFER_COMPLETE_OES)
        NSException::raise("Frame Grabber", "Could not attach texture to framebuffer");
}

// The texture attached in grab stays on fbo_, so the argument is not needed.
void CCGrabber::beforeRender(CCTexture2D* texture) {
    (void)texture;
    // Saved on each call, so a grid captured inside another grid's capture returns to the outer
    // framebuffer.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &oldFBO_);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo_);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void CCGrabber::afterRender(CCTexture2D* texture) {
    (void)texture;
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(oldFBO_));
}

// ---------------------------------------------------------------------------
// CCGridBase

bool CCGridBase::initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
    if (gridSize.x < 1 || gridSize.y < 1 || !texture) return false;
    active_ = false;
    reuseGrid_ = 0;
    gridSize_ = gridSize;
    texture_ = texture;
    isTextureFlipped_ = flipped;
    CGSize size = texture->contentSizeInPixels();
    // Tile size comes from the content size, not the power-of-two size: 480x320 content on a 15x10
    // grid gives 32x32-pixel tiles.
    step_ = CGPointMake(size.width / static_cast<float>(gridSize.x), size.height / static_cast<float>(gridSize.y));
    grabber_ = Ref<CCGrabber>::adopt(lqAllocInit<CCGrabber>([](CCGrabber* g) { return g->init(); }));
    // When the grabber fails the grid is left unbuilt and the caller gets false.
    if (!grabber_) return false;
    grabber_->grab(texture_);
    // Must follow step_ and texture_, because vertex positions and texCoordFor read both.
    calculateVertexPoints();
    return true;
}

bool CCGridBase::initWithSize(ccGridSize gridSize) {
    CCDirector* director = CCDirector::sharedDirector();
    CGSize s = director->winSizeInPixels();
    auto w = static_cast<uint32_t>(s.width);
    auto h = static_cast<uint32_t>(s.height);
    // A 480x320 window gives a 512x512 texture; s is passed as the content size so only the used
    // part counts.
    uint32_t potWide = ccNextPOT(w);
    uint32_t potHigh = ccNextPOT(h);

    CCPixelFormatCode format = kCCPixelFormatRGBA8888;
    if (EAGLView* view = director->openGLView(); view && view->pixelFormat() == kEAGLColorFormatRGB565)
        format = kCCPixelFormatRGB565;

    // Four bytes per pixel even for RGB565, which is enough for either format; all-zero means
    // transparent black.
    void* data = std::calloc(static_cast<size_t>(potWide) * potHigh, 4);
    if (!data) return false;
    CCTexture2D* texture =
        lqAllocInit<CCTexture2D>([&](CCTexture2D* t) { return t->initWithData(data, format, potWide, potHigh, s); });
    std::free(data);
    if (!texture) return false;
    bool ok = false;
    // grab can raise, so this function's reference to the texture is released on both the normal
    // and the exception path.
    try {
        ok = initWithSize(gridSize, texture, false);
    } catch (...) {
        texture->release();
        throw;
    }
    texture->release();
    return ok;
}

CCGridBase::~CCGridBase() {
    // Switching off here puts the director's projection back even when a grid is freed while
    // active.
    setActive(false);
    texture_ = nullptr;
    grabber_ = nullptr;
}

std::string CCGridBase::description() const {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%p | Dimensions = %dx%d", static_cast<const void*>(this), gridSize_.x, gridSize_.y);
    return "<" + className() + " = " + buf + ">";
}

void CCGridBase::setActive(bool active) {
    active_ = active;
    if (!active) {
        // Only when a director already exists; otherwise deactivating changes nothing but the
        // flag.
        if (CCDirector* director = CCDirector::existingDirector()) director->setProjection(director->projection());
    }
}

void CCGridBase::setIsTextureFlipped(bool flipped) {
    // Skipping an unchanged flag matters: rebuilding resets both vertices_ and originalVertices_
    // to the flat mesh and drops any effect's work.
    if (isTextureFlipped_ == flipped) return;
    isTextureFlipped_ = flipped;
    calculateVertexPoints();
}

void CCGridBase::setTexture(CCTexture2D* texture) { texture_ = texture; }
void CCGridBase::setGrabber(CCGrabber* grabber) { grabber_ = grabber; }

// Dividing by the power-of-two size maps content into a fraction of the texture: x = 480 on a
// 512-wide texture gives u = 0.9375.
void CCGridBase::texCoordFor(float x, float y, GLfloat* uv) const {
    auto wide = static_cast<float>(texture_->pixelsWide());
    auto high = static_cast<float>(texture_->pixelsHigh());
    uv[0] = x / wide;
    // Flipped, v is measured down from the content height: y = 0 with height 320 on a 512-high
    // texture gives v = 0.625.
    uv[1] = isTextureFlipped_ ? (texture_->contentSizeInPixels().height - y) / high : y / high;
}

// The same turn the director applies every frame (about the unswapped display size).
void CCGridBase::applyLandscape() {
    // Any other director type makes the cast null, and no turn is applied.
    if (auto* director = dynamic_cast<CCDirectorIOS*>(CCDirector::sharedDirector())) director->applyOrientation();
}

void CCGridBase::set2DProjection() {
    CGSize s = CCDirector::sharedDirector()->winSizeInPixels();
    glLoadIdentity();
    // Viewport and orthographic box both span the window in pixels, so the capture maps one node
    // pixel to one texture pixel.
    glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrthof(0, s.width, 0, s.height, -1024, 1024);
    glMatrixMode(GL_MODELVIEW);
}

void CCGridBase::set3DProjection() {
    CCDirector* director = CCDirector::sharedDirector();
    // Uses the display size, which the orientation turn at applyLandscape expects, rather than the
    // window size.
    CGSize s = director->displaySizeInPixels();
    glViewport(0, 0, static_cast<GLsizei>(s.width), static_cast<GLsizei>(s.height));
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // A 60-degree view with the eye at getZEye, looking at the centre of the z = 0 plane.
    gluPerspective(60, s.width / s.height, 0.5f, 1500.0f);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    gluLookAt(s.width / 2, s.height / 2, director->getZEye(), s.width / 2, s.height / 2, 0, 0, 1, 0);
}

void CCGridBase::beforeDraw() {
    // Whatever projection and viewport are in force (the director's, or an
    // enclosing grid's capture) come back after the blit.
    glGetIntegerv(GL_VIEWPORT, savedViewport_);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    // Tells afterDraw that a projection was pushed and must be popped exactly once.
    capturing_ = true;
    set2DProjection();
    grabber_->beforeRender(texture_);
}

void CCGridBase::afterDraw(CCNode* target) {
    // Rebinds the earlier framebuffer first, so the mesh is drawn where the node would have been
    // drawn.
    grabber_->afterRender(texture_);
    set3DProjection();
    applyLandscape();
    // The camera is applied about the anchor point, and only when it has changed from its default.
    if (target && target->camera()->dirty()) {
        CGPoint offset = target->anchorPointInPixels();
        glTranslatef(offset.x, offset.y, 0);
        target->camera()->locate();
        glTranslatef(-offset.x, -offset.y, 0);
    }
    glBindTexture(GL_TEXTURE_2D, texture_->name());
    blit();
    // Nodes drawn after this one (and the next frame) expect the projection
    // that was in force; the visit pops the model-view matrix.
    if (capturing_) {
        capturing_ = false;
        glMatrixMode(GL_PROJECTION);
        glPopMatrix();
        glMatrixMode(GL_MODELVIEW);
        glViewport(savedViewport_[0], savedViewport_[1], savedViewport_[2], savedViewport_[3]);
    }
}

void CCGridBase::blit() { raiseAbstract(); }
void CCGridBase::reuse() { raiseAbstract(); }
void CCGridBase::calculateVertexPoints() { raiseAbstract(); }

// ---------------------------------------------------------------------------
// CCGrid3D

bool CCGrid3D::initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
    if (gridSize.x < 1 || gridSize.y < 1) return false;
    // A 255x255 sheet needs 256 x 256 = 65536 vertices and is accepted; 256x255 needs 65792 and is
    // refused.
    if ((static_cast<int64_t>(gridSize.x) + 1) * (static_cast<int64_t>(gridSize.y) + 1) > kMaxIndexedVertices)
        return false;
    return CCGridBase::initWithSize(gridSize, texture, flipped);
}

void CCGrid3D::calculateVertexPoints() {
    const int gx = gridSize_.x, gy = gridSize_.y;
    const size_t count = static_cast<size_t>(gx + 1) * static_cast<size_t>(gy + 1);
    vertices_.assign(count * 3, 0);
    texCoordinates_.assign(count * 2, 0);
    indices_.assign(static_cast<size_t>(gx) * static_cast<size_t>(gy) * 6, 0);

    for (int i = 0; i <= gx; ++i) {
        for (int j = 0; j <= gy; ++j) {
            // Vertices are stored column by column, gy + 1 per column: on a 2x1 grid vertex (1, 1)
            // is n = 1 * 2 + 1 = 3.
            size_t n = static_cast<size_t>(i) * (gy + 1) + j;
            float x = static_cast<float>(i) * step_.x;
            float y = static_cast<float>(j) * step_.y;
            vertices_[n * 3] = x;
            vertices_[n * 3 + 1] = y;
            vertices_[n * 3 + 2] = 0;
            texCoordFor(x, y, &texCoordinates_[n * 2]);
        }
    }
    for (int x = 0; x < gx; ++x) {
        for (int y = 0; y < gy; ++y) {
            size_t idx = static_cast<size_t>(y) * gx + x;
            // a, b, c, d are the quad's bottom-left, bottom-right, top-right and top-left: on a
            // 2x1 grid, quad (1, 0) gives 2, 4, 5, 3.
            auto a = static_cast<GLushort>(x * (gy + 1) + y);
            auto b = static_cast<GLushort>((x + 1) * (gy + 1) + y);
            auto c = static_cast<GLushort>(b + 1);
            auto d = static_cast<GLushort>(a + 1);
            GLushort* e = &indices_[idx * 6];
            // Two triangles, a-b-d and b-c-d, share the diagonal from b to d.
            e[0] = a;
            e[1] = b;
            e[2] = d;
            e[3] = b;
            e[4] = c;
            e[5] = d;
        }
    }
    // The flat mesh becomes the starting point that effects read through originalVertex.
    originalVertices_ = vertices_;
}

void CCGrid3D::blit() {
    // The mesh has no colour array; the state is turned back on afterwards for later draws that
    // use one.
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoordinates_.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
    glEnableClientState(GL_COLOR_ARRAY);
}

void CCGrid3D::reuse() {
    // While reuseGrid_ is positive, each call takes the current, already moved vertices as the new
    // originals, so the next effect starts from them; each call uses up one count.
    if (reuseGrid_ > 0) {
        originalVertices_ = vertices_;
        --reuseGrid_;
    }
}

namespace {

// Offset of a vertex in a (gx + 1) x (gy + 1) sheet; -1 outside it.
long sheetOffset(ccGridSize size, ccGridSize pos) {
    // Bounds include gx and gy because a sheet has one more vertex than tiles per side; on a 2x1
    // sheet, (1, 1) gives (1 * 2 + 1) * 3 = 9.
    if (pos.x < 0 || pos.y < 0 || pos.x > size.x || pos.y > size.y) return -1;
    return (static_cast<long>(pos.x) * (size.y + 1) + pos.y) * 3;
}

// Offset of a tile's first corner; -1 outside the grid.
long tileOffset(ccGridSize size, ccGridSize pos) {
    if (pos.x < 0 || pos.y < 0 || pos.x >= size.x || pos.y >= size.y) return -1;
    // Twelve floats per tile, in the same order as calculateVertexPoints: on a 2x1 grid, tile (1,
    // 0) starts at (1 * 1 + 0) * 12 = 12.
    return (static_cast<long>(pos.x) * size.y + pos.y) * 12;
}

ccVertex3F vertexAt(const std::vector<GLfloat>& v, long at) {
    ccVertex3F r;
    // An offset of -1 returns r without reading the array.
    if (at < 0) return r;
    r.x = v[at];
    r.y = v[at + 1];
    r.z = v[at + 2];
    return r;
}

_ccQuad3 quadAt(const std::vector<GLfloat>& v, long at) {
    _ccQuad3 q;
    if (at < 0) return q;
    // The corner order bl, br, tl, tr matches how the tiled mesh lays out each tile.
    q.bl = vertexAt(v, at);
    q.br = vertexAt(v, at + 3);
    q.tl = vertexAt(v, at + 6);
    q.tr = vertexAt(v, at + 9);
    return q;
}

void putVertex(std::vector<GLfloat>& v, long at, const ccVertex3F& p) {
    v[at] = p.x;
    v[at + 1] = p.y;
    v[at + 2] = p.z;
}

}  // namespace

ccVertex3F CCGrid3D::vertex(ccGridSize pos) const { return vertexAt(vertices_, sheetOffset(gridSize_, pos)); }

ccVertex3F CCGrid3D::originalVertex(ccGridSize pos) const {
    return vertexAt(originalVertices_, sheetOffset(gridSize_, pos));
}

void CCGrid3D::setVertex(ccGridSize pos, const ccVertex3F& vertex) {
    long at = sheetOffset(gridSize_, pos);
    // Positions outside the sheet are ignored.
    if (at >= 0) putVertex(vertices_, at, vertex);
}

// ---------------------------------------------------------------------------
// CCTiledGrid3D

bool CCTiledGrid3D::initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
    if (gridSize.x < 1 || gridSize.y < 1) return false;
    // 128x128 tiles need exactly 65536 vertices, the most accepted.
    if (static_cast<int64_t>(gridSize.x) * gridSize.y * 4 > kMaxIndexedVertices) return false;
    return CCGridBase::initWithSize(gridSize, texture, flipped);
}

void CCTiledGrid3D::calculateVertexPoints() {
    const int gx = gridSize_.x, gy = gridSize_.y;
    const size_t tiles = static_cast<size_t>(gx) * static_cast<size_t>(gy);
    vertices_.assign(tiles * 12, 0);
    texCoordinates_.assign(tiles * 8, 0);
    indices_.assign(tiles * 6, 0);

    for (int i = 0; i < gx; ++i) {
        for (int j = 0; j < gy; ++j) {
            size_t n = static_cast<size_t>(i) * gy + j;
            float x1 = static_cast<float>(i) * step_.x;
            float x2 = x1 + step_.x;
            float y1 = static_cast<float>(j) * step_.y;
            float y2 = y1 + step_.y;
            const float corners[4][2] = {{x1, y1}, {x2, y1}, {x1, y2}, {x2, y2}};  // bl, br, tl, tr
            for (int k = 0; k < 4; ++k) {
                size_t v = n * 4 + k;
                vertices_[v * 3] = corners[k][0];
                vertices_[v * 3 + 1] = corners[k][1];
                vertices_[v * 3 + 2] = 0;
                texCoordFor(corners[k][0], corners[k][1], &texCoordinates_[v * 2]);
            }
            // At most 16384 tiles, so the last index, 65532 + 3 = 65535, still fits a GLushort.
            auto first = static_cast<GLushort>(n * 4);
            GLushort* e = &indices_[n * 6];
            // Triangles bl-br-tl and br-tl-tr; tiles share no vertices, so each can move on its
            // own.
            e[0] = first;
            e[1] = static_cast<GLushort>(first + 1);
            e[2] = static_cast<GLushort>(first + 2);
            e[3] = static_cast<GLushort>(first + 1);
            e[4] = static_cast<GLushort>(first + 2);
            e[5] = static_cast<GLushort>(first + 3);
        }
    }
    originalVertices_ = vertices_;
}

void CCTiledGrid3D::blit() {
    glDisableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, vertices_.data());
    glTexCoordPointer(2, GL_FLOAT, 0, texCoordinates_.data());
    glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(indices_.size()), GL_UNSIGNED_SHORT, indices_.data());
    glEnableClientState(GL_COLOR_ARRAY);
}

void CCTiledGrid3D::reuse() {
    if (reuseGrid_ > 0) {
        originalVertices_ = vertices_;
        --reuseGrid_;
    }
}

void CCTiledGrid3D::setTile(ccGridSize pos, const _ccQuad3& coords) {
    long at = tileOffset(gridSize_, pos);
    // Tiles outside the grid are ignored.
    if (at < 0) return;
    putVertex(vertices_, at, coords.bl);
    putVertex(vertices_, at + 3, coords.br);
    putVertex(vertices_, at + 6, coords.tl);
    putVertex(vertices_, at + 9, coords.tr);
}

_ccQuad3 CCTiledGrid3D::originalTile(ccGridSize pos) const {
    // Outside the grid the quad is returned as quadAt built it, with nothing read from the array.
    return quadAt(originalVertices_, tileOffset(gridSize_, pos));
}

_ccQuad3 CCTiledGrid3D::tile(ccGridSize pos) const { return quadAt(vertices_, tileOffset(gridSize_, pos)); }
