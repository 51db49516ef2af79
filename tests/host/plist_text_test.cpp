// Strings in property lists are UTF-8 text: anything else in a file is
// refused, because written back it would make a binary file the reader
// refuses, and be lost quietly.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSPropertyList.h"
#include "host/foundation/NSString.h"

namespace {

std::string xmlDict(const std::string& key, const std::string& value) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict><key>" + key + "</key><string>" +
           value + "</string></dict></plist>\n";
}

// A binary list whose only object is a UTF-16 string of the given code units.
std::vector<uint8_t> binaryString(const std::vector<uint16_t>& units) {
    std::vector<uint8_t> b = {'b', 'p', 'l', 'i', 's', 't', '0', '0'};
    b.push_back(static_cast<uint8_t>(0x60 | units.size()));
    for (uint16_t u : units) {
        b.push_back(static_cast<uint8_t>(u >> 8));
        b.push_back(static_cast<uint8_t>(u));
    }
    const auto table = static_cast<uint8_t>(b.size());
    b.push_back(8);  // the object's offset
    std::vector<uint8_t> trailer(32, 0);
    trailer[6] = 1;   // offset size
    trailer[7] = 1;   // reference size
    trailer[15] = 1;  // one object
    trailer[31] = table;
    b.insert(b.end(), trailer.begin(), trailer.end());
    return b;
}

NSObject* read(const std::string& text, std::string* error) {
    return lqPropertyListFromBytes(reinterpret_cast<const uint8_t*>(text.data()), text.size(), nullptr, error);
}

TEST(PropertyListText, StringsAndKeysThatAreNotUTF8AreRefused) {
    struct Case {
        const char* what;
        std::string xml;
    } cases[] = {
        {"lone lead byte", xmlDict("k", "\xC3")},
        {"stray continuation byte", xmlDict("k", "a\x80z")},
        {"overlong NUL", xmlDict("k", "\xC0\x80")},
        {"surrogate", xmlDict("k", "\xED\xA0\x80")},
        {"past U+10FFFF", xmlDict("k", "\xF4\x90\x80\x80")},
        {"key", xmlDict("\xFF", "v")},
    };
    for (const Case& c : cases) {
        NSAutoreleasePool pool;
        std::string error;
        EXPECT_EQ(read(c.xml, &error), nullptr) << c.what;
        EXPECT_NE(error.find("UTF-8"), std::string::npos) << c.what << ": " << error;
    }
}

TEST(PropertyListText, UnicodeTextReadsAndWritesBackInBothFormats) {
    NSAutoreleasePool pool;
    const std::string text = "l\xC3\xA4mp \xE2\x80\x94 \xF0\x9F\x94\xA5";
    std::string error;
    auto* dict = dynamic_cast<NSDictionary*>(read(xmlDict("w\xC3\xA4x", text), &error));
    ASSERT_NE(dict, nullptr) << error;
    for (NSPropertyListFormat format : {NSPropertyListXMLFormat_v1_0, NSPropertyListBinaryFormat_v1_0}) {
        std::vector<uint8_t> bytes;
        ASSERT_TRUE(lqPropertyListToBytes(dict, format, bytes, &error)) << error;
        auto* back = dynamic_cast<NSDictionary*>(lqPropertyListFromBytes(bytes.data(), bytes.size(), nullptr, &error));
        ASSERT_NE(back, nullptr) << format << ": " << error;
        auto* s = back->objectForKeyOfClass<NSString>("w\xC3\xA4x");
        ASSERT_NE(s, nullptr) << format;
        EXPECT_EQ(s->str(), text) << format;
    }

    // UTF-16 from a binary file, a surrogate pair included.
    std::vector<uint8_t> bytes = binaryString({'A', 0xE9, 0xD83D, 0xDD25});
    auto* s = dynamic_cast<NSString*>(lqPropertyListFromBytes(bytes.data(), bytes.size(), nullptr, &error));
    ASSERT_NE(s, nullptr) << error;
    EXPECT_EQ(s->str(), "A\xC3\xA9\xF0\x9F\x94\xA5");
}

}  // namespace
