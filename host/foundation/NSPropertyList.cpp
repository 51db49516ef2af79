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
    void operator()(plist_t p) const { if (p) plist_free(p); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

void setError(std::string* error, std::string message) {
    if (error) *error = std::move(message);
}

// Built inside the caller's pool; the caller retains the root before draining.
NSObject* fromNode(plist_t node, int depth, std::string* error) {
    if (depth > kPropertyListMaxDepth) {
        setError(error, "nested too deeply");
        return nullptr;
    }
    switch (plist_get_node_type(node)) {
        case PLIST_DICT: {
            NSMutableDictionary* d = NSMutableDictionary::dictionaryWithCapacity(plist_dict_get_size(node));
            plist_dict_iter it = nullptr;
            plist_dict_new_iter(node, &it);
            if (!it) { setError(error, "out of memory"); return nullptr; }
            std::unique_ptr<void, void (*)(void*)> iterGuard(it, &std::free);
            for (;;) {
                char* key = nullptr;
                plist_t value = nullptr;
                plist_dict_next_item(node, it, &key, &value);
                std::unique_ptr<char, void (*)(void*)> keyGuard(key, &std::free);
                if (!value) break;
                if (!key) { setError(error, "dictionary entry without a key"); return nullptr; }
                NSObject* v = fromNode(value, depth + 1, error);
                if (!v) return nullptr;
                d->setObject(v, key);
            }
            return d;
        }
        case PLIST_ARRAY: {
            uint32_t n = plist_array_get_size(node);
            NSMutableArray* a = NSMutableArray::arrayWithCapacity(n);
            for (uint32_t i = 0; i < n; ++i) {
                plist_t item = plist_array_get_item(node, i);
                NSObject* v = item ? fromNode(item, depth + 1, error) : nullptr;
                if (!v) { if (!item) setError(error, "missing array element"); return nullptr; }
                a->addObject(v);
            }
            return a;
        }
        case PLIST_STRING:
        case PLIST_KEY: {
            uint64_t len = 0;
            const char* s = plist_get_string_ptr(node, &len);
            return NSString::stringWithString(s ? std::string(s, static_cast<size_t>(len)) : std::string());
        }
        case PLIST_BOOLEAN: {
            uint8_t b = 0;
            plist_get_bool_val(node, &b);
            return NSNumber::numberWithBool(b != 0);
        }
        case PLIST_UINT: {
            // Signed on both sides of the file formats' 64-bit integers.
            uint64_t v = 0;
            plist_get_uint_val(node, &v);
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
            return NSNumber::numberWithDouble(sec + usec / 1e6);
        }
        case PLIST_DATA: {
            uint64_t len = 0;
            const char* p = plist_get_data_ptr(node, &len);
            return NSData::dataWithBytes(p, static_cast<NSUInteger>(p ? len : 0));
        }
        default:
            setError(error, "unknown value type");
            return nullptr;
    }
}

plist_t toNode(const NSObject* o, int depth, std::string* error) {
    if (depth > kPropertyListMaxDepth) {
        setError(error, "nested too deeply (does a collection hold itself?)");
        return nullptr;
    }
    if (auto* d = dynamic_cast<const NSDictionary*>(o)) {
        PlistPtr node(plist_new_dict());
        for (const auto& e : *d) {
            plist_t v = toNode(e.value.get(), depth + 1, error);
            if (!v) return nullptr;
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

bool isBinary(const uint8_t* bytes, size_t length) {
    return length >= 8 && std::memcmp(bytes, "bplist00", 8) == 0;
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
    plist_t raw = nullptr;
    if (binary)
        plist_from_bin(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &raw);
    else
        plist_from_xml(reinterpret_cast<const char*>(bytes), static_cast<uint32_t>(length), &raw);
    PlistPtr root(raw);
    if (!root) {
        setError(error, binary ? "not a valid binary property list" : "not a valid XML property list");
        return nullptr;
    }
    NSObject* result = nullptr;
    {
        NSAutoreleasePool pool;
        result = fromNode(root.get(), 0, error);
        if (result) result->retain();
    }
    if (result && format) *format = binary ? NSPropertyListBinaryFormat_v1_0 : NSPropertyListXMLFormat_v1_0;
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
    if (format == NSPropertyListXMLFormat_v1_0)
        plist_to_xml(root.get(), &buf, &len);
    else
        plist_to_bin(root.get(), &buf, &len);
    if (!buf) {
        setError(error, "encoding failed");
        return false;
    }
    out.assign(buf, buf + len);
    if (format == NSPropertyListXMLFormat_v1_0)
        plist_to_xml_free(buf);
    else
        plist_to_bin_free(buf);
    return true;
}

NSData* lqPropertyListData(const NSObject* plist, NSPropertyListFormat format, std::string* error) {
    std::vector<uint8_t> bytes;
    if (!lqPropertyListToBytes(plist, format, bytes, error)) return nullptr;
    return NSData::dataWithVector(std::move(bytes));
}

NSObject* lqPropertyListWithContentsOfFile(const std::string& path, NSPropertyListFormat* format,
                                           std::string* error) {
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
        size_t next = path.find('/', pos + 1);
        partial = path.substr(0, next);
        pos = next;
        if (partial.empty() || partial == "/") continue;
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
    std::string dir = slash == std::string::npos ? std::string(".") : (slash == 0 ? std::string("/") : path.substr(0, slash));
    if (slash != std::string::npos && !lqMakeDirectories(dir, 0700, error)) return false;

    std::string tmpl = path + ".tmp-XXXXXX";
    std::vector<char> name(tmpl.begin(), tmpl.end());
    name.push_back('\0');
    int fd = ::mkstemp(name.data());
    if (fd < 0) {
        setError(error, "cannot create a temporary file beside " + path + ": " + std::strerror(errno));
        return false;
    }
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
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("cannot write");
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) return fail("cannot flush");
    int closing = fd;
    fd = -1;
    if (::close(closing) != 0) return fail("cannot close");
    if (::rename(name.data(), path.c_str()) != 0) return fail("cannot rename");
    // The rename itself must reach the disk, or a crash can bring back the old name.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

std::string lqMoveFileAside(const std::string& path) {
    std::string base = path + ".corrupt";
    struct stat st;
    std::string target = base;
    for (int i = 1; ::lstat(target.c_str(), &st) == 0; ++i) {
        if (i >= 10000) {
            errno = EEXIST;
            return {};
        }
        target = base + "." + std::to_string(i);
    }
    if (::rename(path.c_str(), target.c_str()) != 0) return {};
    return target;
}
