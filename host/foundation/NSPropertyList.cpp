/*
 * Converts property-list bytes, parsed and encoded by libplist, to and from trees of dictionaries,
 * arrays, strings, numbers and data, and reads and writes them as files. Reading first scans the
 * raw bytes for a NUL in XML or in a binary dictionary key, which the library would abort on. It
 * then converts the library's tree under a private autorelease pool, with a depth limit. Writing
 * builds a library tree from each object's dynamic type, and files are replaced through a synced
 * temporary file.
 */
#include "host/foundation/NSPropertyList.h"

#include <fcntl.h>
#include <plist/plist.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSLog.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSString.h"

namespace {

struct PlistFree {
    void operator()(plist_t p) const {
        if (p) plist_free(p);
    }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Whether the bytes are well-formed UTF-8: the text a property list holds.
// The library hands over whatever bytes a file had, and writes what it cannot
// encode as a binary file it then refuses to read, so the text would be lost.
bool isPlistText(const char* s, size_t n) {
    const auto* p = reinterpret_cast<const unsigned char*>(s);
    for (size_t i = 0; i < n;) {
        unsigned c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t extra;
        unsigned cp, min;
        // The lead byte sets the count of continuation bytes, its payload bits and the least code
        // point that length may carry; a stray continuation byte or 0xF8 and above fails.
        if ((c & 0xE0) == 0xC0) extra = 1, cp = c & 0x1F, min = 0x80;
        else if ((c & 0xF0) == 0xE0) extra = 2, cp = c & 0x0F, min = 0x800;
        else if ((c & 0xF8) == 0xF0) extra = 3, cp = c & 0x07, min = 0x10000;
        else return false;
        // Fails when fewer than extra bytes follow the lead: n=3, i=1, extra=2 would need index 3.
        if (n - i <= extra) return false;
        for (size_t k = 1; k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = cp << 6 | (p[i + k] & 0x3F);
        }
        // Rejects overlong forms (C0 80 decodes to 0, under min 0x80), values past the Unicode
        // range and surrogate halves.
        if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

NSObject* fromNode(plist_t node, int depth, std::string* error);

NSObject* dictionaryFromNode(plist_t node, int depth, std::string* error) {
    // Like every object built here it lives in the caller's pool, so an early return below leaves
    // it for that pool to release.
    NSMutableDictionary* d = NSMutableDictionary::dictionaryWithCapacity(plist_dict_get_size(node));
    plist_dict_iter it = nullptr;
    plist_dict_new_iter(node, &it);
    if (!it) {
        setError(error, "out of memory");
        return nullptr;
    }
    std::unique_ptr<void, void (*)(void*)> iterGuard(it, &std::free);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node, it, &key, &value);
        std::unique_ptr<char, void (*)(void*)> keyGuard(key, &std::free);
        // A null value marks the end of the entries; the key guard has already taken whatever key
        // was handed back.
        if (!value) break;
        if (!key) {
            setError(error, "dictionary entry without a key");
            return nullptr;
        }
        // Keys are checked like strings, so bytes the writer could not encode are refused on
        // reading.
        if (!isPlistText(key, std::strlen(key))) {
            setError(error, "a dictionary key is not UTF-8 text");
            return nullptr;
        }
        NSObject* v = fromNode(value, depth + 1, error);
        if (!v) return nullptr;
        d->setObject(v, key);
    }
    return d;
}

NSObject* arrayFromNode(plist_t node, int depth, std::string* error) {
    uint32_t n = plist_array_get_size(node);
    NSMutableArray* a = NSMutableArray::arrayWithCapacity(n);
    for (uint32_t i = 0; i < n; ++i) {
        plist_t item = plist_array_get_item(node, i);
        NSObject* v = item ? fromNode(item, depth + 1, error) : nullptr;
        // A missing element sets its own error; a failed child has set one already.
        if (!v) {
            if (!item) setError(error, "missing array element");
            return nullptr;
        }
        a->addObject(v);
    }
    return a;
}

NSObject* stringFromNode(plist_t node, std::string* error) {
    uint64_t len = 0;
    // A null pointer is taken as an empty string rather than an error.
    const char* s = plist_get_string_ptr(node, &len);
    if (s && !isPlistText(s, static_cast<size_t>(len))) {
        setError(error, "a string is not UTF-8 text");
        return nullptr;
    }
    return NSString::stringWithString(s ? std::string(s, static_cast<size_t>(len)) : std::string());
}

// Built inside the caller's pool; the caller retains the root before draining.
NSObject* fromNode(plist_t node, int depth, std::string* error) {
    // depth is 0 at the root, so kPropertyListMaxDepth levels of nesting below it are accepted;
    // deeper input fails, bounding the recursion.
    if (depth > kPropertyListMaxDepth) {
        setError(error, "nested too deeply");
        return nullptr;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: return dictionaryFromNode(node, depth, error);
        case PLIST_ARRAY: return arrayFromNode(node, depth, error);
        case PLIST_STRING:
        case PLIST_KEY: return stringFromNode(node, error);
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return NSNumber::numberWithBool(b != 0);
        }
        case PLIST_UINT: {
            // Signed on both sides of the file formats' 64-bit integers.
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
            // Values above INT64_MAX come back negative: 2^64-1 reads as -1, and writing casts it
            // back to the same bits.
            return NSNumber::numberWithLongLong(static_cast<long long>(v));
        }
        case PLIST_UID: {
            uint64_t v = 0;
            plist_get_uid_val(node, &v);
            return NSNumber::numberWithLongLong(static_cast<long long>(v));
        }
        case PLIST_REAL: {
            double v = 0;
            plist_get_real_val(node, &v);
            return NSNumber::numberWithDouble(v);
        }
        case PLIST_DATE: {
            int32_t sec = 0, usec = 0;
            plist_get_date_val(node, &sec, &usec);
            // Kept as seconds with a fraction: sec 10 and usec 500000 give 10.5; it is written
            // back as a real, not a date.
            return NSNumber::numberWithDouble(sec + usec / 1e6);
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            return NSData::dataWithBytes(p, static_cast<NSUInteger>(p ? len : 0));
        }
        default: setError(error, "unknown value type"); return nullptr;
    }
}

plist_t toNode(const NSObject* o, int depth, std::string* error) {
    if (depth > kPropertyListMaxDepth) {
        // A collection that holds itself recurses until this limit stops it.
        setError(error, "nested too deeply (does a collection hold itself?)");
        return nullptr;
    }
    if (auto* d = dynamic_cast<const NSDictionary*>(o)) {
        // The guard frees the partial tree when a child fails; release hands it to the caller on
        // success.
        PlistPtr node(plist_new_dict());
        for (const auto& e : *d) {
            plist_t v = toNode(e.value.get(), depth + 1, error);
            if (!v) return nullptr;
            // The dictionary takes ownership of v, so v is not freed separately.
            plist_dict_set_item(node.get(), e.key.c_str(), v);
        }
        return node.release();
    }
    if (auto* a = dynamic_cast<const NSArray*>(o)) {
        PlistPtr node(plist_new_array());
        for (NSObject* item : *a) {
            plist_t v = toNode(item, depth + 1, error);
            if (!v) return nullptr;
            plist_array_append_item(node.get(), v);
        }
        return node.release();
    }
    if (auto* s = dynamic_cast<const NSString*>(o)) return plist_new_string(s->UTF8String());
    if (auto* n = dynamic_cast<const NSNumber*>(o)) {
        switch (n->kind()) {
            case NSNumber::Kind::Bool: return plist_new_bool(n->boolValue() ? 1 : 0);
            // Negative integers are written as their unsigned bit pattern, which reading casts
            // back.
            case NSNumber::Kind::Integer: return plist_new_uint(static_cast<uint64_t>(n->longLongValue()));
            case NSNumber::Kind::Float:
            case NSNumber::Kind::Double: return plist_new_real(n->doubleValue());
        }
    }
    if (auto* data = dynamic_cast<const NSData*>(o))
        return plist_new_data(reinterpret_cast<const char*>(data->bytes()), data->length());
    setError(error, o ? o->className() + " has no property-list form" : std::string("null value"));
    return nullptr;
}

// The binary format starts with this eight-byte magic; anything else is parsed as XML.
bool isBinary(const uint8_t* bytes, size_t length) { return length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0; }

// Reads n bytes, most significant first: 01 02 gives 258. Callers pass n of 8 or less.
uint64_t readBigEndian(const uint8_t* p, size_t n) {
    uint64_t v = 0;
    for (size_t i = 0; i < n; ++i) v = (v << 8) | p[i];
    return v;
}

// The parsing library asserts (aborting the process) when a dictionary key
// it has built holds a NUL, so such keys are looked for in the raw bytes
// before it sees them. Only the offset table's objects are examined, which
// are all the library can build from; anything malformed is left for the
// library to refuse. False when a key holds a NUL.
bool binaryKeysHaveNoNul(const uint8_t* b, size_t length) {
    constexpr size_t kTrailer = 32;
    if (length < 8 + kTrailer) return true;
    const uint8_t* t = b + length - kTrailer;
    // The per-entry widths of the offset table and of object references, then the object count and
    // where the table starts.
    const size_t offsetSize = t[6], refSize = t[7];
    const uint64_t count = readBigEndian(t + 8, 8), tableAt = readBigEndian(t + 24, 8);
    // Widths above 8 or a table past the end mean malformed input, also left to the library; the
    // division keeps count*offsetSize from overflowing.
    if (offsetSize == 0 || offsetSize > 8 || refSize == 0 || refSize > 8) return true;
    if (tableAt >= length || count > (length - tableAt) / offsetSize) return true;
    const uint8_t* end = t;  // objects and the table lie before the trailer

    // An index outside the table, or an offset at or past the trailer, answers null.
    auto objectAt = [&](uint64_t index) -> const uint8_t* {
        if (index >= count) return nullptr;
        uint64_t at = readBigEndian(b + tableAt + index * offsetSize, offsetSize);
        return at < static_cast<uint64_t>(end - b) ? b + at : nullptr;
    };
    // The element count of the object at p (a nibble, or a following integer);
    // *body points past it. False when it runs off the end.
    auto countOf = [&](const uint8_t* p, uint64_t* n, const uint8_t** body) {
        *n = p[0] & 0x0F;
        *body = p + 1;
        // A low nibble of 0x0F means the count follows as an integer object: 0x5F 0x10 0x14 is a
        // string of 20 units.
        if (*n != 0x0F) return true;
        if (*body >= end || (**body & 0xF0) != 0x10) return false;
        size_t width = size_t(1) << (**body & 0x0F);
        // The integer's width is 2^nibble bytes; only 1, 2, 4 and 8 fit readBigEndian, and the
        // whole integer must lie before the trailer.
        if (width > 8 || static_cast<size_t>(end - *body) < 1 + width) return false;
        *n = readBigEndian(*body + 1, width);
        *body += 1 + width;
        return true;
    };
    auto keyHasNul = [&](const uint8_t* p) {
        uint64_t n = 0;
        const uint8_t* s = nullptr;
        int kind = p[0] >> 4;
        // Only the three string kinds are examined; a key of any other kind passes.
        if ((kind != 0x5 && kind != 0x6 && kind != 0x7) || !countOf(p, &n, &s)) return false;
        // Kind 0x6 holds two-byte units and is NUL only where both bytes are zero; 0x5 and 0x7
        // hold single bytes.
        size_t unit = kind == 0x6 ? 2 : 1;
        if (n > static_cast<uint64_t>(end - s) / unit) return false;
        for (uint64_t i = 0; i < n; ++i) {
            const uint8_t* c = s + i * unit;
            if (c[0] == 0 && (unit == 1 || c[1] == 0)) return true;
        }
        return false;
    };
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = objectAt(i);
        // Only dictionary objects (marker 0xD) carry keys.
        if (!p || (p[0] >> 4) != 0xD) continue;
        uint64_t entries = 0;
        const uint8_t* refs = nullptr;
        // A dictionary's key references come first after its count, so the first entries
        // references are its keys; values are not read.
        if (!countOf(p, &entries, &refs) || entries > static_cast<uint64_t>(end - refs) / refSize) continue;
        for (uint64_t k = 0; k < entries; ++k) {
            const uint8_t* key = objectAt(readBigEndian(refs + k * refSize, refSize));
            if (key && keyHasNul(key)) return false;
        }
    }
    return true;
}

}  // namespace

NSObject* lqPropertyListFromBytes(const uint8_t* bytes, size_t length, NSPropertyListFormat* format,
                                  std::string* error) {
    if (!bytes || length == 0) {
        setError(error, "empty");
        return nullptr;
    }
    if (length > UINT32_MAX) {
        setError(error, "too large");
        return nullptr;
    }
    bool binary = isBinary(bytes, length);
    if (binary && !binaryKeysHaveNoNul(bytes, length)) {
        setError(error, "a dictionary key holds a NUL character");
        return nullptr;
    }
    // NUL is no XML character; the parser would take it into a key and abort on it.
    if (!binary && std::memchr(bytes, 0, length)) {
        setError(error, "not a valid XML property list (holds a NUL byte)");
        return nullptr;
    }
    plist_t raw = nullptr;
    if (binary) plist_from_bin(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &raw);
    else plist_from_xml(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &raw);
    PlistPtr root(raw);
    if (!root) {
        setError(error, binary ? "not a valid binary property list" : "not a valid XML property list");
        return nullptr;
    }
    NSObject* result = nullptr;
    {
        // The private pool frees intermediate objects, and a partial tree on failure; the root is
        // retained first so it survives the drain.
        NSAutoreleasePool pool;
        result = fromNode(root.get(), 0, error);
        if (result) result->retain();
    }
    if (result && format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
    // The retain from above goes to the caller's pool, so the result is autoreleased, as the other
    // factories answer.
    return lqAutorelease(result);
}

NSObject* lqPropertyListFromData(const NSData* data, NSPropertyListFormat* format, std::string* error) {
    if (!data) {
        setError(error, "no data");
        return nullptr;
    }
    return lqPropertyListFromBytes(data->bytes(), data->length(), format, error);
}

bool lqPropertyListToBytes(const NSObject* plist, NSPropertyListFormat format, std::vector<uint8_t>& out,
                           std::string* error) {
    if (format != NSPropertyListXMLFormat_v1_0 && format != NSPropertyListBinaryFormat_v1_0) {
        setError(error, "unsupported format");
        return false;
    }
    PlistPtr root(toNode(plist, 0, error));
    if (!root) return false;
    char* buf = nullptr;
    uint32_t len = 0;
    if (format == NSPropertyListXMLFormat_v1_0) plist_to_xml(root.get(), &buf, &len);
    else plist_to_bin(root.get(), &buf, &len);
    if (!buf) {
        setError(error, "encoding failed");
        return false;
    }
    // Copied out before the buffer is freed with the library's matching call for its format.
    out.assign(buf, buf + len);
    if (format == NSPropertyListXMLFormat_v1_0) plist_to_xml_free(buf);
    else plist_to_bin_free(buf);
    return true;
}

NSData* lqPropertyListData(const NSObject* plist, NSPropertyListFormat format, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!lqPropertyListToBytes(plist, format, bytes, error)) return nullptr;
    return NSData::dataWithVector(std::move(bytes));
}

NSObject* lqPropertyListWithContentsOfFile(const std::string& path, NSPropertyListFormat* format, std::string* error) {
    NSData* data = NSData::dataWithContentsOfFile(path);
    if (!data) {
        setError(error, std::string("cannot read: ") + std::strerror(errno));
        return nullptr;
    }
    return lqPropertyListFromData(data, format, error);
}

bool lqWritePropertyListToFile(const NSObject* plist, const std::string& path, NSPropertyListFormat format,
                               std::string* error) {
    std::vector<uint8_t> bytes;
    return lqPropertyListToBytes(plist, format, bytes, error) && lqWriteFileAtomically(path, bytes, error);
}

NSDictionary* lqDictionaryWithContentsOfFile(const std::string& path) {
    return dynamic_cast<NSDictionary*>(lqPropertyListWithContentsOfFile(path));
}

NSArray* lqArrayWithContentsOfFile(const std::string& path) {
    return dynamic_cast<NSArray*>(lqPropertyListWithContentsOfFile(path));
}

bool lqMakeDirectories(const std::string& path, unsigned mode, std::string* error) {
    if (path.empty()) return true;
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        // Each pass takes the prefix up to the next '/' after pos: "/a/b" makes "/a" then "/a/b",
        // and "a/b" makes "a" then "a/b". Searching from pos+1 skips a leading slash.
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/") continue;
        // EEXIST is tolerated even when a file holds the name; the stat below catches that for the
        // full path.
        if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) {
            setError(error, "cannot make " + partial + ": " + std::strerror(errno));
            return false;
        }
    }
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        setError(error, path + " is not a directory");
        return false;
    }
    return true;
}

bool lqWriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes, std::string* error) {
    size_t slash = path.rfind('/');
    // The directory of path: "." without a slash and "/" for a file at the root.
    std::string dir =
        slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    // Missing directories are made private (0700) before the temporary file goes beside the
    // target.
    if (slash != std::string::npos && !lqMakeDirectories(dir, 0700, error)) return false;

    // The temporary file sits beside the target, on the same filesystem, so the rename below
    // replaces it in one step.
    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside " + path + ": " + std::strerror(errno));
        return false;
    }
    // Saves errno first, as close and unlink may change it, then removes the temporary file.
    auto fail = [&](const std::string& what) {
        int saved = errno;
        if (fd >= 0) ::close(fd);
        ::unlink(name.data());
        setError(error, what + " " + name.data() + ": " + std::strerror(saved));
        return false;
    };
    // mkstemp makes the file 0600; user settings are private anyway.
    size_t done = 0;
    while (done < bytes.size()) {
        // write may take fewer bytes than asked; the loop resumes at done and retries calls
        // interrupted by a signal.
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    // Data reaches the disk before the rename, so the target never names a file whose contents
    // were lost.
    if (::fsync(fd) != 0) return fail("cannot flush");
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("cannot close");
    // rename replaces an existing target atomically; on failure the temporary file is removed.
    if (::rename(name.data(), path.c_str()) != 0) return fail("cannot rename");
    // The rename itself must reach the disk, or a crash can bring back the old name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    // A directory that cannot be opened only skips the directory sync; the write still succeeds.
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}
