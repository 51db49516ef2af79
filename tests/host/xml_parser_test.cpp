/*
 * Tests an XML parser that reads bytes from an NSData and reports what it finds to a delegate.
 * Most tests go through parseText, which builds the parser, attaches a Recorder, sets both
 * namespace flags from one argument and runs parse(). The Recorder turns each callback into one
 * string line, so a test can compare the whole event list at once. Character data is held until
 * the next element or document boundary, so the tests do not depend on how the parser splits text.
 * For error tests, the Recorder counts error callbacks and keeps the code of the last one.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "host/foundation/NSAutoreleasePool.h"
#include "host/foundation/NSData.h"
#include "host/foundation/NSString.h"
#include "host/foundation/NSXMLParser.h"

namespace {

// Writes every callback as one line, character data merged between tags.
class Recorder : public NSXMLParserDelegate {
public:
    // One line per callback, in arrival order.
    std::vector<std::string> events;
    // Pending character data, joined across consecutive parserFoundCharacters calls until
    // flushText emits it.
    std::string text;
    int errors = 0;
    // Only the most recent error's code is kept, so the tests also check that errors is exactly 1.
    NSInteger errorCode = 0;
    std::string abortAt;  // element name whose start aborts the parse

    // Emits nothing when no text is pending, so adjacent tags produce no empty "chars" line. It
    // runs before every element start and end and before end-doc, so text lands in document order.
    void flushText() {
        if (!text.empty()) events.push_back("chars " + text);
        text.clear();
    }
    void parserDidStartDocument(NSXMLParser*) override { events.push_back("start-doc"); }
    void parserDidEndDocument(NSXMLParser*) override {
        flushText();
        events.push_back("end-doc");
    }
    void parserDidStartElement(NSXMLParser* parser, const std::string& name, const std::string& uri,
                               const std::string& qname, NSDictionary* attributes) override {
        flushText();
        std::string line = "start " + name;
        // The URI and qualified name are filled in only when namespace processing is on, giving
        // lines such as "start r {urn:d} r". When both are empty, the line keeps the plain form.
        if (!uri.empty() || !qname.empty()) line += " {" + uri + "} " + qname;
        // Attributes are appended in the dictionary's iteration order as key=description, so
        // expected lines such as "w=10 name=a & b" depend on that order.
        for (const auto& [key, value] : *attributes) line += " " + key + "=" + value->description();
        events.push_back(line);
        // Aborts from inside the start callback. The abort test expects nothing after this start
        // line, not even end-doc.
        if (name == abortAt) parser->abortParsing();
    }
    void parserDidEndElement(NSXMLParser*, const std::string& name, const std::string&, const std::string&) override {
        flushText();
        events.push_back("end " + name);
    }
    void parserDidStartMappingPrefix(NSXMLParser*, const std::string& prefix, const std::string& uri) override {
        events.push_back("map " + prefix + "=" + uri);
    }
    void parserDidEndMappingPrefix(NSXMLParser*, const std::string& prefix) override {
        events.push_back("unmap " + prefix);
    }
    // Only appends; flushText later emits the joined string as one line.
    void parserFoundCharacters(NSXMLParser*, const std::string& s) override { text += s; }
    void parserParseErrorOccurred(NSXMLParser*, NSError* error) override {
        ++errors;
        errorCode = error->code();
    }
};

// Holds parse()'s result and the recorder, returned by value because the parser and pool end
// inside parseText.
struct Parsed {
    bool ok;
    Recorder rec;
};

// Passing true for namespaces turns on both namespace processing and prefix reporting. abortAt
// names the element whose start makes the delegate abort.
Parsed parseText(const std::string& xml, bool namespaces = false, const std::string& abortAt = "") {
    NSAutoreleasePool pool;
    Parsed out{false, {}};
    out.rec.abortAt = abortAt;
    Ref<NSXMLParser> parser = Ref<NSXMLParser>::adopt(
        NSXMLParser::alloc_initWithData(NSData::dataWithBytes(xml.data(), static_cast<NSUInteger>(xml.size()))));
    // The recorder lives inside out, so this address stays valid for the whole parse() call.
    parser->setDelegate(&out.rec);
    parser->setShouldProcessNamespaces(namespaces);
    parser->setShouldReportNamespacePrefixes(namespaces);
    out.ok = parser->parse();
    // Any failed parse must leave an error object on the parser, whatever the cause: malformed
    // input, a refused entity or a delegate abort.
    if (!out.ok) {
        EXPECT_NE(parser->parserError(), nullptr);
    }
    return out;
}

using Events = std::vector<std::string>;

// Checks that &amp; and &lt; are decoded, CDATA passes through unparsed and leading spaces are
// kept. Text and CDATA merge into the single line "  x<y <raw>", and <empty/> yields both a start
// and an end.
TEST(XMLParser, ReportsElementsAttributesAndTextInDocumentOrder) {
    Parsed p = parseText(
        "<?xml version=\"1.0\"?>\n"
        "<map w=\"10\" name=\"a &amp; b\"><layer>  x&lt;y <![CDATA[<raw>]]></layer><empty/></map>");
    ASSERT_TRUE(p.ok);
    EXPECT_EQ(p.rec.errors, 0);
    EXPECT_EQ(p.rec.events, (Events{"start-doc", "start map w=10 name=a & b", "start layer", "chars   x<y <raw>",
                                    "end layer", "start empty", "end empty", "end map", "end-doc"}));
}

// Each malformed input yields exactly one error callback with the listed code, and end-doc never
// follows. The final check shows that for "<a><b></a>" the starts before the mismatched end tag
// were still delivered.
TEST(XMLParser, StopsAtTheFirstErrorAfterReportingWhatCameBefore) {
    struct Case {
        const char* xml;
        NSInteger code;
    };
    const Case cases[] = {
        {"<a><b></a>", NSXMLParserNotWellFormedError},
        {"<a x=\"1\" x=\"2\"/>", NSXMLParserNotWellFormedError},
        {"", NSXMLParserEmptyDocumentError},
        {"<a><b>", NSXMLParserPrematureDocumentEndError},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        Parsed p = parseText(c.xml);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.rec.errors, 1);
        EXPECT_EQ(p.rec.errorCode, c.code);
        EXPECT_NE(p.rec.events.back(), "end-doc");
    }
    Parsed p = parseText("<a><b></a>");
    EXPECT_EQ(p.rec.events, (Events{"start-doc", "start a", "start b"}));
}

// Every document that declares an entity must fail with EntityDeclarationRefusedError. The cases
// are nested internal entities (b would become ten copies of a's ten characters), an external
// SYSTEM entity and an external parameter entity.
TEST(XMLParser, RefusesEntityDeclarationsAndNeverExpandsThem) {
    const char* documents[] = {
        // Exponential expansion.
        "<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">]><m>&b;</m>",
        // A file pulled in through an external entity.
        "<!DOCTYPE m [<!ENTITY f SYSTEM \"/etc/hostname\">]><m>&f;</m>",
        // An external parameter entity.
        "<!DOCTYPE m [<!ENTITY % p SYSTEM \"/etc/hostname\"> %p;]><m/>",
    };
    for (const char* xml : documents) {
        SCOPED_TRACE(xml);
        Parsed p = parseText(xml);
        EXPECT_FALSE(p.ok);
        EXPECT_EQ(p.rec.errorCode, NSXMLParserEntityDeclarationRefusedError);
        // Any chars line would mean an entity's text reached the delegate.
        for (const std::string& e : p.rec.events) EXPECT_EQ(e.find("chars"), std::string::npos) << e;
    }
}

// The SYSTEM path does not exist, yet the parse succeeds and yields the same events as the same
// document without a DOCTYPE.
TEST(XMLParser, ReadsADocumentThatNamesAnExternalDTDWithoutFetchingIt) {
    Parsed p = parseText("<!DOCTYPE map SYSTEM \"/nonexistent/map.dtd\"><map v=\"1\">t</map>");
    ASSERT_TRUE(p.ok) << p.rec.errorCode;
    EXPECT_EQ(p.rec.events, (Events{"start-doc", "start map v=1", "chars t", "end map", "end-doc"}));
}

// Aborting at b leaves no "end b", no c or d and no end-doc. The abort is reported as one error
// with DelegateAbortedParseError.
TEST(XMLParser, DelegateAbortEndsTheParseWithoutFurtherCallbacks) {
    Parsed p = parseText("<a><b/><c>text</c><d/></a>", false, "b");
    EXPECT_FALSE(p.ok);
    EXPECT_EQ(p.rec.errorCode, NSXMLParserDelegateAbortedParseError);
    EXPECT_EQ(p.rec.errors, 1);
    EXPECT_EQ(p.rec.events, (Events{"start-doc", "start a", "start b"}));
}

// With namespaces on, each prefix mapping is reported before the start of the element that
// declares it, with the default prefix as an empty string ("map =urn:d"). The xmlns attributes
// disappear, and after "end r" the prefixes are unmapped in reverse order: p, then the default.
// With namespaces off, names stay raw and xmlns appears as an ordinary attribute.
TEST(XMLParser, NamespaceProcessingSplitsNamesWhenAskedAndOnlyThen) {
    const std::string xml = "<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:e p:k=\"v\"/></r>";
    Parsed on = parseText(xml, true);
    ASSERT_TRUE(on.ok);
    EXPECT_EQ(on.rec.events, (Events{"start-doc", "map =urn:d", "map p=urn:p", "start r {urn:d} r",
                                     "start e {urn:p} p:e p:k=v", "end e", "end r", "unmap p", "unmap ", "end-doc"}));
    Parsed off = parseText(xml);
    ASSERT_TRUE(off.ok);
    // events[0] is start-doc, so indexes 1 and 2 hold the two start lines.
    EXPECT_EQ(off.rec.events[1], "start r xmlns=urn:d xmlns:p=urn:p");
    EXPECT_EQ(off.rec.events[2], "start p:e p:k=v");
}

// 3u << 20 makes a 3 MiB body of 'x' with a 'y' every 97 characters, so a piece dropped, repeated
// or reordered would change the string. Exactly five events must result: start-doc, start d, one
// chars line holding the whole body, end d and end-doc.
TEST(XMLParser, LargeDocumentsArriveWholeAcrossReadPieces) {
    std::string body(3u << 20, 'x');
    for (size_t i = 0; i < body.size(); i += 97) body[i] = 'y';
    Parsed p = parseText("<d>" + body + "</d>");
    ASSERT_TRUE(p.ok);
    ASSERT_EQ(p.rec.events.size(), 5u);
    EXPECT_TRUE(p.rec.events[2] == "chars " + body);
}

// Null data gives a null parser. With no delegate set, "<a>" still fails with
// PrematureDocumentEndError, read through parserError().
TEST(XMLParser, NeedsDataAndAParserWithoutDelegateStillReadsTheDocument) {
    EXPECT_EQ(NSXMLParser::alloc_initWithData(nullptr), nullptr);
    NSAutoreleasePool pool;
    Ref<NSXMLParser> parser = Ref<NSXMLParser>::adopt(NSXMLParser::alloc_initWithData(NSData::dataWithBytes("<a>", 3)));
    EXPECT_FALSE(parser->parse());
    ASSERT_NE(parser->parserError(), nullptr);
    EXPECT_EQ(parser->parserError()->code(), NSXMLParserPrematureDocumentEndError);
}

}  // namespace

namespace {

// An exception thrown from a delegate callback propagates out of parse() to the caller. starts ==
// 2 shows that a and b were reported and c never was.
TEST(XMLParser, ADelegatesExceptionLeavesTheParseAndReachesTheCaller) {
    struct Thrower : NSXMLParserDelegate {
        int starts = 0;
        void parserDidStartElement(NSXMLParser*, const std::string& name, const std::string&, const std::string&,
                                   NSDictionary*) override {
            ++starts;
            if (name == "b") throw std::runtime_error("from the delegate");
        }
    } thrower;
    NSAutoreleasePool pool;
    const std::string xml = "<a><b/><c/></a>";
    Ref<NSXMLParser> parser = Ref<NSXMLParser>::adopt(
        NSXMLParser::alloc_initWithData(NSData::dataWithBytes(xml.data(), static_cast<NSUInteger>(xml.size()))));
    parser->setDelegate(&thrower);
    EXPECT_THROW(parser->parse(), std::runtime_error);
    EXPECT_EQ(thrower.starts, 2);
    // After the exception escapes parse(), lineNumber() reads 0.
    EXPECT_EQ(parser->lineNumber(), 0);
}

}  // namespace
