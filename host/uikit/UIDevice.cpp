/*
 * Holds the table of device profiles, the selected one and an optional system version override
 * that UIDevice reads. The profile pointer is atomic and only ever points into the constant table,
 * while the version string is replaced in place under a mutex. lqCompareVersions orders version
 * strings, comparing digit runs by numeric value.
 */
#include "host/uikit/UIDevice.h"

#include <atomic>
#include <cctype>
#include <mutex>

namespace {

const LQDeviceProfile kProfiles[] = {
    {"phone", {320, 480}, 1, UIUserInterfaceIdiomPhone, "Phone"},
    {"phone-retina", {320, 480}, 2, UIUserInterfaceIdiomPhone, "Phone"},
    {"phone-wide", {320, 568}, 2, UIUserInterfaceIdiomPhone, "Phone"},
    {"tablet", {768, 1024}, 1, UIUserInterfaceIdiomPad, "Tablet"},
};

// Starts at "phone", the first entry; every store points into kProfiles, which lives for the
// program.
std::atomic<const LQDeviceProfile*> gProfile{&kProfiles[0]};

std::mutex gVersionMutex;
std::string* gSystemVersion = nullptr;  // null: the default

// The cast keeps std::isdigit defined for negative char values.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::vector<std::string> lqDeviceProfileNames() {
    std::vector<std::string> names;
    for (const LQDeviceProfile& p : kProfiles) names.emplace_back(p.name);
    return names;
}

bool lqSelectDeviceProfile(const std::string& name, std::string* error) {
    for (const LQDeviceProfile& p : kProfiles) {
        if (name == p.name) {
            // First match wins.
            gProfile.store(&p);
            return true;
        }
    }
    if (error) {
        *error = "unknown device profile \"" + name + "\" (known:";
        for (const LQDeviceProfile& p : kProfiles) *error += std::string(" ") + p.name;
        *error += ")";
    }
    return false;
}

const LQDeviceProfile& lqCurrentDeviceProfile() { return *gProfile.load(); }

void lqSetSystemVersion(const std::string& version) {
    std::lock_guard<std::mutex> lock(gVersionMutex);
    if (!gSystemVersion) gSystemVersion = new std::string();  // lives for the process
    *gSystemVersion = version;
}

NSComparisonResult lqCompareVersions(const std::string& a, const std::string& b) {
    size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare digit runs by value without converting (no overflow): past
            // leading zeros the longer run is larger, else the first differing digit decides.
            while (i < a.size() && a[i] == '0') ++i;
            while (j < b.size() && b[j] == '0') ++j;
            // Example "3.10" against "3.9": runs "3" and "3" match, the dots match, then runs of
            // lengths 2 and 1 give descending. "007" against "7" compare equal once the zeros are
            // skipped.
            size_t ie = i, je = j;
            while (ie < a.size() && isDigit(a[ie])) ++ie;
            while (je < b.size() && isDigit(b[je])) ++je;
            if (ie - i != je - j) return ie - i < je - j ? NSOrderedAscending : NSOrderedDescending;
            for (; i < ie; ++i, ++j)
                if (a[i] != b[j]) return a[i] < b[j] ? NSOrderedAscending : NSOrderedDescending;
            continue;
        }
        // Non-digits, or a digit against a non-digit, compare as unsigned byte values.
        if (a[i] != b[j])
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? NSOrderedAscending
                                                                                       : NSOrderedDescending;
        ++i;
        ++j;
    }
    // When one text runs out first the longer comes after: "1.2" precedes "1.2.1".
    if (i < a.size()) return NSOrderedDescending;
    if (j < b.size()) return NSOrderedAscending;
    return NSOrderedSame;
}

UIDevice::~UIDevice() = default;

UIDevice* UIDevice::currentDevice() {
    static UIDevice* device = new UIDevice();  // lives for the process
    return device;
}

std::string UIDevice::systemVersion() const {
    std::lock_guard<std::mutex> lock(gVersionMutex);
    // The default answers until lqSetSystemVersion is first called.
    return gSystemVersion ? *gSystemVersion : "4.3";
}
