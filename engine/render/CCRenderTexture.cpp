/*
 * Creates an offscreen framebuffer whose colour attachment is a power-of-two texture, and shows
 * that texture in the scene through a child sprite that is flipped vertically. begin binds that
 * framebuffer and fits a matrix and viewport to the texture. It saves the framebuffer that was
 * bound before in oldFBO_, which end binds again before resetting the viewport to the display
 * size. readPixels reads the texture's content between a begin and end pair and turns the rows
 * upright. The image and data getters build on readPixels, and saveBuffer resolves a path, encodes
 * the pixels and writes them.
 */
#include "engine/render/CCRenderTexture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "engine/core/CCDirector.h"
#include "engine/core/ccMacros.h"
#include "engine/sprites/CCSprite.h"
#include "engine/support/CCFileUtils.h"
#include "engine/support/CGPointExtension.h"
#include "host/eagl/glext.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/uikit/UIImage.h"
#include "host/uikit/lqImageBuffer.h"

namespace {

// Each raise in initWithWidth goes through here, so every failed setup reports the same exception
// name and message.
[[noreturn]] void raiseCannotAttach() {
    NSException::raise("Render Texture", "Could not attach texture to framebuffer");
}

GLint currentFramebuffer() {
    GLint fbo = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &fbo);
    return fbo;
}

// GL holds premultiplied colours; image files want them straight.
void unpremultiply(lqImageBuffer& image) {
    // Pixels are four bytes with alpha last; the i + 3 bound skips any trailing partial pixel.
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        uint8_t* p = &image.pixels[i];
        unsigned a = p[3];
        if (a == 255) continue;
        // Divides by alpha, rounding and clamping: a = 128, p = 64 gives (16320 + 64) / 128 = 128.
        // Zero alpha gives black.
        for (int c = 0; c < 3; ++c) p[c] = a ? static_cast<uint8_t>(std::min(255u, (p[c] * 255u + a / 2) / a)) : 0;
    }
}

}  // namespace

bool CCRenderTexture::initWithWidth(int w, int h) { return initWithWidth(w, h, kCCPixelFormatRGBA8888); }

bool CCRenderTexture::initWithWidth(int w, int h, CCPixelFormatCode format) {
    if (!CCNode::init()) return false;
    // A driver without framebuffer objects has nothing to draw into.
    if (!lqGLHasFramebufferObjects()) raiseCannotAttach();
    // Saved before the new framebuffer is bound, so both the failure path and the end of init can
    // bind it again.
    oldFBO_ = currentFramebuffer();

    float s = CC_CONTENT_SCALE_FACTOR();
    // Pixels are points times the content scale, truncated: 100 points at scale 2 give 200.
    int pw = static_cast<int>(static_cast<float>(w) * s);
    int ph = static_cast<int>(static_cast<float>(h) * s);
    // No framebuffer can be made of these: refused before anything is
    // allocated (a negative size would otherwise ask for gigabytes).
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    // A maxSize of 0 means the query gave no limit, so only the lower bound is checked.
    if (pw <= 0 || ph <= 0 || (maxSize > 0 && (pw > maxSize || ph > maxSize))) raiseCannotAttach();
    // Rounded up to a power of two, so 200 becomes 256. The texture stores 256 pixels while its
    // content size stays 200.
    uint32_t powW = ccNextPOT(static_cast<uint32_t>(pw));
    uint32_t powH = ccNextPOT(static_cast<uint32_t>(ph));

    // Four bytes a pixel, whatever the format.
    std::vector<uint8_t> zeros(static_cast<size_t>(powW) * powH * 4);
    // Built from the zeroed buffer, so the texture starts as transparent black. adopt takes over
    // the reference that allocInit returns.
    Ref<CCTexture2D> texture = Ref<CCTexture2D>::adopt(lqAllocInit<CCTexture2D>([&](CCTexture2D* t) {
        CGSize content = CGSizeMake(static_cast<float>(pw), static_cast<float>(ph));
        return t->initWithData(zeros.data(), format, powW, powH, content);
    }));
    // Frees the buffer before the framebuffer is made.
    zeros = {};
    if (!texture) raiseCannotAttach();
    pixelFormat_ = format;

    glGenFramebuffersOES(1, &fbo_);
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo_);
    glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, texture->name(), 0);
    if (glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES) {
        // Drawing goes back to where it went; the framebuffer is deleted with the node.
        glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(oldFBO_));
        raiseCannotAttach();
    }
    texture->setAliasTexParameters();

    texture_ = texture;
    sprite_ = CCSprite::spriteWithTexture(texture_);
    texture = nullptr;  // the sprite holds the only reference now
    // Framebuffer rows run bottom up.
    sprite_->setScaleY(-1);
    addChild(sprite_);
    // ONE as the source factor because the texture holds premultiplied colours.
    sprite_->setBlendFunc({GL_ONE, GL_ONE_MINUS_SRC_ALPHA});

    // Init leaves the drawing target as it found it.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(oldFBO_));
    return true;
}

CCRenderTexture::~CCRenderTexture() {
    // fbo_ stays 0 when init failed before a framebuffer was generated.
    if (fbo_) glDeleteFramebuffersOES(1, &fbo_);
}

void CCRenderTexture::begin() {
    glPushMatrix();
    CGSize tex = texture_->contentSizeInPixels();
    CGSize display = CCDirector::sharedDirector()->displaySizeInPixels();
    // With a 480x320 display and 240x160 content, both ratios are 2. The ortho then spans ±0.5,
    // which doubles the scale of the current matrix.
    float widthRatio = display.width / tex.width;
    float heightRatio = display.height / tex.height;
    // Scales the director's projection of the window to the texture's size.
    glOrthof(-1.0f / widthRatio, 1.0f / widthRatio, -1.0f / heightRatio, 1.0f / heightRatio, -1, 1);
    // The viewport covers the content only, not the power-of-two padding.
    glViewport(0, 0, static_cast<GLsizei>(tex.width), static_cast<GLsizei>(tex.height));

    // Taken at each begin, not at init. A nested begin would overwrite it, so end could no longer
    // restore the outer target.
    oldFBO_ = currentFramebuffer();
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, fbo_);

    // These client states and texturing stay enabled after end.
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glEnable(GL_TEXTURE_2D);
}

void CCRenderTexture::beginWithClear(float r, float g, float b, float a) {
    begin();
    GLfloat saved[4] = {};
    // Saved here so the caller's clear colour comes back after this clear.
    glGetFloatv(GL_COLOR_CLEAR_VALUE, saved);
    glClearColor(r, g, b, a);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glClearColor(saved[0], saved[1], saved[2], saved[3]);
}

void CCRenderTexture::end() {
    // The pop matches the push in begin, so end must follow exactly one begin.
    glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(oldFBO_));
    glPopMatrix();
    CGSize size = CCDirector::sharedDirector()->displaySizeInPixels();
    // Resets to the full display, not to whatever viewport was set before begin.
    glViewport(0, 0, static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height));
}

void CCRenderTexture::clear(float r, float g, float b, float a) {
    beginWithClear(r, g, b, a);
    end();
}

bool CCRenderTexture::readPixels(lqImageBuffer& out) {
    CGSize size = texture_->contentSizeInPixels();
    int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
    std::vector<uint8_t> rows;
    try {
        // Both buffers are allocated before any GL work, so a failed allocation returns false
        // without binding anything.
        rows.resize(static_cast<size_t>(w) * 4 * h);
        out.resize(w, h);
    } catch (const std::bad_alloc&) {
        return false;
    }
    begin();
    // Reads only the content area from the origin; the padding is skipped.
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    end();
    // GL's rows run bottom up.
    for (int y = 0; y < h; ++y) {
        // GL row y goes to row h - 1 - y: with h = 160, GL row 0 becomes row 159.
        std::memcpy(out.row(h - 1 - y), rows.data() + static_cast<size_t>(y) * w * 4, out.stride());
    }
    return true;
}

NSData* CCRenderTexture::getUIImageAsDataFromBuffer(CCSaveFormat format) {
    lqImageBuffer image;
    if (!readPixels(image)) return nullptr;
    // Raw data keeps the colours premultiplied.
    if (format == kCCSaveFormatRaw) return NSData::dataWithVector(std::move(image.pixels));
    if (format == kCCSaveFormatPNG) {
        // PNG keeps alpha, so the colours are divided back out first.
        unpremultiply(image);
        return UIImagePNGRepresentation(UIImage::imageWithBuffer(std::move(image)));
    }
    // JPEG has no alpha: the premultiplied colours are what shows over black.
    return UIImageJPEGRepresentation(UIImage::imageWithBuffer(std::move(image)), 1.0f);
}

UIImage* CCRenderTexture::getUIImageFromBuffer() {
    lqImageBuffer image;
    if (!readPixels(image)) return nullptr;
    unpremultiply(image);
    return UIImage::imageWithBuffer(std::move(image));
}

std::string CCRenderTexture::savePathForName(const std::string& name) {
    // A name with a NUL would be cut short there and write some other file.
    if (name.empty() || name.find('\0') != std::string::npos) return "";
    return CCFileUtils::fullPathFromRelativePath(name);
}

// JPEG when no format is given.
bool CCRenderTexture::saveBuffer(const std::string& name) { return saveBuffer(name, kCCSaveFormatJPEG); }

bool CCRenderTexture::saveBuffer(const std::string& name, CCSaveFormat format) {
    std::string path = savePathForName(name);
    if (path.empty()) {
        NSLog("CCRenderTexture: refusing to save to \"%s\": no file name", name.c_str());
        return false;
    }
    NSData* data = getUIImageAsDataFromBuffer(format);
    // Null when the pixels could not be read back or encoded.
    if (!data) return false;
    return lqWriteFileBytes(path, data->vector());
}
