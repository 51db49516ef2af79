// The event-driven XML parser: it walks a document once and tells its
// delegate about each element start and end, the character data between
// them, and the first error. External entities are never loaded and
// documents that declare entities are refused, whatever the flags say: files
// read this way come from the game's resources, and a declaration is either a
// mistake or an attempt to make the parser read or expand something else.
#pragma once

#include <cstdint>
#include <string>

#include "host/foundation/NSData.h"
#include "host/foundation/NSDictionary.h"
#include "host/foundation/NSError.h"
#include "host/foundation/NSFoundationTypes.h"
#include "host/foundation/NSObject.h"

class NSXMLParser;

inline const char* const NSXMLParserErrorDomain = "NSXMLParserErrorDomain";

enum NSXMLParserError : NSInteger {
    NSXMLParserInternalError = 1,
    NSXMLParserOutOfMemoryError = 2,
    NSXMLParserEmptyDocumentError = 4,
    NSXMLParserPrematureDocumentEndError = 5,
    // Anything else the document gets wrong; the description says what and where.
    NSXMLParserNotWellFormedError = 6,
    // The document declares entities (refused, see above).
    NSXMLParserEntityDeclarationRefusedError = 7,
    NSXMLParserDelegateAbortedParseError = 512,
};

// Every callback is optional; the defaults do nothing. Names arrive as UTF-8.
// Without namespace processing, `elementName` is the name as written and
// `namespaceURI` and `qualifiedName` are empty; with it, `elementName` is the
// local name, `namespaceURI` the namespace and `qualifiedName` the prefixed
// name. `attributes` maps attribute names to NSString values; it lives for the
// call (retain it to keep it).
class NSXMLParserDelegate {
public:
    virtual ~NSXMLParserDelegate() = default;
    virtual void parserDidStartDocument(NSXMLParser* parser) { (void)parser; }
    virtual void parserDidEndDocument(NSXMLParser* parser) { (void)parser; }
    virtual void parserDidStartElement(NSXMLParser* parser, const std::string& elementName,
                                       const std::string& namespaceURI, const std::string& qualifiedName,
                                       NSDictionary* attributes) {
        (void)parser, (void)elementName, (void)namespaceURI, (void)qualifiedName, (void)attributes;
    }
    virtual void parserDidEndElement(NSXMLParser* parser, const std::string& elementName,
                                     const std::string& namespaceURI, const std::string& qualifiedName) {
        (void)parser, (void)elementName, (void)namespaceURI, (void)qualifiedName;
    }
    // Only with shouldReportNamespacePrefixes; the default namespace has an empty prefix.
    virtual void parserDidStartMappingPrefix(NSXMLParser* parser, const std::string& prefix,
                                             const std::string& namespaceURI) {
        (void)parser, (void)prefix, (void)namespaceURI;
    }
    virtual void parserDidEndMappingPrefix(NSXMLParser* parser, const std::string& prefix) {
        (void)parser, (void)prefix;
    }
    // Character data may arrive in several pieces; entity references are already replaced.
    virtual void parserFoundCharacters(NSXMLParser* parser, const std::string& string) { (void)parser, (void)string; }
    // At most once per parse; the parse stops after it.
    virtual void parserParseErrorOccurred(NSXMLParser* parser, NSError* parseError) { (void)parser, (void)parseError; }
};

class NSXMLParser : public NSObject {
public:
    // Owned by the caller; null without data.
    static NSXMLParser* alloc_initWithData(NSData* data);

    virtual bool initWithData(NSData* data);

    // Not retained.
    NSXMLParserDelegate* delegate() const { return delegate_; }
    void setDelegate(NSXMLParserDelegate* delegate) { delegate_ = delegate; }

    bool shouldProcessNamespaces() const { return processNamespaces_; }
    void setShouldProcessNamespaces(bool v) { processNamespaces_ = v; }
    bool shouldReportNamespacePrefixes() const { return reportPrefixes_; }
    void setShouldReportNamespacePrefixes(bool v) { reportPrefixes_ = v; }
    // Kept for callers that set it; external entities are never resolved.
    bool shouldResolveExternalEntities() const { return resolveExternalEntities_; }
    void setShouldResolveExternalEntities(bool v) { resolveExternalEntities_ = v; }

    // Runs the whole document through the delegate: YES when it was read to
    // its end without error.
    bool parse();
    // From a delegate callback: stops the parse, which then fails with
    // NSXMLParserDelegateAbortedParseError.
    void abortParsing();

    // The error that ended the last parse, or null.
    NSError* parserError() const { return error_; }
    // Where the parser is (1-based line, 0-based column), during a callback.
    NSInteger lineNumber() const;
    NSInteger columnNumber() const;

    std::string description() const override;

    // Expat's callbacks land here; not for other callers.
    struct Callbacks;

protected:
    ~NSXMLParser() override;

private:
    void fail(NSInteger code, const std::string& description);

    Ref<NSData> data_;
    NSXMLParserDelegate* delegate_ = nullptr;  // not owned
    bool processNamespaces_ = false;
    bool reportPrefixes_ = false;
    bool resolveExternalEntities_ = false;
    bool aborted_ = false;
    Ref<NSError> error_;
    void* expat_ = nullptr;  // the running parse's XML_Parser
};
