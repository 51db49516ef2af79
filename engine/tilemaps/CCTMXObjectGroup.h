// A named group of objects from a TMX map: rectangles (with a name, a type
// and their own properties) that the map carries for the game to read, plus
// the group's properties. Nothing here is drawn.
#pragma once

#include <string>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSObject.h"
#include "host/quartz/CGGeometry.h"

// Each object is a dictionary: "name" and "type" (strings, when the file gives
// them), "x" and "y" (integer numbers in pixels, y measured up from the bottom
// of the map to the object's bottom edge), "width" and "height" (the strings
// as read) and the object's properties under their names.
class CCTMXObjectGroup : public NSObject {
public:
    static CCTMXObjectGroup* alloc_init();
    virtual bool init();

    // The first object, in file order, whose "name" is the given one; null when none.
    NSMutableDictionary* objectNamed(const std::string& name) const;
    // The group's property value, or null.
    NSObject* propertyNamed(const std::string& name) const;

    const std::string& groupName() const { return groupName_; }
    void setGroupName(const std::string& name) { groupName_ = name; }
    // Pixels.
    CGPoint positionOffset() const { return positionOffset_; }
    void setPositionOffset(CGPoint offset) { positionOffset_ = offset; }
    NSMutableArrayOf<NSMutableDictionary>* objects() const { return objects_; }
    void setObjects(NSMutableArrayOf<NSMutableDictionary>* objects) { objects_ = objects; }
    NSMutableDictionary* properties() const { return properties_; }
    void setProperties(NSMutableDictionary* properties) { properties_ = properties; }

    std::string description() const override;

protected:
    ~CCTMXObjectGroup() override;

    std::string groupName_;
    CGPoint positionOffset_;
    Ref<NSMutableArrayOf<NSMutableDictionary>> objects_;
    Ref<NSMutableDictionary> properties_;
};
