/*
 * Builds exception messages and list descriptions for the collection templates. The raise helpers
 * throw through NSException::raise and never return.
 */
#include "host/foundation/NSCollectionSupport.h"

#include "host/foundation/NSException.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSObject.h"

void lqRaiseIndexOutOfRange(const char* method, NSUInteger index, NSUInteger count) {
    // count - 1 is formatted as a signed value, so an empty collection shows bounds [0 .. -1].
    NSException::raise(NSRangeException,
                       lqFormat("%s: index %u beyond bounds [0 .. %d]", method, index, static_cast<int>(count) - 1));
}

void lqRaiseNilArgument(const char* method) {
    NSException::raise(NSInvalidArgumentException, lqFormat("%s: attempt to insert nil", method));
}

std::string lqDescribeList(const NSObject* const* items, NSUInteger n) {
    std::string s = "(";
    // Each element goes on its own indented line, and an empty list prints as ().
    for (NSUInteger i = 0; i < n; ++i) s += (i ? ",\n    " : "\n    ") + items[i]->description();
    return s + (n ? "\n)" : ")");
}
