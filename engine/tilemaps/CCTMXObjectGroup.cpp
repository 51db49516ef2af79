/*
 * Holds a TMX object group: its name, a pixel offset, an array of object dictionaries and a
 * dictionary of properties. Lookups are by name.
 */
#include "engine/tilemaps/CCTMXObjectGroup.h"

#include "host/foundation/NSLog.h"
#include "host/foundation/NSString.h"

CCTMXObjectGroup* CCTMXObjectGroup::alloc_init() {
    return lqAllocInit<CCTMXObjectGroup>([](CCTMXObjectGroup* g) { return g->init(); });
}

// Starts empty: capacities 10 and 5 are only starting sizes.
bool CCTMXObjectGroup::init() {
    groupName_.clear();
    positionOffset_ = CGPointZero;
    objects_ = NSMutableArrayOf<NSMutableDictionary>::arrayWithCapacity(10);
    properties_ = NSMutableDictionary::dictionaryWithCapacity(5);
    return true;
}

CCTMXObjectGroup::~CCTMXObjectGroup() = default;

std::string CCTMXObjectGroup::description() const {
    return lqFormat("<%s = %p | Name = %s | Objects = %u>", className().c_str(), static_cast<const void*>(this),
                    groupName_.c_str(), objects_ ? objects_->count() : 0u);
}

// Linear scan that returns the first object whose "name" is a string equal to the given one.
// Objects without such a string are skipped, and for duplicate names the earliest wins.
NSMutableDictionary* CCTMXObjectGroup::objectNamed(const std::string& name) const {
    if (!objects_) return nullptr;
    for (NSMutableDictionary* object : *objects_) {
        NSString* n = object->objectForKeyOfClass<NSString>("name");
        if (n && n->isEqualToString(name)) return object;
    }
    return nullptr;
}

NSObject* CCTMXObjectGroup::propertyNamed(const std::string& name) const {
    return properties_ ? properties_->objectForKey(name) : nullptr;
}
