// Programming errors that the engine documents as raising a named exception.
#pragma once

#include <stdexcept>
#include <string>

#include "host/foundation/NSLog.h"

// Derives from std::runtime_error, so a catch of std::exception also sees it, with what() reading
// "name: reason".
class NSException : public std::runtime_error {
public:
    // The base is built from the concatenation before name and reason are moved into the members,
    // because base classes are initialized first.
    NSException(std::string name, std::string reason)
        : std::runtime_error(name + ": " + reason), name_(std::move(name)), reason_(std::move(reason)) {}
    const std::string& name() const { return name_; }
    const std::string& reason() const { return reason_; }

    // Throws by value, so callers catch NSException or std::exception.
    [[noreturn]] static void raise(const std::string& name, const std::string& reason) {
        throw NSException(name, reason);
    }

private:
    std::string name_;
    std::string reason_;
};

inline const char* const NSInternalInconsistencyException = "NSInternalInconsistencyException";
inline const char* const NSInvalidArgumentException = "NSInvalidArgumentException";
inline const char* const NSRangeException = "NSRangeException";

// Assertions are compiled out of release builds, as in the shipped build.
#ifdef NDEBUG
#define NSAssert(cond, ...) ((void)0)
#else
// The do/while(0) makes the macro one statement, so it fits an unbraced if/else. The message is
// formatted only when cond fails. In release builds neither cond nor the message is evaluated, so
// any side effect in them is lost.
#define NSAssert(cond, ...)                                                                       \
    do {                                                                                          \
        if (!(cond)) NSException::raise(NSInternalInconsistencyException, lqFormat(__VA_ARGS__)); \
    } while (0)
#endif
