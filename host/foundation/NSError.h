// An error report: a domain, a code and a readable description. Platform
// services hand these to completion handlers (null means success).
#pragma once

#include <string>

#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSDictionary;

// The user-info key of the readable description.
inline const char* const NSLocalizedDescriptionKey = "NSLocalizedDescription";

class NSError : public NSObject {
public:
    // Autoreleased; userInfo is retained.
    static NSError* errorWithDomain(const std::string& domain, NSInteger code, NSDictionary* userInfo = nullptr);
    // Shorthand with only a description in the user info.
    static NSError* errorWithDomain(const std::string& domain, NSInteger code, const std::string& localizedDescription);

    const std::string& domain() const { return domain_; }
    NSInteger code() const { return code_; }
    NSDictionary* userInfo() const { return userInfo_.get(); }
    // The user info's description when it has one, else "The operation couldn't
    // be completed. (<domain> error <code>.)".
    std::string localizedDescription() const;

    std::string description() const override;

protected:
    ~NSError() override;

private:
    std::string domain_;
    NSInteger code_ = 0;
    Ref<NSDictionary> userInfo_;
};
