// Well-formedness and size checks on the bytes of every answer, fed from
// the runtime's receive step (fpreparerecv) before it parses them. The
// runtime alone accepts much that is not XML: end tags that do not match,
// undefined entities, DTDs, references to characters that XML forbids,
// bytes that are not UTF-8. Reading such an answer gives records lost or
// altered, so the first fault ends the answer with an error of its own.
#include "SoapAnswerCheck.h"

#include <stdint.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "soapH.h"

static_assert(kSoapAnswerNotWellFormed == SOAP_SYNTAX_ERROR, "the runtime's syntax error");

namespace {

std::atomic<size_t> g_limit{0};
size_t Limit() {
    size_t l = g_limit;
    return l ? l : kSoapMaxAnswerBytes;
}

bool IsSpace(uint32_t c) { return c == 0x20 || c == 0x9 || c == 0xA || c == 0xD; }

bool IsXmlChar(uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsNameStart(uint32_t c) {
    if (c < 0x80)
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':';
    return (c >= 0xC0 && c <= 0xD6) || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) ||
           (c >= 0x370 && c <= 0x37D) || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) ||
           (c >= 0x2070 && c <= 0x218F) || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) ||
           (c >= 0xF900 && c <= 0xFDCF) || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

void AppendUtf8(std::string& s, uint32_t c) {
    if (c < 0x80) {
        s += (char)c;
    } else if (c < 0x800) {
        s += (char)(0xC0 | (c >> 6));
        s += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        s += (char)(0xE0 | (c >> 12));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    } else {
        s += (char)(0xF0 | (c >> 18));
        s += (char)(0x80 | ((c >> 12) & 0x3F));
        s += (char)(0x80 | ((c >> 6) & 0x3F));
        s += (char)(0x80 | (c & 0x3F));
    }
}

// A qualified name: one colon at most, with a name on either side.
bool SplitQName(const std::string& name, std::string* prefix) {
    size_t colon = name.find(':');
    prefix->clear();
    if (colon == std::string::npos)
        return true;
    if (colon == 0 || colon + 1 == name.size() || name.find(':', colon + 1) != std::string::npos)
        return false;
    prefix->assign(name, 0, colon);
    return true;
}

// The XML declaration's pseudo-attributes: version, then an optional
// encoding (only UTF-8 is read right), then an optional standalone.
bool XmlDeclOk(const std::string& d) {
    size_t i = 0;
    int step = 0;
    while (i < d.size()) {
        size_t nameStart = i;
        while (i < d.size() && d[i] != '=' && !IsSpace((unsigned char)d[i]))
            ++i;
        std::string name = d.substr(nameStart, i - nameStart);
        while (i < d.size() && IsSpace((unsigned char)d[i]))
            ++i;
        if (i >= d.size() || d[i] != '=')
            return false;
        ++i;
        while (i < d.size() && IsSpace((unsigned char)d[i]))
            ++i;
        if (i >= d.size() || (d[i] != '"' && d[i] != '\''))
            return false;
        char q = d[i++];
        size_t valueStart = i;
        while (i < d.size() && d[i] != q)
            ++i;
        if (i >= d.size())
            return false;
        std::string value = d.substr(valueStart, i - valueStart);
        ++i;
        if (i < d.size() && !IsSpace((unsigned char)d[i]))
            return false;
        while (i < d.size() && IsSpace((unsigned char)d[i]))
            ++i;
        if (name == "version" && step == 0) {
            if (value.size() < 3 || value.compare(0, 2, "1.") != 0 ||
                value.find_first_not_of("0123456789", 2) != std::string::npos)
                return false;
            step = 1;
        } else if (name == "encoding" && step == 1) {
            if (_stricmp(value.c_str(), "UTF-8") != 0)
                return false;
            step = 2;
        } else if (name == "standalone" && step >= 1 && step <= 2) {
            if (value != "yes" && value != "no")
                return false;
            step = 3;
        } else {
            return false;
        }
    }
    return step >= 1;
}

class AnswerCheck {
public:
    void Reset() { *this = AnswerCheck(); }
    int Verdict() const { return m_verdict; }
    // The runtime has read the HTTP header: the body follows, unless the
    // header already failed the answer (an HTTP error status), whose body
    // is not read as XML.
    // `declared` is the body's length from the header (0 when the header
    // gives none or the body comes in chunks).
    void HeaderParsed(int rc, size_t declared) {
        if (m_phase != kHeader)
            return;
        m_phase = rc ? kIgnore : kBody;
        m_declared = declared;
        // The runtime turns a header it cannot take into the answer's HTTP
        // status; a compressed body is refused by its own code.
        if (rc == SOAP_ZLIB_ERROR)
            m_verdict = rc;
    }

    // Checks n more bytes; returns the verdict (0 while all is well).
    int Feed(const char* data, size_t n) {
        if (m_verdict)
            return m_verdict;
        if (m_phase == kUnknown) {
            // The runtime takes an answer that starts with a letter for an
            // HTTP header and parses it; the body follows that.
            size_t i = 0;
            while (i < n && IsSpace((unsigned char)data[i]))
                ++i;
            if (i == n)
                return 0;
            unsigned char c = (unsigned char)data[i];
            m_phase = ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) ? kHeader : kBody;
        }
        if (m_phase == kHeader) {
            // Counted as received: the first piece may hold part of the body too.
            m_headerBytes += n;
            return m_headerBytes > kSoapMaxAnswerHeaderBytes ? m_verdict = kSoapAnswerTooLarge : 0;
        }
        // The body ends at its declared length; what a server sends past it
        // is not part of the answer.
        if (m_declared) {
            if (m_bytes >= m_declared)
                return 0;
            n = std::min(n, m_declared - m_bytes);
        }
        m_bytes += n;
        if (m_bytes > Limit())
            return m_verdict = kSoapAnswerTooLarge;
        if (m_phase == kIgnore)
            return 0;
        for (size_t i = 0; i < n && !m_verdict; ++i) {
            unsigned char b = (unsigned char)data[i];
            if (m_need == 0 && b < 0x80) {
                // Plain text and the rest of a name go straight through.
                if (m_state == kContent && (b >= 0x20 || b == 0x9 || b == 0xA || b == 0xD) && b != '<' && b != '&' &&
                    b != ']' && b != '>') {
                    m_brackets = 0;
                    continue;
                }
                if ((m_state == kStartName || m_state == kEndName || m_state == kAttrName) && !m_name.empty() &&
                    IsNameChar(b)) {
                    m_name += (char)b;
                    continue;
                }
                if (m_state == kAttrValue && b >= 0x20 && b != '<' && b != '&' && b != m_quote) {
                    ++m_valueLength;
                    continue;
                }
                Char(b);
            } else {
                Byte(b);
            }
        }
        // A body that ends before its document does was cut short.
        if (!m_verdict && m_declared && m_bytes == m_declared && m_phase == kBody && m_state != kEpilog)
            m_verdict = kSoapAnswerNotWellFormed;
        return m_verdict;
    }

private:
    enum Phase { kUnknown, kHeader, kBody, kIgnore };
    enum State {
        kBegin, kProlog, kEpilog, kContent, kLt, kBang, kComment, kCommentEnd, kCData, kPiTarget, kPiBody,
        kPiQuestion, kPiEnd, kStartName, kAttrs, kAttrName, kAttrEq, kAttrQuote, kAttrValue, kEmpty, kEndName,
        kEndSpace, kRef, kCharRef, kEntityName
    };

    void Fail() { m_verdict = kSoapAnswerNotWellFormed; }

    // UTF-8: shortest form only, no surrogates, nothing above U+10FFFF.
    void Byte(unsigned char b) {
        if (m_need == 0) {
            if (b >= 0xC2 && b <= 0xDF) {
                m_need = 1, m_cp = b & 0x1F, m_min = 0x80;
            } else if (b >= 0xE0 && b <= 0xEF) {
                m_need = 2, m_cp = b & 0x0F, m_min = 0x800;
            } else if (b >= 0xF0 && b <= 0xF4) {
                m_need = 3, m_cp = b & 0x07, m_min = 0x10000;
            } else {
                Fail();
            }
            return;
        }
        if ((b & 0xC0) != 0x80)
            return Fail();
        m_cp = (m_cp << 6) | (b & 0x3F);
        if (--m_need)
            return;
        if (m_cp < m_min || (m_cp >= 0xD800 && m_cp <= 0xDFFF) || m_cp > 0x10FFFF)
            return Fail();
        Char(m_cp);
    }

    void Char(uint32_t c) {
        if (!IsXmlChar(c))
            return Fail();
        switch (m_state) {
        case kBegin:
            m_state = kProlog;
            m_atStart = true;
            if (c == 0xFEFF)  // byte order mark
                return;
            return Char(c);
        case kProlog:
        case kEpilog:
            if (c == '<') {
                m_outer = m_state;
                m_state = kLt;
                return;
            }
            if (!IsSpace(c))
                Fail();
            m_atStart = false;
            return;
        case kContent:
            if (c == '<') {
                m_outer = kContent;
                m_state = kLt;
            } else if (c == '&') {
                m_refReturn = kContent;
                m_state = kRef;
            } else if (c == '>' && m_brackets >= 2) {
                Fail();  // "]]>" in text
            }
            m_brackets = c == ']' ? m_brackets + 1 : 0;
            return;
        case kLt:
            m_name.clear();
            if (c == '/') {
                if (m_outer != kContent)
                    return Fail();
                m_state = kEndName;
            } else if (c == '!') {
                m_state = kBang;
            } else if (c == '?') {
                m_state = kPiTarget;
            } else if (IsNameStart(c)) {
                if (m_outer == kEpilog)
                    return Fail();  // a second root
                AppendUtf8(m_name, c);
                m_state = kStartName;
                m_attrNames.clear();
                m_usedPrefixes.clear();
            } else {
                Fail();
            }
            if (m_state != kPiTarget)
                m_atStart = false;
            return;
        case kBang: {
            // "<!--" or, inside an element, "<![CDATA["; a DTD or anything
            // else is refused.
            m_name += (char)c;
            static const char kCdata[] = "[CDATA[";
            if (m_name == "--") {
                m_dashes = 0;
                m_state = kComment;
            } else if (m_outer == kContent && m_name == kCdata) {
                m_brackets = 0;
                m_state = kCData;
            } else if (m_name != std::string("--").substr(0, m_name.size()) &&
                       (m_outer != kContent || m_name != std::string(kCdata).substr(0, m_name.size()))) {
                Fail();
            }
            return;
        }
        case kComment:
            if (c == '-') {
                if (++m_dashes == 2)
                    m_state = kCommentEnd;
            } else {
                m_dashes = 0;
            }
            return;
        case kCommentEnd:
            if (c != '>')
                return Fail();  // "--" inside a comment
            m_state = m_outer;
            return;
        case kCData:
            if (c == '>' && m_brackets >= 2)
                m_state = kContent;
            m_brackets = c == ']' ? m_brackets + 1 : 0;
            return;
        case kPiTarget:
            if (m_name.empty() ? IsNameStart(c) : IsNameChar(c)) {
                AppendUtf8(m_name, c);
                return;
            }
            if (m_name.empty() || (!IsSpace(c) && c != '?'))
                return Fail();
            if (_stricmp(m_name.c_str(), "xml") == 0) {
                // The declaration only as the very first thing.
                if (m_name != "xml" || !m_atStart)
                    return Fail();
                m_inDecl = true;
                m_decl.clear();
            }
            m_atStart = false;
            m_state = c == '?' ? kPiEnd : kPiBody;
            return;
        case kPiBody:
            if (c == '?')
                m_state = kPiQuestion;
            else
                AddDecl(c);
            return;
        case kPiQuestion:
            if (c == '>')
                return EndPi();
            if (c != '?') {
                AddDecl('?');
                AddDecl(c);
                m_state = kPiBody;
            } else {
                AddDecl('?');
            }
            return;
        case kPiEnd:
            if (c != '>')
                return Fail();
            return EndPi();
        case kStartName:
            if (IsNameChar(c)) {
                AppendUtf8(m_name, c);
                return;
            }
            if (!SplitQName(m_name, &m_prefix))
                return Fail();
            m_elementName = m_name;
            if (!m_prefix.empty())
                m_usedPrefixes.push_back(m_prefix);
            m_spaced = false;
            m_state = kAttrs;
            return Char(c);
        case kAttrs:
            if (IsSpace(c)) {
                m_spaced = true;
            } else if (c == '>') {
                OpenElement(false);
            } else if (c == '/') {
                m_state = kEmpty;
            } else if (IsNameStart(c) && m_spaced) {
                m_name.clear();
                AppendUtf8(m_name, c);
                m_state = kAttrName;
            } else {
                Fail();
            }
            return;
        case kAttrName:
            if (IsNameChar(c)) {
                AppendUtf8(m_name, c);
                return;
            }
            m_state = kAttrEq;
            return Char(c);
        case kAttrEq:
            if (c == '=')
                m_state = kAttrQuote;
            else if (!IsSpace(c))
                Fail();
            return;
        case kAttrQuote:
            if (c == '"' || c == '\'') {
                m_quote = c;
                m_valueLength = 0;
                m_state = kAttrValue;
            } else if (!IsSpace(c)) {
                Fail();
            }
            return;
        case kAttrValue:
            if (c == m_quote)
                return EndAttribute();
            if (c == '<')
                return Fail();
            ++m_valueLength;
            if (c == '&') {
                m_refReturn = kAttrValue;
                m_state = kRef;
            }
            return;
        case kEmpty:
            if (c != '>')
                return Fail();
            OpenElement(true);
            return;
        case kEndName:
            if (m_name.empty() ? IsNameStart(c) : IsNameChar(c)) {
                AppendUtf8(m_name, c);
                return;
            }
            m_state = kEndSpace;
            return Char(c);
        case kEndSpace:
            if (c == '>')
                CloseElement(m_name);
            else if (!IsSpace(c))
                Fail();
            return;
        case kRef:
            m_name.clear();
            m_refValue = 0;
            m_refDigits = 0;
            m_refHex = false;
            if (c == '#') {
                m_state = kCharRef;
            } else if (IsNameStart(c)) {
                AppendUtf8(m_name, c);
                m_state = kEntityName;
            } else {
                Fail();
            }
            return;
        case kCharRef: {
            if (c == 'x' && !m_refHex && m_refDigits == 0 && m_name.empty()) {
                m_refHex = true;
                m_name = "x";
                return;
            }
            if (c == ';') {
                if (m_refDigits == 0 || !IsXmlChar(m_refValue))
                    return Fail();
                m_state = m_refReturn;
                return;
            }
            int d = -1;
            if (c >= '0' && c <= '9')
                d = (int)(c - '0');
            else if (m_refHex && c >= 'a' && c <= 'f')
                d = (int)(c - 'a' + 10);
            else if (m_refHex && c >= 'A' && c <= 'F')
                d = (int)(c - 'A' + 10);
            if (d < 0)
                return Fail();
            ++m_refDigits;
            if (m_refValue <= 0x10FFFF)
                m_refValue = m_refValue * (m_refHex ? 16 : 10) + (uint32_t)d;
            return;
        }
        case kEntityName:
            if (IsNameChar(c) && m_name.size() < 8) {
                AppendUtf8(m_name, c);
                return;
            }
            // No DTD, so only XML's own five entities exist.
            if (c != ';' || (m_name != "lt" && m_name != "gt" && m_name != "amp" && m_name != "quot" &&
                             m_name != "apos"))
                return Fail();
            m_state = m_refReturn;
            return;
        }
    }

    void AddDecl(uint32_t c) {
        if (!m_inDecl)
            return;
        if (m_decl.size() > 256)
            return Fail();
        AppendUtf8(m_decl, c);
    }

    void EndPi() {
        if (m_inDecl) {
            m_inDecl = false;
            size_t b = m_decl.find_first_not_of(" \t\r\n");
            if (!XmlDeclOk(b == std::string::npos ? std::string() : m_decl.substr(b)))
                return Fail();
        }
        m_state = m_outer;
    }

    void EndAttribute() {
        if (!m_attrNames.insert(m_name).second)
            return Fail();  // the same attribute twice
        if (m_allAttrNames.insert(m_name).second && m_allAttrNames.size() > kSoapMaxAttributeNames) {
            m_verdict = kSoapAnswerTooLarge;
            return;
        }
        std::string prefix;
        if (!SplitQName(m_name, &prefix))
            return Fail();
        if (m_name == "xmlns" || prefix == "xmlns") {
            std::string declared = prefix.empty() ? std::string() : m_name.substr(6);
            if (!declared.empty()) {
                // A prefix cannot be undeclared, and xmlns itself is reserved.
                if (m_valueLength == 0 || declared == "xmlns")
                    return Fail();
                m_prefixes.emplace_back(declared, m_open.size() + 1);
            }
        } else if (!prefix.empty() && prefix != "xml") {
            m_usedPrefixes.push_back(prefix);
        }
        m_spaced = false;
        m_state = kAttrs;
    }

    bool Declared(const std::string& prefix) const {
        for (auto it = m_prefixes.rbegin(); it != m_prefixes.rend(); ++it)
            if (it->first == prefix)
                return true;
        return false;
    }

    void OpenElement(bool empty) {
        for (const std::string& p : m_usedPrefixes)
            if (p != "xml" && !Declared(p))
                return Fail();  // a prefix without its namespace
        if (m_open.size() >= kSoapMaxAnswerDepth) {
            m_verdict = kSoapAnswerTooLarge;
            return;
        }
        m_open.push_back(m_names.size());
        m_names += m_elementName;
        if (empty)
            return CloseElement(m_elementName);
        m_brackets = 0;
        m_state = kContent;
    }

    void CloseElement(const std::string& name) {
        if (m_open.empty())
            return Fail();
        size_t start = m_open.back();
        if (m_names.size() - start != name.size() || m_names.compare(start, name.size(), name) != 0)
            return Fail();  // the end tag of another element
        m_names.resize(start);
        while (!m_prefixes.empty() && m_prefixes.back().second == m_open.size())
            m_prefixes.pop_back();
        m_open.pop_back();
        m_brackets = 0;
        m_state = m_open.empty() ? kEpilog : kContent;
    }

    Phase m_phase = kUnknown;
    int m_verdict = 0;
    size_t m_bytes = 0;
    size_t m_headerBytes = 0;
    size_t m_declared = 0;
    // UTF-8 decoding
    int m_need = 0;
    uint32_t m_cp = 0;
    uint32_t m_min = 0;
    // XML
    State m_state = kBegin;
    State m_outer = kProlog;       // where a markup construct returns to
    State m_refReturn = kContent;  // where a reference returns to
    bool m_atStart = false;        // nothing read yet but a byte order mark
    bool m_inDecl = false;
    bool m_spaced = false;
    int m_brackets = 0;
    int m_dashes = 0;
    uint32_t m_quote = 0;
    size_t m_valueLength = 0;
    uint32_t m_refValue = 0;
    int m_refDigits = 0;
    bool m_refHex = false;
    std::string m_name;
    std::string m_elementName;
    std::string m_prefix;
    std::string m_decl;
    std::unordered_set<std::string> m_attrNames;     // of the start tag being read
    std::unordered_set<std::string> m_allAttrNames;  // of the whole answer
    std::vector<std::string> m_usedPrefixes;
    std::string m_names;        // names of the open elements, one after another
    std::vector<size_t> m_open;  // where each open element's name starts in m_names
    std::vector<std::pair<std::string, size_t>> m_prefixes;  // declared prefix, depth of its element
};

const char kPluginId[] = "nimbrel-answer-check";

void DeleteCheck(struct soap*, struct soap_plugin* p) { delete static_cast<AnswerCheck*>(p->data); }

int CopyCheck(struct soap*, struct soap_plugin* dst, struct soap_plugin*) {
    dst->data = new (std::nothrow) AnswerCheck;
    return dst->data ? SOAP_OK : SOAP_EOM;
}

int CreateCheck(struct soap*, struct soap_plugin* p, void*) {
    p->id = kPluginId;
    p->data = new (std::nothrow) AnswerCheck;
    p->fcopy = CopyCheck;
    p->fdelete = DeleteCheck;
    return p->data ? SOAP_OK : SOAP_EOM;
}

AnswerCheck* CheckOf(struct soap* soap) { return static_cast<AnswerCheck*>(soap_lookup_plugin(soap, kPluginId)); }

std::atomic<int (*)(struct soap*)> g_runtimeParse{nullptr};

int StartAnswer(struct soap* soap) {
    if (AnswerCheck* check = CheckOf(soap))
        check->Reset();
    return SOAP_OK;
}

int CheckBytes(struct soap* soap, const char* data, size_t n) {
    AnswerCheck* check = CheckOf(soap);
    return check ? check->Feed(data, n) : SOAP_OK;
}

int ParseHttpHeader(struct soap* soap) {
    int rc = g_runtimeParse.load()(soap);
    if (AnswerCheck* check = CheckOf(soap))
        check->HeaderParsed(rc, (soap->imode & SOAP_IO) == SOAP_IO_CHUNK ? 0 : (size_t)soap->length);
    return rc;
}

// Some of the runtime's readers report any end of input as SOAP_EOF (or
// succeed when the fault lies past what they read): the checks' verdict is
// what the answer ends with, unless an HTTP error status already failed it.
int KeepVerdict(struct soap* soap) {
    AnswerCheck* check = CheckOf(soap);
    if (!check || !check->Verdict())
        return SOAP_OK;
    if (soap->error >= 300 && soap->error < 600)
        return SOAP_OK;
    return check->Verdict();
}

// Strict reading refuses unknown elements unless this says otherwise; they
// are skipped, except one that must be understood.
int SkipUnknown(struct soap* soap, const char*) {
    return soap->mustUnderstand && !soap->other ? SOAP_MUSTUNDERSTAND : SOAP_OK;
}

}  // namespace

void SetSoapAnswerLimitForTest(size_t bytes) { g_limit = bytes; }

void InstallSoapAnswerChecks(struct soap* soap) {
    soap_register_plugin_arg(soap, CreateCheck, nullptr);
    if (!g_runtimeParse.load() && soap->fparse != ParseHttpHeader)
        g_runtimeParse = soap->fparse;
    soap->fparse = ParseHttpHeader;
    soap->fprepareinitrecv = StartAnswer;
    soap->fpreparerecv = CheckBytes;
    soap->fdisconnect = KeepVerdict;
    soap->fignore = SkipUnknown;
    soap_set_imode(soap, SOAP_XML_STRICT);
    // Lists end where memory and the size bound end, not at the runtime's
    // default of 100,000 entries.
    soap->maxoccurs = (size_t)-1;
}
