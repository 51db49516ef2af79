// Protocols shared by node types. Actions and menus reach a node's colour,
// opacity and blend function through these (a dynamic_cast stands for asking
// whether the node conforms).
#pragma once

#include <GLES/gl.h>

#include <string>

#include "engine/core/ccTypes.h"

class CCRGBAProtocol {
public:
    virtual ~CCRGBAProtocol() = default;
    virtual void setColor(_ccColor3B color) = 0;
    virtual _ccColor3B color() const = 0;
    virtual GLubyte opacity() const = 0;
    virtual void setOpacity(GLubyte opacity) = 0;
    // Optional: whether opacity is multiplied into the colour (premultiplied alpha).
    virtual void setOpacityModifyRGB(bool modify) { (void)modify; }
    virtual bool doesOpacityModifyRGB() const { return false; }
};

class CCBlendProtocol {
public:
    virtual ~CCBlendProtocol() = default;
    virtual void setBlendFunc(_ccBlendFunc blendFunc) = 0;
    virtual _ccBlendFunc blendFunc() const = 0;
};

class CCTexture2D;

// Nodes drawn with one texture: their texture and its blend function.
class CCTextureProtocol : public CCBlendProtocol {
public:
    virtual CCTexture2D* texture() const = 0;
    virtual void setTexture(CCTexture2D* texture) = 0;
};

// Nodes that show a text (labels, and what text menu items hold).
class CCLabelProtocol {
public:
    virtual ~CCLabelProtocol() = default;
    virtual void setString(const std::string& label) = 0;
    virtual const std::string& string() const = 0;
};
