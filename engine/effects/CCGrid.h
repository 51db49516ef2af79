// Grids: a node with an active grid is drawn into an offscreen texture, which
// is then drawn as a mesh that grid effects bend (a sheet of shared vertices)
// or break up (separate tiles). The node only needs to know whether the grid
// is active and to bracket its drawing with beforeDraw / afterDraw.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/ccTypes.h"
#include "engine/textures/CCTexture2D.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

class CCNode;

// The framebuffer object that redirects drawing into a texture.
class CCGrabber : public NSObject {
public:
    // Generates the framebuffer object.
    virtual bool init();
    // Attaches the texture; raises "Frame Grabber" when the framebuffer is incomplete.
    void grab(CCTexture2D* texture);
    // Binds the framebuffer and clears it to transparent black (colour and depth).
    void beforeRender(CCTexture2D* texture);
    // Binds the framebuffer that was in force before.
    void afterRender(CCTexture2D* texture);

    GLuint fbo() const { return fbo_; }

protected:
    ~CCGrabber() override;

private:
    GLuint fbo_ = 0;
    GLint oldFBO_ = 0;
};

// The grid: its capture texture, tile size and the projection changes around
// the capture. The mesh itself belongs to the subclasses.
class CCGridBase : public NSObject {
public:
    template <class T>
    static T* gridWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
        return lqCreate<T>([&](T* g) { return g->initWithSize(gridSize, texture, flipped); });
    }
    template <class T>
    static T* gridWithSize(ccGridSize gridSize) {
        return lqCreate<T>([&](T* g) { return g->initWithSize(gridSize); });
    }

    // Designated. Refuses a size with no tiles or more than the 16-bit
    // indices can reach.
    virtual bool initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped);
    // With a new transparent texture the size of the window in pixels, rounded
    // up to powers of two.
    virtual bool initWithSize(ccGridSize gridSize);

    std::string description() const override;

    virtual bool active() const { return active_; }
    // Switching off puts the director's projection back.
    virtual void setActive(bool active);
    bool isTextureFlipped() const { return isTextureFlipped_; }
    // A change rebuilds the mesh.
    void setIsTextureFlipped(bool flipped);

    // The capture.
    void applyLandscape();
    void set2DProjection();
    void set3DProjection();
    virtual void beforeDraw();
    virtual void afterDraw(CCNode* target);

    // The mesh; the base has none and raises "GridBase".
    virtual void blit();
    virtual void reuse();
    virtual void calculateVertexPoints();

    int32_t reuseGrid() const { return reuseGrid_; }
    void setReuseGrid(int32_t n) { reuseGrid_ = n; }
    CCTexture2D* texture() const { return texture_; }
    void setTexture(CCTexture2D* texture);
    CCGrabber* grabber() const { return grabber_; }
    void setGrabber(CCGrabber* grabber);
    ccGridSize gridSize() const { return gridSize_; }
    CGPoint step() const { return step_; }
    void setStep(CGPoint step) { step_ = step; }

protected:
    ~CCGridBase() override;
    // The texture coordinate of a mesh point at pixel position (x, y).
    void texCoordFor(float x, float y, GLfloat* uv) const;

    bool active_ = false;
    int32_t reuseGrid_ = 0;
    ccGridSize gridSize_;
    Ref<CCTexture2D> texture_;
    CGPoint step_;
    Ref<CCGrabber> grabber_;
    bool isTextureFlipped_ = false;

private:
    // Between beforeDraw and afterDraw: the projection was pushed and the
    // viewport saved.
    bool capturing_ = false;
    GLint savedViewport_[4] = {0, 0, 0, 0};
};

// A sheet of (gx + 1) x (gy + 1) shared vertices.
class CCGrid3D : public CCGridBase {
public:
    template <class T = CCGrid3D>
    static T* gridWithSize(ccGridSize gridSize) {
        return CCGridBase::gridWithSize<T>(gridSize);
    }
    template <class T = CCGrid3D>
    static T* gridWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
        return CCGridBase::gridWithSize<T>(gridSize, texture, flipped);
    }

    using CCGridBase::initWithSize;
    bool initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) override;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    ccVertex3F vertex(ccGridSize pos) const;
    ccVertex3F originalVertex(ccGridSize pos) const;
    void setVertex(ccGridSize pos, const ccVertex3F& vertex);

    // The arrays as GL draws them.
    const GLfloat* vertices() const { return vertices_.data(); }
    const GLfloat* originalVertices() const { return originalVertices_.data(); }
    const GLfloat* texCoordinates() const { return texCoordinates_.data(); }
    const GLushort* indices() const { return indices_.data(); }
    size_t vertexCount() const { return vertices_.size() / 3; }
    size_t indexCount() const { return indices_.size(); }

protected:
    ~CCGrid3D() override = default;

private:
    std::vector<GLfloat> texCoordinates_;
    std::vector<GLfloat> vertices_;
    std::vector<GLfloat> originalVertices_;
    std::vector<GLushort> indices_;
};

// gx x gy separate tiles of four corners each (bl, br, tl, tr).
class CCTiledGrid3D : public CCGridBase {
public:
    template <class T = CCTiledGrid3D>
    static T* gridWithSize(ccGridSize gridSize) {
        return CCGridBase::gridWithSize<T>(gridSize);
    }
    template <class T = CCTiledGrid3D>
    static T* gridWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) {
        return CCGridBase::gridWithSize<T>(gridSize, texture, flipped);
    }

    using CCGridBase::initWithSize;
    bool initWithSize(ccGridSize gridSize, CCTexture2D* texture, bool flipped) override;

    void blit() override;
    void reuse() override;
    void calculateVertexPoints() override;

    void setTile(ccGridSize pos, const _ccQuad3& coords);
    _ccQuad3 originalTile(ccGridSize pos) const;
    _ccQuad3 tile(ccGridSize pos) const;

    const GLfloat* vertices() const { return vertices_.data(); }
    const GLfloat* originalVertices() const { return originalVertices_.data(); }
    const GLfloat* texCoordinates() const { return texCoordinates_.data(); }
    const GLushort* indices() const { return indices_.data(); }
    size_t vertexCount() const { return vertices_.size() / 3; }
    size_t indexCount() const { return indices_.size(); }

protected:
    ~CCTiledGrid3D() override = default;

private:
    std::vector<GLfloat> texCoordinates_;
    std::vector<GLfloat> vertices_;
    std::vector<GLfloat> originalVertices_;
    std::vector<GLushort> indices_;
};
