// Pieces shared by the collection classes.
#pragma once

#include <string>

#include "host/foundation/NSFoundationTypes.h"

class NSObject;

// Walks a collection by index and re-reads its count at every step: a callback
// that removes elements ends the walk early instead of reading freed storage.
struct LQIndexEnd {};
template <class C, class V>
class LQIndexIterator {
public:
    LQIndexIterator(const C* c, NSUInteger i) : c_(c), i_(i) {}
    V operator*() const { return c_->elementAt(i_); }
    LQIndexIterator& operator++() {
        ++i_;
        return *this;
    }
    bool operator!=(LQIndexEnd) const { return i_ < c_->count(); }
    bool operator==(LQIndexEnd e) const { return !(*this != e); }

private:
    const C* c_;
    NSUInteger i_;
};

// Out of line so the templates stay small.
[[noreturn]] void lqRaiseIndexOutOfRange(const char* method, NSUInteger index, NSUInteger count);
[[noreturn]] void lqRaiseNilArgument(const char* method);
// "(\n    a,\n    b\n)" from the elements' descriptions, as the platform prints collections.
std::string lqDescribeList(const NSObject* const* items, NSUInteger n);
