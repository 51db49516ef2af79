// A node owning an offscreen framebuffer whose colour attachment is a
// texture: between begin and end everything drawn lands in the texture, and a
// child sprite shows the texture in the scene. The texture can be cleared,
// read back as an image, as encoded data or as raw pixels, and saved.
#pragma once

#include <GLES/gl.h>

#include <cstdint>
#include <string>

#include "engine/core/CCNode.h"
#include "engine/textures/CCTexture2D.h"

class CCSprite;
class NSData;
class UIImage;
struct lqImageBuffer;

using CCSaveFormat = int32_t;
inline constexpr CCSaveFormat kCCSaveFormatJPEG = 0;
inline constexpr CCSaveFormat kCCSaveFormatPNG = 1;
// Read-back only: w x h pixels of r, g, b, a, top row first.
inline constexpr CCSaveFormat kCCSaveFormatRaw = 2;

class CCRenderTexture : public CCNode {
public:
    // Sizes in points.
    template <class T = CCRenderTexture>
    static T* renderTextureWithWidth(int w, int h, CCPixelFormatCode format) {
        return lqCreate<T>([&](T* r) { return r->initWithWidth(w, h, format); });
    }
    template <class T = CCRenderTexture>
    static T* renderTextureWithWidth(int w, int h) {
        return renderTextureWithWidth<T>(w, h, kCCPixelFormatRGBA8888);
    }

    virtual bool initWithWidth(int w, int h);
    // Raises "Render Texture" / "Could not attach texture to framebuffer"
    // when no complete framebuffer can be made of that size and format.
    virtual bool initWithWidth(int w, int h, CCPixelFormatCode format);

    // Drawing goes to the texture until end; the two must be paired and do not nest.
    void begin();
    // begin, then colour and depth cleared (components 0..1); the GL clear
    // colour is put back.
    void beginWithClear(float r, float g, float b, float a);
    void end();
    void clear(float r, float g, float b, float a);

    // Writes the picture, encoded, atomically to the path savePathForName
    // gives. An empty name is refused (logged, NO); NO also when nothing
    // could be encoded or written (a missing directory is not made).
    bool saveBuffer(const std::string& name);
    bool saveBuffer(const std::string& name, CCSaveFormat format);
    // Where saveBuffer writes a name: an absolute path as it is; a relative
    // one resolved by CCFileUtils::fullPathFromRelativePath (an existing
    // resource of that name, else the name itself). Empty when refused.
    static std::string savePathForName(const std::string& name);

    // Upright image of the texture's content (autoreleased), or null.
    UIImage* getUIImageFromBuffer();
    // Encoded image (PNG for 1, raw pixels for 2, JPEG at quality 1 for any
    // other value), autoreleased, or null.
    NSData* getUIImageAsDataFromBuffer(CCSaveFormat format);

    // Assigned, not retained: the node's children hold it.
    CCSprite* sprite() const { return sprite_; }
    void setSprite(CCSprite* sprite) { sprite_ = sprite; }

    GLuint fbo() const { return fbo_; }
    CCPixelFormatCode pixelFormat() const { return pixelFormat_; }

protected:
    ~CCRenderTexture() override;

    GLuint fbo_ = 0;
    GLint oldFBO_ = 0;
    CCTexture2D* texture_ = nullptr;  // not owned: the sprite holds it
    CCSprite* sprite_ = nullptr;      // not retained: a child
    CCPixelFormatCode pixelFormat_ = 0;

private:
    // The texture's content read back, rows top first, as GL holds it
    // (premultiplied); false when no buffer could be had.
    bool readPixels(lqImageBuffer& out);
};
