/*
 * Decides whether a document is well-formed XML in UTF-8 by walking a single cursor through it.
 * IsWellFormed() builds a Checker for one document, whose run takes the prolog, the element tree
 * and whatever trails it in that order. The parsing methods share the cursor: each expects it at
 * the start of its construct and on success leaves it just behind. The first failure stores a
 * reason and is passed up as false, which ends the walk. Nesting is kept in a list of open tag
 * names instead of recursion.
 */
#include "xml_check.h"

#include <cstring>
#include <set>
#include <vector>

namespace fuzz {
namespace {

// Decodes one UTF-8 character at p; 0 bytes when the sequence is invalid
// (overlong, surrogate, past U+10FFFF, cut short).
size_t DecodeUtf8(const std::string& s, size_t p, unsigned& cp) {
    // The caller must make sure that p lies inside the string.
    unsigned char c = (unsigned char)s[p];
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t n;
    unsigned min;
    if ((c & 0xE0) == 0xC0) {
        n = 2, cp = c & 0x1F, min = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        n = 3, cp = c & 0x0F, min = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        n = 4, cp = c & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (p + n > s.size()) return 0;
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and ends as
    // 0x20AC.
    for (size_t i = 1; i < n; ++i) {
        unsigned char t = (unsigned char)s[p + i];
        if ((t & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (t & 0x3F);
    }
    // The minimum for the length catches overlong forms: C0 AF decodes to 0x2F, which is below
    // 0x80 and so refused.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

// Tab, line feed and carriage return are the only control characters below 0x20 let through, so a
// zero byte in the text fails too.
bool IsXmlChar(unsigned cp) {
    return cp == 0x9 || cp == 0xA || cp == 0xD || (cp >= 0x20 && cp <= 0xD7FF) ||
           (cp >= 0xE000 && cp <= 0xFFFD) || (cp >= 0x10000 && cp <= 0x10FFFF);
}

// Works on bytes: those from 0x80 up are accepted, so a multi-byte letter passes piece by piece.
// The colon counts as well, which keeps a prefix as part of the name.
bool IsNameStart(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ':' || c >= 0x80;
}
bool IsNameChar(unsigned char c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
}
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Keeps a reference to the document, which must outlive it, and serves for one run because the
// cursor is not reset.
class Checker {
public:
    explicit Checker(const std::string& d) : s(d) {}

    // Fills why on failure only, with the byte offset where the cursor stopped. "<a></b>" gives
    // "mismatched end tag at 7", as the end tag has been read by then.
    bool Run(std::string* why) {
        bool ok = Document();
        if (!ok && why) *why = reason + " at " + std::to_string(p);
        return ok;
    }

private:
    const std::string& s;
    size_t p = 0;
    std::string reason;

    // Returns false so that callers can record the reason and leave in one statement.
    bool Fail(const char* r) {
        reason = r;
        return false;
    }
    // The cursor may stand at the end, where the comparison just fails; beyond it, compare() would
    // throw.
    bool At(const char* lit) const { return s.compare(p, strlen(lit), lit) == 0; }
    void SkipSpace() {
        while (p < s.size() && IsSpace(s[p])) ++p;
    }

    bool Name(std::string* out) {
        size_t b = p;
        if (p >= s.size() || !IsNameStart((unsigned char)s[p])) return Fail("bad name");
        while (p < s.size() && IsNameChar((unsigned char)s[p])) ++p;
        if (out) *out = s.substr(b, p - b);
        return true;
    }

    // One reference, at its '&'.
    bool Reference() {
        ++p;
        if (p < s.size() && s[p] == '#') {
            ++p;
            bool hex = p < s.size() && s[p] == 'x';
            if (hex) ++p;
            size_t b = p;
            unsigned long long v = 0;
            while (p < s.size() && s[p] != ';') {
                char c = s[p];
                int d = c >= '0' && c <= '9'          ? c - '0'
                        : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                      : -1;
                if (d < 0) return Fail("bad character reference");
                v = v * (hex ? 16 : 10) + (unsigned)d;
                // Checked after each digit, so the value can't overflow however long the reference
                // is.
                if (v > 0x10FFFF) return Fail("character reference out of range");
                ++p;
            }
            // Catches references without digits, such as "&#;" and "&#x;", and those cut off by
            // the end of the document.
            if (p == b || p >= s.size()) return Fail("bad character reference");
            ++p;
            return IsXmlChar((unsigned)v) ? true : Fail("reference to a non-character");
        }
        // The semicolon is part of each literal, so "&ltx;" doesn't match. No other names can be
        // defined, since a document type declaration is refused.
        for (const char* e : {"lt;", "gt;", "amp;", "apos;", "quot;"}) {
            if (At(e)) {
                p += strlen(e);
                return true;
            }
        }
        return Fail("undefined entity");
    }

    // For comments, CDATA and processing instructions, where '&' and '<' are plain data. The range
    // ends at an ASCII delimiter, so a character cut short there fails to decode.
    bool CheckChars(size_t from, size_t to) {
        for (size_t i = from; i < to;) {
            unsigned cp;
            size_t n = DecodeUtf8(s, i, cp);
            if (!n) return Fail("invalid UTF-8");
            if (!IsXmlChar(cp)) return Fail("not an XML character");
            i += n;
        }
        return true;
    }

    // Characters up to the next '<' (content) or the closing quote.
    bool Chars(char stop, bool content) {
        // Running out of input also ends the loop with true; callers check for the end themselves.
        while (p < s.size() && s[p] != stop && !(content && s[p] == '<')) {
            if (s[p] == '&') {
                if (!Reference()) return false;
                continue;
            }
            if (!content && s[p] == '<') return Fail("'<' in an attribute value");
            if (content && At("]]>")) return Fail("']]>' in text");
            unsigned cp;
            size_t n = DecodeUtf8(s, p, cp);
            if (!n) return Fail("invalid UTF-8");
            if (!IsXmlChar(cp)) return Fail("not an XML character");
            p += n;
        }
        return true;
    }

    bool Comment() {
        size_t b = p + 4;
        // The first "--" has to be the closing one, so "<!-- a -- b -->" is refused.
        size_t e = s.find("--", b);
        if (e == std::string::npos || e + 2 >= s.size() || s[e + 2] != '>') return Fail("bad comment");
        if (!CheckChars(b, e)) return false;
        p = e + 3;
        return true;
    }

    bool Pi() {
        p += 2;
        std::string target;
        if (!Name(&target)) return false;
        // Setting bit 0x20 folds ASCII case, so "XML" is caught too. Longer targets such as
        // "xml-stylesheet" pass.
        if (target.size() == 3 && (target[0] | 0x20) == 'x' && (target[1] | 0x20) == 'm' &&
            (target[2] | 0x20) == 'l')
            return Fail("misplaced XML declaration");
        size_t e = s.find("?>", p);
        if (e == std::string::npos) return Fail("unterminated processing instruction");
        if (!CheckChars(p, e)) return false;
        p = e + 2;
        return true;
    }

    // Stops without failing at the first thing it doesn't know and leaves the verdict to
    // Document().
    bool Misc() {
        for (;;) {
            SkipSpace();
            if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<?")) {
                if (!Pi()) return false;
            } else {
                return true;
            }
        }
    }

    bool Document() {
        if (At("\xEF\xBB\xBF")) p += 3;
        // The blank after "<?xml" tells the declaration from a target that merely begins that way.
        // It is accepted only here; after leading white space it reaches Pi(), which refuses it.
        if (At("<?xml") && p + 5 < s.size() && IsSpace(s[p + 5])) {
            size_t e = s.find("?>", p);
            if (e == std::string::npos) return Fail("unterminated XML declaration");
            p = e + 2;
        }
        if (!Misc()) return false;
        // A SOAP message carries no document type declaration.
        if (At("<!DOCTYPE")) return Fail("document type declaration");
        if (p >= s.size() || s[p] != '<') return Fail("no root element");
        if (!Elements()) return false;
        if (!Misc()) return false;
        // In "<a/><b/>" the tree ends at offset 4 of 8, so the second root fails here.
        return p == s.size() ? true : Fail("content after the root element");
    }

    bool StartTag(std::vector<std::string>& open) {
        ++p;
        std::string name;
        if (!Name(&name)) return false;
        std::set<std::string> attrs;
        for (;;) {
            // Noted before the blanks are skipped, so that a="1"b="2" is refused for the missing
            // space.
            bool space = p < s.size() && IsSpace(s[p]);
            SkipSpace();
            if (p >= s.size()) return Fail("unterminated start tag");
            if (s[p] == '>' || At("/>")) break;
            if (!space) return Fail("attributes without space");
            std::string an;
            if (!Name(&an)) return false;
            if (!attrs.insert(an).second) return Fail("duplicate attribute");
            SkipSpace();
            if (p >= s.size() || s[p] != '=') return Fail("attribute without value");
            ++p;
            SkipSpace();
            if (p >= s.size() || (s[p] != '"' && s[p] != '\'')) return Fail("unquoted attribute");
            // Remembers which quote opened the value, so the other kind may appear inside it.
            char q = s[p++];
            if (!Chars(q, false)) return false;
            if (p >= s.size()) return Fail("unterminated attribute");
            ++p;
        }
        if (At("/>")) {
            p += 2;
        } else {
            ++p;
            // An empty-element tag is not pushed, as no end tag will follow to pop it.
            open.push_back(name);
        }
        return true;
    }

    bool EndTag(std::vector<std::string>& open) {
        p += 2;
        std::string name;
        if (!Name(&name)) return false;
        SkipSpace();
        if (p >= s.size() || s[p] != '>') return Fail("bad end tag");
        ++p;
        // The empty check comes first because back() on an empty list is undefined; a document
        // starting with an end tag gets here.
        if (open.empty() || open.back() != name) return Fail("mismatched end tag");
        open.pop_back();
        return true;
    }

    // Content between tags: text, comments, CDATA, processing instructions.
    bool Content() {
        // Succeeds with the cursor on the '<' of the next tag, which Elements() then reads.
        for (;;) {
            if (!Chars('<', true)) return false;
            if (p >= s.size()) return Fail("unexpected end");
            if (At("<!--")) {
                if (!Comment()) return false;
            } else if (At("<![CDATA[")) {
                size_t e = s.find("]]>", p);
                if (e == std::string::npos) return Fail("unterminated CDATA");
                if (!CheckChars(p + 9, e)) return false;
                p = e + 3;
            } else if (At("<?")) {
                if (!Pi()) return false;
            } else if (At("<!")) {
                // Must follow the comment and CDATA tests, as both of those begin with "<!" too.
                return Fail("declaration in content");
            } else {
                return true;
            }
        }
    }

    // Iterative, so deep nesting is no danger to the checker itself.
    bool Elements() {
        std::vector<std::string> open;
        do {
            if (p >= s.size() || s[p] != '<') return Fail("element expected");
            if (!(At("</") ? EndTag(open) : StartTag(open))) return false;
            // Skipped once the root is closed, so that what follows is judged by Misc(), which
            // allows no text. For "<a><b/></a>" the list holds a, still a after the empty b, and
            // then nothing, which ends the loop.
            if (!open.empty() && !Content()) return false;
        } while (!open.empty());
        return true;
    }
};

}  // namespace

bool IsWellFormed(const std::string& doc, std::string* why) { return Checker(doc).Run(why); }

}  // namespace fuzz
