/*
 * Tests writing and reading property lists in the XML and binary formats: round trips of a sample
 * tree, hand-written XML, refusal of damaged or unrepresentable input with a reason in the error
 * string, and atomic file writes. SameTree is the shared check; it walks two trees together and
 * reports the first path where class, count, number kind or value differ. PlistFormats runs its
 * tests once per format, and every test opens an autorelease pool before building objects.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/foundation/NSArray.h"
#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSNumber.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"
#include "support/regression_inputs.h"
#include "support/temp_dir.h"

using namespace std::string_literals;

namespace {

// Same classes, kinds and values all the way down.
::testing::AssertionResult SameTree(const NSObject* a, const NSObject* b, const std::string& at = "root") {
    // Dictionaries match when their counts are equal and each key of a leads to a matching value
    // in b.
    if (auto* da = dynamic_cast<const NSDictionary*>(a)) {
        auto* db = dynamic_cast<const NSDictionary*>(b);
        if (!db || db->count() != da->count()) return ::testing::AssertionFailure() << at << ": dictionaries differ";
        for (const auto& e : *da) {
            // The path grows by key and index, so a failure reads like root.list[2].empty list.
            auto r = SameTree(e.value.get(), db->objectForKey(e.key), at + "." + e.key);
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (auto* aa = dynamic_cast<const NSArray*>(a)) {
        auto* ab = dynamic_cast<const NSArray*>(b);
        if (!ab || ab->count() != aa->count()) return ::testing::AssertionFailure() << at << ": arrays differ";
        for (NSUInteger i = 0; i < aa->count(); ++i) {
            auto r = SameTree(aa->objectAtIndex(i), ab->objectAtIndex(i), at + "[" + std::to_string(i) + "]");
            if (!r) return r;
        }
        return ::testing::AssertionSuccess();
    }
    if (auto* sa = dynamic_cast<const NSString*>(a)) {
        if (sa->isEqualToString(dynamic_cast<const NSString*>(b))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << at << ": \"" << sa->str() << "\" vs " << (b ? b->description() : "null");
    }
    if (auto* na = dynamic_cast<const NSNumber*>(a)) {
        auto* nb = dynamic_cast<const NSNumber*>(b);
        // kind is compared as well as value, so a Bool read back as an Int of 1 fails even if the
        // numbers compare equal.
        if (nb && nb->kind() == na->kind() && na->isEqualToNumber(nb)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << at << ": " << na->description() << " vs " << (b ? b->description() : "null");
    }
    if (auto* xa = dynamic_cast<const NSData*>(a)) {
        if (xa->isEqualToData(dynamic_cast<const NSData*>(b))) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << at << ": data differ";
    }
    // Any other class, or a null a, fails with its name.
    return ::testing::AssertionFailure() << at << ": unexpected " << (a ? a->className() : "null");
}

// One value of each kind, with edge cases: an empty string, the 64-bit integer extremes, a double
// with no exact binary form, data holding zero and high bytes, empty data, and empty containers
// nested inside an array.
NSDictionary* sampleTree() {
    NSMutableDictionary* d = NSMutableDictionary::dictionary();
    d->setObject(NSString::stringWithString("plain"), "string");
    // Holds characters XML must escape and a non-ASCII UTF-8 sequence.
    d->setObject(NSString::stringWithString("<a & b> \"quoted\" caf\xC3\xA9"), "escaped");
    d->setObject(NSString::string(), "empty string");
    d->setObject(NSNumber::numberWithBool(true), "yes");
    d->setObject(NSNumber::numberWithBool(false), "no");
    d->setObject(NSNumber::numberWithInt(0), "zero");
    d->setObject(NSNumber::numberWithInt(-5), "negative");
    d->setObject(NSNumber::numberWithLongLong(LLONG_MAX), "max");
    d->setObject(NSNumber::numberWithLongLong(LLONG_MIN), "min");
    d->setObject(NSNumber::numberWithDouble(0.1), "tenth");
    // Large in magnitude and negative, to check that no precision or sign is lost in the real
    // encoding.
    d->setObject(NSNumber::numberWithDouble(-2.5e300), "huge");
    const uint8_t bytes[] = {0, 1, 2, 0xff, 0, 0x80};
    d->setObject(NSData::dataWithBytes(bytes, sizeof bytes), "data");
    d->setObject(NSData::data(), "no data");
    NSMutableArray* list = NSMutableArray::array();
    list->addObject(NSNumber::numberWithInt(1));
    list->addObject(NSString::stringWithString("two"));
    NSMutableDictionary* inner = NSMutableDictionary::dictionary();
    inner->setObject(NSMutableArray::array(), "empty list");
    inner->setObject(NSMutableDictionary::dictionary(), "empty dict");
    list->addObject(inner);
    d->setObject(list, "list");
    return d;
}

// The parameter is the format each test writes in.
class PlistFormats : public ::testing::TestWithParam<NSPropertyListFormat> {
protected:
    NSAutoreleasePool pool;
};

TEST_P(PlistFormats, RoundTripKeepsEveryValueAndKind) {
    NSDictionary* tree = sampleTree();
    std::vector<uint8_t> bytes;
    std::string error;
    // On failure, error holds the reason, which is printed with the assertion.
    ASSERT_TRUE(lqPropertyListToBytes(tree, GetParam(), bytes, &error)) << error;

    // seen receives the format the reader detected from the bytes, which must equal the one
    // written.
    NSPropertyListFormat seen{};
    NSObject* back = lqPropertyListFromBytes(bytes.data(), bytes.size(), &seen, &error);
    ASSERT_NE(back, nullptr) << error;
    EXPECT_EQ(seen, GetParam());
    EXPECT_TRUE(SameTree(tree, back));
    // Read back as mutable containers, as the store and callers expect to edit them.
    EXPECT_NE(dynamic_cast<NSMutableDictionary*>(back), nullptr);
    // The lookup by class must find an NSMutableArray, so nested arrays come back mutable as well.
    auto* list = dynamic_cast<NSDictionary*>(back)->objectForKeyOfClass<NSMutableArray>("list");
    EXPECT_NE(list, nullptr);
}

TEST_P(PlistFormats, ScalarRootsAndFloatsRoundTrip) {
    // A float is written as a real and read back as a double of the same value.
    NSNumber* f = NSNumber::numberWithFloat(1.5f);
    NSData* data = lqPropertyListData(f, GetParam());
    ASSERT_NE(data, nullptr);
    auto* back = dynamic_cast<NSNumber*>(lqPropertyListFromData(data));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind(), NSNumber::Kind::Double);
    // 1.5 is exact in binary, so an exact equality check holds.
    EXPECT_EQ(back->doubleValue(), 1.5);

    // A string root round trips too, not only a container.
    auto* s = dynamic_cast<NSString*>(
        lqPropertyListFromData(lqPropertyListData(NSString::stringWithString("x"), GetParam())));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->str(), "x");
}

TEST_P(PlistFormats, ValuesWithoutAPropertyListFormAreRefused) {
    std::vector<uint8_t> bytes;
    std::string error;
    NSMutableDictionary* d = NSMutableDictionary::dictionary();
    d->setObject(NSValue::valueWithCGPoint(CGPointMake(1, 2)), "point");
    EXPECT_FALSE(lqPropertyListToBytes(d, GetParam(), bytes, &error));
    // The error names the class that has no property list form.
    EXPECT_NE(error.find("NSValue"), std::string::npos) << error;
    EXPECT_FALSE(lqPropertyListToBytes(nullptr, GetParam(), bytes, &error));

    // Nesting past the limit (what a collection holding itself would give) fails instead of overflowing the stack.
    NSMutableArray* deep = NSMutableArray::array();
    NSMutableArray* cur = deep;
    // Five levels past the limit; cur always points at the innermost array, so each pass adds one
    // level.
    for (int i = 0; i < kPropertyListMaxDepth + 5; ++i) {
        NSMutableArray* next = NSMutableArray::array();
        cur->addObject(next);
        cur = next;
    }
    // Cleared so that a non-empty error must come from this write.
    error.clear();
    EXPECT_FALSE(lqPropertyListToBytes(deep, GetParam(), bytes, &error));
    EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(Plist, PlistFormats,
                         ::testing::Values(NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0),
                         [](const auto& info) {
                             // Gives each instance a readable suffix, XML or Binary, in the test
                             // name.
                             return std::string(info.param == NSPropertyListXMLFormat_v1_0 ? "XML" : "Binary");
                         });

TEST(Plist, ReadsHandWrittenXMLOfEveryType) {
    NSAutoreleasePool pool;
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0">
<dict>
	<key>frames</key>
	<dict>
		<key>a.png</key>
		<dict>
			<key>frame</key>
			<string>{{2,4},{30,40}}</string>
			<key>rotated</key>
			<false/>
		</dict>
	</dict>
	<key>format</key>
	<integer>2</integer>
	<key>scale</key>
	<real>0.5</real>
	<key>blob</key>
	<data>AAEC/w==</data>
	<key>when</key>
	<date>2001-01-01T00:01:00Z</date>
	<key>list</key>
	<array>
		<true/>
		<integer>-7</integer>
	</array>
</dict>
</plist>
)";
    // No format or error pointer is passed; both are optional.
    auto* d =
        dynamic_cast<NSDictionary*>(lqPropertyListFromBytes(reinterpret_cast<const uint8_t*>(xml.data()), xml.size()));
    ASSERT_NE(d, nullptr);
    auto* frame = d->objectForKeyOfClass<NSDictionary>("frames")->objectForKeyOfClass<NSDictionary>("a.png");
    ASSERT_NE(frame, nullptr);
    // The frame string stays a string; nothing here parses it.
    EXPECT_EQ(frame->objectForKeyOfClass<NSString>("frame")->str(), "{{2,4},{30,40}}");
    EXPECT_EQ(frame->objectForKeyOfClass<NSNumber>("rotated")->kind(), NSNumber::Kind::Bool);
    EXPECT_FALSE(frame->objectForKeyOfClass<NSNumber>("rotated")->boolValue());
    EXPECT_EQ(d->objectForKeyOfClass<NSNumber>("format")->intValue(), 2);
    EXPECT_EQ(d->objectForKeyOfClass<NSNumber>("scale")->doubleValue(), 0.5);
    const uint8_t blob[] = {0, 1, 2, 0xff};
    // The data element is base64 and must decode to exactly the four bytes in blob.
    EXPECT_TRUE(d->objectForKeyOfClass<NSData>("blob")->isEqualToData(NSData::dataWithBytes(blob, 4)));
    // Dates become seconds since the 2001 reference date.
    EXPECT_EQ(d->objectForKeyOfClass<NSNumber>("when")->doubleValue(), 60.0);
    auto* list = d->objectForKeyOfClass<NSArray>("list");
    ASSERT_EQ(list->count(), 2u);
    // static_cast is used because the XML fixes the element types.
    EXPECT_TRUE(static_cast<NSNumber*>(list->objectAtIndex(0))->boolValue());
    EXPECT_EQ(static_cast<NSNumber*>(list->objectAtIndex(1))->intValue(), -7);
}

TEST(Plist, DamagedInputIsRefusedWithAReason) {
    NSAutoreleasePool pool;
    std::vector<uint8_t> xml, bin;
    // Real output of each format, so the damaged cases below start from valid bytes.
    ASSERT_TRUE(lqPropertyListToBytes(sampleTree(), NSPropertyListXMLFormat_v1_0, xml));
    ASSERT_TRUE(lqPropertyListToBytes(sampleTree(), NSPropertyListBinaryFormat_v1_0, bin));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    // Each case is named, so a failing expectation reports which one.
    std::vector<Case> cases = {
        {"empty", {}},
        {"garbage", text("this is not a property list")},
        {"unclosed xml", text("<?xml version=\"1.0\"?><plist><dict><key>a</key>")},
        {"xml cut in half", std::vector<uint8_t>(xml.begin(), xml.begin() + static_cast<long>(xml.size() / 2))},
        {"binary signature only", text("bplist00")},
        {"binary cut short", std::vector<uint8_t>(bin.begin(), bin.end() - 10)},
        {"binary trailer zeroed",
         [&] {
             auto b = bin;
             // Length and signature stay as written; only the last 32 bytes are blanked.
             std::fill(b.end() - 32, b.end(), 0);
             return b;
         }()},
    };
    for (const Case& c : cases) {
        std::string error;
        // A null format pointer is allowed; the result must be null for every case.
        EXPECT_EQ(lqPropertyListFromBytes(c.bytes.data(), c.bytes.size(), nullptr, &error), nullptr) << c.name;
        // Each refusal must also leave a reason.
        EXPECT_FALSE(error.empty()) << c.name;
    }
}

// The parsing library aborts the process on a key holding a NUL; such files
// must be refused like any other damage, at any depth and in both formats.
TEST(Plist, KeysHoldingANulAreRefusedNotFatal) {
    using lqtest::binaryPlist;
    using lqtest::utf16Object;
    NSAutoreleasePool pool;
    auto text = [](const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); };
    const std::vector<uint8_t> five = {0x10, 5};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"utf-16 key", binaryPlist({{0xD1, 1, 2}, utf16Object(u"a\0b"s), five})},
        {"ascii key", binaryPlist({{0xD1, 1, 2}, {0x53, 'a', 0, 'b'}, five})},
        {"long utf-16 key in a nested dictionary",
         binaryPlist({{0xD1, 1, 2}, {0x51, 'k'}, {0xD1, 3, 4}, utf16Object(u"xxxxxxxxxxxxxxx\0"s), five})},
        {"dictionary in an array", binaryPlist({{0xA1, 1}, {0xD1, 2, 3}, utf16Object(u"\0"s), five})},
        {"xml key", text(std::string("<plist version=\"1.0\"><dict><key>a") + '\0' +
                         "b</key><integer>5</integer></dict></plist>")},
    };
    // Every crafted case, in either format, must fail with a reason rather than end the process.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(lqPropertyListFromBytes(c.bytes.data(), c.bytes.size(), nullptr, &error), nullptr) << c.name;
        EXPECT_FALSE(error.empty()) << c.name;
    }
    // Stored inputs for plist are checked only for a null result; their error text is not
    // examined.
    for (const auto& [name, bytes] : lqtest::regressionInputs("plist")) {
        std::string error;
        EXPECT_EQ(lqPropertyListFromBytes(bytes.data(), bytes.size(), nullptr, &error), nullptr) << name;
    }
    // At least three must be found, so the loop above cannot pass by finding none.
    EXPECT_GE(lqtest::regressionInputs("plist").size(), 3u);

    // A NUL inside a string value is data, not damage.
    std::vector<uint8_t> value = binaryPlist({{0xD1, 1, 2}, {0x51, 'k'}, utf16Object(u"a\0b"s)});
    // Same shape as the failing cases, but the NUL sits in a value, so the parse succeeds.
    auto* d = dynamic_cast<NSDictionary*>(lqPropertyListFromBytes(value.data(), value.size()));
    ASSERT_NE(d, nullptr);
    auto* s = dynamic_cast<NSString*>(d->objectForKey("k"));
    ASSERT_NE(s, nullptr);
    // The length 3 keeps the NUL and the b; the bare literal would stop at the NUL.
    EXPECT_EQ(s->str(), std::string("a\0b", 3));
}

TEST(Plist, FilesAreWrittenAtomicallyAndReadBackByRootClass) {
    NSAutoreleasePool pool;
    TempDir dir;
    // The parent directories are made as needed.
    std::string path = dir.file("nested/deeper/list.plist");
    NSMutableArray* list = NSMutableArray::array();
    list->addObject(NSString::stringWithString("one"));
    std::string error;
    // Binary here and XML below, so the overwrite also switches format.
    ASSERT_TRUE(lqWritePropertyListToFile(list, path, NSPropertyListBinaryFormat_v1_0, &error)) << error;

    NSPropertyListFormat format{};
    EXPECT_TRUE(SameTree(list, lqPropertyListWithContentsOfFile(path, &format)));
    EXPECT_EQ(format, NSPropertyListBinaryFormat_v1_0);
    // The root is an array, so the array reader returns it and the dictionary reader returns null.
    EXPECT_NE(lqArrayWithContentsOfFile(path), nullptr);
    EXPECT_EQ(lqDictionaryWithContentsOfFile(path), nullptr);
    // A missing file also gives null.
    EXPECT_EQ(lqDictionaryWithContentsOfFile(dir.file("missing.plist")), nullptr);

    // Overwriting leaves exactly the target behind: no temporary files.
    ASSERT_TRUE(lqWritePropertyListToFile(sampleTree(), path, NSPropertyListXMLFormat_v1_0, &error)) << error;
    // Read back through the dictionary reader, which accepts it now that the root is a dictionary.
    EXPECT_TRUE(SameTree(sampleTree(), lqDictionaryWithContentsOfFile(path)));
    std::vector<std::string> names;
    // Lists the directory to find any file left behind by the write.
    for (const auto& e : std::filesystem::directory_iterator(dir.file("nested/deeper")))
        names.push_back(e.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{"list.plist"});
}

TEST(Plist, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    NSAutoreleasePool pool;
    TempDir dir;
    std::string path = dir.file("settings.plist");
    std::string error;
    ASSERT_TRUE(lqWritePropertyListToFile(sampleTree(), path, NSPropertyListXMLFormat_v1_0, &error));

    // A directory standing where the file should go: the rename fails.
    std::string blocked = dir.file("blocked");
    // blocked is made non-empty, with a child directory inside it.
    ASSERT_EQ(::mkdir(blocked.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir((blocked + "/inside").c_str(), 0700), 0);
    EXPECT_FALSE(lqWriteFileAtomically(blocked, {1, 2, 3}, &error));
    EXPECT_FALSE(error.empty());
    // A parent that is a file: no directory can be made.
    EXPECT_FALSE(lqWriteFileAtomically(path + "/child.plist", {1, 2, 3}, &error));

    // Exactly the two entries made by this test: neither failed write left a file.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"blocked", "settings.plist"}));
    // The earlier settings file is still whole and readable.
    EXPECT_TRUE(SameTree(sampleTree(), lqDictionaryWithContentsOfFile(path)));
}

}  // namespace
