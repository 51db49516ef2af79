/*
 * Interns selector names in one process-wide set under a mutex, so equal texts get the same
 * pointer, which stays valid.
 */
#include "host/foundation/SEL.h"

#include <mutex>
#include <unordered_set>

const char* lqInternSelectorName(const std::string& name) {
    static std::mutex m;
    static auto* names = new std::unordered_set<std::string>();  // lives for the process
    std::lock_guard<std::mutex> lock(m);
    return names->insert(name).first->c_str();
}
