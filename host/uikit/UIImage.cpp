/*
 * Builds UIImages from files, encoded bytes or ready buffers, and keeps the cache behind
 * imageNamed. File loads choose between a name and its "@2x" sibling by the main screen's scale,
 * and report files that exist but fail to read or decode. Named images live in a map guarded by
 * gNamedMutex, each stamped from a global tick on every lookup. trimNamedImages evicts the stalest
 * entries that only the cache holds once their count passes the budget.
 */
#include "host/uikit/UIImage.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>

#include "host/foundation/NSData.h"
#include "host/uikit/UIScreen.h"
#include "host/uikit/lqResources.h"

namespace {

bool fileExists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// "dir/name@2x.png" -> true; the marker must end the name before the extension.
bool namedAt2x(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) dot = path.size();
    return dot >= 3 && path.compare(dot - 3, 3, "@2x") == 0;
}

std::string with2xMarker(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return path + "@2x";
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

float screenScale() {
    UIScreen* s = UIScreen::mainScreen();
    return s ? s->scale() : 1.0f;
}

// Named images by file name, each stamped with the tick of its last lookup.
struct NamedEntry {
    Ref<UIImage> image;
    uint64_t lastUse = 0;
};

std::mutex gNamedMutex;
std::map<std::string, NamedEntry>* gNamed = nullptr;
uint64_t gNamedTick = 0;
size_t gNamedBudget = UIImage::kDefaultNamedImageCacheBudget;

// The cache alone holds it: dropping it frees its pixels.
bool unheld(const NamedEntry& e) { return e.image->retainCount() == 1; }

// Drops the least recently used images nobody else holds until no more than
// the budget of them are left. Caller holds the lock.
void trimNamedImages() {
    if (!gNamed) return;
    size_t idle = 0;
    for (const auto& [file, e] : *gNamed) idle += unheld(e) ? 1 : 0;
    // Each pass removes the least recently used unheld entry; with a budget of 2 and 5 unheld
    // images, three passes drop the three oldest.
    for (; idle > gNamedBudget; --idle) {
        auto oldest = gNamed->end();
        for (auto it = gNamed->begin(); it != gNamed->end(); ++it)
            if (unheld(it->second) && (oldest == gNamed->end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == gNamed->end()) return;  // retained meanwhile on another thread
        gNamed->erase(oldest);
    }
}

}  // namespace

UIImage* UIImage::imageWithContentsOfFile(const std::string& path) {
    return lqCreate<UIImage>([&](UIImage* i) { return i->initWithContentsOfFile(path); });
}

UIImage* UIImage::imageWithData(const NSData* data) {
    return lqCreate<UIImage>([&](UIImage* i) { return i->initWithData(data); });
}

UIImage* UIImage::imageWithBuffer(lqImageBuffer buffer, float scale, bool hasAlpha) {
    return lqCreate<UIImage>([&](UIImage* i) { return i->initWithBuffer(std::move(buffer), scale, hasAlpha); });
}

bool UIImage::initWithContentsOfFile(const std::string& path) {
    std::string chosen = path;
    float scale = 1;
    // A file already named "@2x" keeps its path and gets scale 2; otherwise an existing "@2x"
    // sibling is loaded in its place.
    if (screenScale() >= 2) {
        if (namedAt2x(path)) {
            scale = 2;
        } else if (std::string hi = with2xMarker(path); fileExists(hi)) {
            chosen = hi;
            scale = 2;
        }
    }
    std::vector<uint8_t> bytes;
    std::string why;
    if (!lqReadFileBytes(chosen, bytes, &why)) {
        // A missing file is named where it was looked up; one that is there
        // and will not read is named here (the reason without the path again).
        struct stat st;
        // A reason of the form "<chosen>: text" is reported as just the text.
        if (::stat(chosen.c_str(), &st) == 0)
            lqReportDamagedResource(
                chosen, why.compare(0, chosen.size() + 2, chosen + ": ") == 0 ? why.substr(chosen.size() + 2) : why);
        return false;
    }
    lqImageBuffer decoded;
    bool alpha = false;
    if (!lqDecodeImage(bytes.data(), bytes.size(), decoded, &alpha, &why)) {
        lqReportDamagedResource(chosen, why);
        return false;
    }
    return initWithBuffer(std::move(decoded), scale, alpha);
}

bool UIImage::initWithData(const NSData* data) { return data && initWithBytes(data->bytes(), data->length(), 1); }

bool UIImage::initWithBytes(const uint8_t* bytes, size_t length, float scale) {
    lqImageBuffer decoded;
    bool alpha = false;
    if (!lqDecodeImage(bytes, length, decoded, &alpha)) return false;
    return initWithBuffer(std::move(decoded), scale, alpha);
}

bool UIImage::initWithBuffer(lqImageBuffer buffer, float scale, bool hasAlpha) {
    if (buffer.empty() || scale <= 0) return false;
    buffer_ = std::move(buffer);
    scale_ = scale;
    hasAlpha_ = hasAlpha;
    return true;
}

CGSize UIImage::size() const {
    // Pixels over scale: 200x100 pixels at scale 2 are 100x50 points.
    return {static_cast<float>(buffer_.width) / scale_, static_cast<float>(buffer_.height) / scale_};
}

UIImage* UIImage::imageNamed(const std::string& name) {
    if (name.empty()) return nullptr;
    std::string file = name;
    size_t slash = file.find_last_of('/');
    size_t dot = file.find_last_of('.');
    // An extension is only recognised after the last slash, so "ui.v1/btn" is looked up as
    // "ui.v1/btn.png". That spelled-out name is the cache key, shared with a request that already
    // ends in ".png".
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) file += ".png";
    // The whole lookup runs under the lock, including reading and decoding a new file, so
    // concurrent calls wait for one another.
    std::lock_guard<std::mutex> lock(gNamedMutex);
    if (!gNamed) gNamed = new std::map<std::string, NamedEntry>();
    auto it = gNamed->find(file);
    if (it != gNamed->end()) {
        it->second.lastUse = ++gNamedTick;
        // A hit adds a reference and hands it to the autorelease pool, so every lookup of the name
        // returns the same object.
        return lqAutorelease(lqRetain(it->second.image.get()));
    }
    std::string path = lqResourcePath(file);
    // On a high-resolution screen an "@2x" file alone is enough.
    if (path.empty() && screenScale() >= 2 && !namedAt2x(file)) {
        std::string hi = lqResourcePath(with2xMarker(file));
        if (!hi.empty()) path = hi;
    }
    if (path.empty()) {
        lqReportMissingResource(file);
        return nullptr;
    }
    UIImage* img = imageWithContentsOfFile(path);
    // A file that exists but will not decode has already been reported and is not cached, so the
    // next call tries it again.
    if (!img) return nullptr;
    (*gNamed)[file] = NamedEntry{img, ++gNamedTick};
    // The new image is held by the autorelease pool, so it is never the one dropped.
    trimNamedImages();
    return img;
}

void UIImage::purgeNamedImageCache() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    if (!gNamed) return;
    for (auto it = gNamed->begin(); it != gNamed->end();) {
        // Unlike trimming, this ignores the budget and drops every unheld entry.
        if (unheld(it->second)) it = gNamed->erase(it);
        else ++it;
    }
}

void UIImage::setNamedImageCacheBudget(size_t images) {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    gNamedBudget = images;
    // A lower budget applies at once; a budget of 0 drops every unheld image.
    trimNamedImages();
}

size_t UIImage::namedImageCacheBudget() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    return gNamedBudget;
}

void UIImage::clearNamedImageCache() {
    std::lock_guard<std::mutex> lock(gNamedMutex);
    // Entries still held elsewhere lose only the cache's reference, and the next imageNamed
    // creates a new map.
    delete gNamed;
    gNamed = nullptr;
}

std::string UIImage::description() const {
    char buf[96];
    // NSObject's description loses its last character and gets the pixel size and scale appended,
    // as in " {64, 32} scale 2>".
    std::snprintf(buf, sizeof buf, " {%d, %d} scale %g>", buffer_.width, buffer_.height, scale_);
    std::string base = NSObject::description();
    base.pop_back();
    return base + buf;
}

NSData* UIImagePNGRepresentation(const UIImage* image) {
    std::vector<uint8_t> bytes;
    if (!image || !lqEncodePNG(image->buffer(), bytes)) return nullptr;
    return NSData::dataWithVector(std::move(bytes));
}

NSData* UIImageJPEGRepresentation(const UIImage* image, float quality) {
    std::vector<uint8_t> bytes;
    if (!image || !lqEncodeJPEG(image->buffer(), quality, bytes)) return nullptr;
    return NSData::dataWithVector(std::move(bytes));
}
