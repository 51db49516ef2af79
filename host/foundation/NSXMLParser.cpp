/*
 * Drives expat over an NSData buffer and turns its callbacks into delegate calls, refusing any
 * document that declares an entity. parse creates one expat parser per run, points its user data
 * at a State on its own stack and feeds the bytes in chunks. The static Callbacks read that State
 * and the parser's flags to build names and attribute dictionaries. A delegate's exception, an
 * abort or an entity declaration stops expat, and parse then turns the outcome into at most one
 * NSError through fail. expat_ is set only while parse runs, which lineNumber, columnNumber and
 * abortParsing rely on.
 */
#include "host/foundation/NSXMLParser.h"

#include <expat.h>

#include <algorithm>
#include <exception>

#include "host/foundation/NSLog.h"
#include "host/foundation/NSString.h"

namespace {

// Separates namespace, local name and prefix in the names expat reports.
constexpr XML_Char kNamespaceSeparator = '\x01';
// Expat takes lengths as int: larger documents go in pieces.
constexpr size_t kChunk = 1u << 20;

struct SplitName {
    std::string uri, local, prefix;
    std::string qualified() const { return prefix.empty() ? local : prefix + ":" + local; }
};

// No separator means a name in no namespace; one separator gives uri and local; two give uri,
// local and the prefix that XML_SetReturnNSTriplet appends. For "urn:a", "item" and "x" joined by
// the separator it returns exactly those three, and qualified() gives "x:item".
SplitName splitName(const XML_Char* name) {
    std::string s(name);
    size_t a = s.find(kNamespaceSeparator);
    if (a == std::string::npos) return {"", s, ""};
    size_t b = s.find(kNamespaceSeparator, a + 1);
    if (b == std::string::npos) return {s.substr(0, a), s.substr(a + 1), ""};
    return {s.substr(0, a), s.substr(a + 1, b - a - 1), s.substr(b + 1)};
}

}  // namespace

struct NSXMLParser::Callbacks {
    struct State {
        NSXMLParser* parser = nullptr;
        bool stopped = false;  // no more delegate calls
        bool sawElement = false;
        bool entityRefused = false;
        // A delegate's exception, carried past expat's C frames and rethrown by parse.
        std::exception_ptr pending;
    };

    // Keeps a delegate's C++ exception from unwinding through expat's C frames: the exception is
    // stored, further delegate calls are silenced, and expat is stopped so XML_Parse returns and
    // parse can rethrow it.
    template <class F>
    static void guarded(State* st, F&& f) {
        try {
            f();
        } catch (...) {
            st->pending = std::current_exception();
            st->stopped = true;
            XML_StopParser(static_cast<XML_Parser>(st->parser->expat_), XML_FALSE);
        }
    }

    static NSXMLParserDelegate* delegateOf(State* st) {
        return st->stopped || st->parser->aborted_ ? nullptr : st->parser->delegate_;
    }

    static void startElement(void* user, const XML_Char* name, const XML_Char** atts) {
        auto* st = static_cast<State*>(user);
        // Recorded even when there is no delegate, since parse uses it to tell an empty document
        // from one that ended early.
        st->sawElement = true;
        NSXMLParserDelegate* d = delegateOf(st);
        if (!d) return;
        guarded(st, [&] {
            NSXMLParser* p = st->parser;
            Ref<NSMutableDictionary> attributes = Ref<NSMutableDictionary>::adopt(new NSMutableDictionary());
            // expat passes a null-terminated array of name, value pairs, so the loop steps by two.
            // With namespaces on, keys become prefix:local, which drops the URI from the key.
            for (const XML_Char** a = atts; a && a[0] && a[1]; a += 2) {
                std::string key = p->processNamespaces_ ? splitName(a[0]).qualified() : std::string(a[0]);
                attributes->setObject(NSString::stringWithUTF8String(a[1]), key);
            }
            if (p->processNamespaces_) {
                SplitName n = splitName(name);
                d->parserDidStartElement(p, n.local, n.uri, n.qualified(), attributes);
            } else {
                d->parserDidStartElement(p, name, "", "", attributes);
            }
        });
    }

    static void endElement(void* user, const XML_Char* name) {
        auto* st = static_cast<State*>(user);
        NSXMLParserDelegate* d = delegateOf(st);
        if (!d) return;
        guarded(st, [&] {
            if (st->parser->processNamespaces_) {
                SplitName n = splitName(name);
                d->parserDidEndElement(st->parser, n.local, n.uri, n.qualified());
            } else {
                d->parserDidEndElement(st->parser, name, "", "");
            }
        });
    }

    // expat's text is not null-terminated, and one run of text may come in several calls; exactly
    // len bytes are copied and empty pieces are skipped.
    static void characters(void* user, const XML_Char* s, int len) {
        auto* st = static_cast<State*>(user);
        NSXMLParserDelegate* d = delegateOf(st);
        if (d && len > 0)
            guarded(st, [&] { d->parserFoundCharacters(st->parser, std::string(s, static_cast<size_t>(len))); });
    }

    static void startNamespace(void* user, const XML_Char* prefix, const XML_Char* uri) {
        auto* st = static_cast<State*>(user);
        NSXMLParserDelegate* d = delegateOf(st);
        if (d) guarded(st, [&] { d->parserDidStartMappingPrefix(st->parser, prefix ? prefix : "", uri ? uri : ""); });
    }

    static void endNamespace(void* user, const XML_Char* prefix) {
        auto* st = static_cast<State*>(user);
        NSXMLParserDelegate* d = delegateOf(st);
        if (d) guarded(st, [&] { d->parserDidEndMappingPrefix(st->parser, prefix ? prefix : ""); });
    }

    // Any entity declaration ends the parse: nothing declared in a document
    // is expanded or fetched.
    static void entityDeclaration(void* user, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                                  const XML_Char*, const XML_Char*, const XML_Char*) {
        // There is no delegate check here: the refusal happens whether or not anyone listens, and
        // the declaration's name and value are ignored.
        auto* st = static_cast<State*>(user);
        st->entityRefused = true;
        st->stopped = true;
        XML_StopParser(static_cast<XML_Parser>(st->parser->expat_), XML_FALSE);
    }
};

NSXMLParser* NSXMLParser::alloc_initWithData(NSData* data) {
    return lqAllocInit<NSXMLParser>([&](NSXMLParser* p) { return p->initWithData(data); });
}

bool NSXMLParser::initWithData(NSData* data) {
    if (!data) return false;
    data_ = data;
    return true;
}

NSXMLParser::~NSXMLParser() = default;

std::string NSXMLParser::description() const {
    return lqFormat("<%s = %p | %u bytes>", className().c_str(), static_cast<const void*>(this),
                    data_ ? data_->length() : 0u);
}

NSInteger NSXMLParser::lineNumber() const {
    return expat_ ? static_cast<NSInteger>(XML_GetCurrentLineNumber(static_cast<XML_Parser>(expat_))) : 0;
}

NSInteger NSXMLParser::columnNumber() const {
    return expat_ ? static_cast<NSInteger>(XML_GetCurrentColumnNumber(static_cast<XML_Parser>(expat_))) : 0;
}

// Does nothing outside a parse or when already aborted. The flag goes up before expat is stopped,
// so delegateOf silences further callbacks and parse reports a delegate abort.
void NSXMLParser::abortParsing() {
    if (!expat_ || aborted_) return;
    aborted_ = true;
    XML_StopParser(static_cast<XML_Parser>(expat_), XML_FALSE);
}

// The position is read while expat still exists, so the message names where the error happened.
// The error is stored for parserError before the delegate hears of it.
void NSXMLParser::fail(NSInteger code, const std::string& description) {
    std::string where =
        lqFormat("line %ld, column %ld: ", static_cast<long>(lineNumber()), static_cast<long>(columnNumber()));
    error_ = NSError::errorWithDomain(NSXMLParserErrorDomain, code, where + description);
    if (delegate_) delegate_->parserParseErrorOccurred(this, error_);
}

bool NSXMLParser::parse() {
    // A delegate may drop its last reference to us from a callback.
    Ref<NSXMLParser> keep(this);
    error_ = nullptr;
    aborted_ = false;

    XML_Parser p = processNamespaces_ ? XML_ParserCreateNS(nullptr, kNamespaceSeparator) : XML_ParserCreate(nullptr);
    if (!p) {
        fail(NSXMLParserOutOfMemoryError, "out of memory");
        return false;
    }
    // Freed on every way out, a delegate's exception included.
    struct Release {
        NSXMLParser* self;
        XML_Parser p;
        ~Release() {
            // Cleared before the free, so no later caller reads a position from, or stops, a freed
            // parser.
            self->expat_ = nullptr;
            XML_ParserFree(p);
        }
    } release{this, p};

    Callbacks::State state;
    state.parser = this;
    XML_SetUserData(p, &state);
    if (processNamespaces_) XML_SetReturnNSTriplet(p, 1);
    XML_SetElementHandler(p, Callbacks::startElement, Callbacks::endElement);
    XML_SetCharacterDataHandler(p, Callbacks::characters);
    if (processNamespaces_ && reportPrefixes_)
        XML_SetNamespaceDeclHandler(p, Callbacks::startNamespace, Callbacks::endNamespace);
    // Installed regardless of the flags or the delegate, so every entity declaration is refused.
    XML_SetEntityDeclHandler(p, Callbacks::entityDeclaration);
    // No external DTD or parameter entity is ever read.
    XML_SetParamEntityParsing(p, XML_PARAM_ENTITY_PARSING_NEVER);
    expat_ = p;

    if (delegate_) delegate_->parserDidStartDocument(this);

    const char* bytes = data_ ? reinterpret_cast<const char*>(data_->bytes()) : "";
    size_t left = data_ ? data_->length() : 0;
    bool ok = true;
    // Feeds at most kChunk bytes per call so each length fits expat's int, and flags the final
    // call. A 2.5 MiB document goes as 1 MiB, 1 MiB, then 0.5 MiB marked final. Empty or missing
    // data still makes one final call of zero bytes, so expat can report the missing root element.
    do {
        size_t n = std::min(left, kChunk);
        bool last = n == left;
        if (aborted_ || XML_Parse(p, bytes, static_cast<int>(n), last ? XML_TRUE : XML_FALSE) != XML_STATUS_OK) {
            ok = false;
            break;
        }
        bytes += n;
        left -= n;
    } while (left > 0);

    // A delegate's exception outranks any error report: it leaves from here, and Release still
    // frees the parser on the way out.
    if (state.pending) std::rethrow_exception(state.pending);
    if (!ok) {
        state.stopped = true;
        // The specific causes are checked first. After a refused entity or an abort, expat only
        // reports that it was stopped, so its error code describes the document only in the
        // remaining cases.
        XML_Error code = XML_GetErrorCode(p);
        if (state.entityRefused) {
            fail(NSXMLParserEntityDeclarationRefusedError, "entity declarations are not accepted");
        } else if (aborted_) {
            fail(NSXMLParserDelegateAbortedParseError, "parse aborted by the delegate");
        } else if (code == XML_ERROR_NO_MEMORY) {
            fail(NSXMLParserOutOfMemoryError, XML_ErrorString(code));
        } else if (code == XML_ERROR_NO_ELEMENTS) {
            // If expat reports no element after a start tag was seen, the input ended early; if
            // none was ever seen, the document was empty.
            fail(state.sawElement ? NSXMLParserPrematureDocumentEndError : NSXMLParserEmptyDocumentError,
                 XML_ErrorString(code));
        } else {
            fail(NSXMLParserNotWellFormedError, XML_ErrorString(code));
        }
    } else if (delegate_) {
        delegate_->parserDidEndDocument(this);
    }
    return ok;
}
