/*
 * Builds autoreleased errors and derives their text from the user info. When the user info has no
 * description string, the text falls back to a generic message built from the domain and code.
 */
#include "host/foundation/NSError.h"

#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSString.h"

NSError::~NSError() = default;

NSError* NSError::errorWithDomain(const std::string& domain, NSInteger code, NSDictionary* userInfo) {
    auto* e = new NSError();
    e->domain_ = domain;
    e->code_ = code;
    // Held in a Ref. Null is allowed and leads to the generic description.
    e->userInfo_ = userInfo;
    return lqAutorelease(e);
}

NSError* NSError::errorWithDomain(const std::string& domain, NSInteger code, const std::string& localizedDescription) {
    NSMutableDictionary* info = NSMutableDictionary::dictionary();
    // Stored as an NSString, the only class localizedDescription reads back.
    info->setObject(NSString::stringWithString(localizedDescription), NSLocalizedDescriptionKey);
    return errorWithDomain(domain, code, info);
}

std::string NSError::localizedDescription() const {
    if (userInfo_) {
        // A value under the key that is not an NSString is ignored, which gives the generic
        // message.
        if (auto* s = userInfo_->objectForKeyOfClass<NSString>(NSLocalizedDescriptionKey)) return s->str();
    }
    // The code is narrowed to int for %d.
    return lqFormat("The operation couldn't be completed. (%s error %d.)", domain_.c_str(), static_cast<int>(code_));
}

std::string NSError::description() const {
    return lqFormat("Error Domain=%s Code=%d \"%s\"", domain_.c_str(), static_cast<int>(code_),
                    localizedDescription().c_str());
}
