// One order for the whole sound system: its managers, effect engines, long
// sounds, held sources, buffer caches and facades.
//
// An end may be asked on another thread (an observer of the asynchronous
// start's notice, say) while the main thread gets the application's notices,
// the session's interruptions or the game's calls. Every entry that reaches
// what an end tears down, the ends themselves and the making of a system
// hold this lock, so the two never overlap: what starts first is done before
// the other begins, and an ended system's entries find it ended.
//
// It is recursive: an end asked from within an entry goes through. It is the
// first sound lock taken (the facade's and the manager's class locks, a
// buffer load's lock and the host's own come after it). And nothing outside
// the system runs under it: a notice or a delegate call asked for while it is
// held is made on the same thread once the outermost holder lets it go, so
// whatever it calls may end the system, here or on a thread it waits for.
#pragma once

#include <functional>

class CDSystemLock {
public:
    CDSystemLock();
    // The outermost holder on this thread makes the calls put off meanwhile.
    ~CDSystemLock();
    CDSystemLock(const CDSystemLock&) = delete;
    CDSystemLock& operator=(const CDSystemLock&) = delete;

    // Runs `call` once this thread holds the lock no more: at once when it
    // holds none. The calls run in the order asked.
    static void afterward(std::function<void()> call);
};
