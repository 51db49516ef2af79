#include "sound/CDSystemLock.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

std::recursive_mutex gLock;
thread_local int tDepth = 0;
thread_local std::vector<std::function<void()>> tPutOff;

}  // namespace

CDSystemLock::CDSystemLock() {
    gLock.lock();
    ++tDepth;
}

CDSystemLock::~CDSystemLock() {
    if (--tDepth > 0 || tPutOff.empty()) {
        gLock.unlock();
        return;
    }
    std::vector<std::function<void()>> calls;
    calls.swap(tPutOff);
    gLock.unlock();
    // Each may enter the system again; what it puts off runs at its own end.
    for (auto& call : calls) call();
}

void CDSystemLock::afterward(std::function<void()> call) {
    if (tDepth == 0) call();
    else tPutOff.push_back(std::move(call));
}
