#include "mutate.h"

#include <zlib.h>

#include <algorithm>
#include <functional>

namespace fuzz {
namespace {

using Rng = std::mt19937;

size_t Pick(Rng& rng, size_t n) { return n ? std::uniform_int_distribution<size_t>(0, n - 1)(rng) : 0; }
template <class T>
const T& PickOf(Rng& rng, const std::vector<T>& v) { return v[Pick(rng, v.size())]; }
bool Chance(Rng& rng, int percent) { return (int)Pick(rng, 100) < percent; }
using Texts = std::vector<std::string>;

std::string Hex(unsigned v) {
    char b[16];
    snprintf(b, sizeof b, "%X", v);
    return b;
}

std::string Utf8Of(unsigned cp) {
    std::string s;
    if (cp < 0x80) {
        s += (char)cp;
    } else if (cp < 0x800) {
        s += (char)(0xC0 | (cp >> 6));
        s += (char)(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        s += (char)(0xE0 | (cp >> 12));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    } else {
        s += (char)(0xF0 | (cp >> 18));
        s += (char)(0x80 | ((cp >> 12) & 0x3F));
        s += (char)(0x80 | ((cp >> 6) & 0x3F));
        s += (char)(0x80 | (cp & 0x3F));
    }
    return s;
}

std::string InsertAt(const std::string& x, size_t p, const std::string& what) {
    return x.substr(0, p) + what + x.substr(p);
}

// A position inside a leaf's text, at the start of a character.
size_t TextPos(const Answer& a, Rng& rng, bool textFieldsOnly = false) {
    const Tag& s = a.Tags()[PickOf(rng, textFieldsOnly ? a.TextLeaves() : a.Leaves())];
    const Tag& e = a.Tags()[s.partner];
    size_t p = s.end + Pick(rng, e.begin - s.end + 1);
    while (p > s.end && ((unsigned char)a.Xml()[p] & 0xC0) == 0x80) --p;
    return p;
}

std::string InText(const Answer& a, Rng& rng, const Texts& choices) {
    return InsertAt(a.Xml(), TextPos(a, rng), PickOf(rng, choices));
}

std::string Subtree(const Answer& a, size_t i) {
    const Tag& s = a.Tags()[i];
    return a.Xml().substr(s.begin, a.Tags()[s.partner].end - s.begin);
}

std::string Without(const Answer& a, size_t i) {
    const Tag& s = a.Tags()[i];
    return a.Xml().substr(0, s.begin) + a.Xml().substr(a.Tags()[s.partner].end);
}

// Where a mutation may cut: from the Envelope's first child to its end tag.
size_t CutPoint(const Answer& a, Rng& rng) {
    size_t from = a.Tags()[1].begin, to = a.Tags().back().begin;
    return from + Pick(rng, to - from + 1);
}

struct Op {
    const char* name;
    Expect expect;
    int weight;
    std::function<void(const Answer&, Rng&, Mutant&)> make;  // fills http (and twinHttp)
};

void Set(Mutant& m, const std::string& xml) { m.http = FrameLength(xml); }

const std::vector<Op>& Ops() {
    static const std::vector<Op> ops = {
        // --- the same records ---
        {"whitespace between elements", Expect::Same, 6,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::vector<size_t> gaps = a.StructGaps();
             std::shuffle(gaps.begin(), gaps.end(), rng);
             gaps.resize(std::min<size_t>(gaps.size(), 1 + Pick(rng, 20)));
             std::sort(gaps.rbegin(), gaps.rend());
             std::string x = a.Xml();
             for (size_t g : gaps) x = InsertAt(x, g, PickOf(rng, Texts{" ", "\n", "\t", "\r\n  "}));
             Set(m, x);
         }},
        {"unknown element", Expect::Same, 6,
         [](const Answer& a, Rng& rng, Mutant& m) {
             Set(m, InsertAt(a.Xml(), PickOf(rng, a.StructGaps()),
                             PickOf(rng, Texts{"<fzExtra>text</fzExtra>", "<fzExtra/>",
                                               "<fzExtra a=\"1\"><inner>t</inner><title>not a title</title></fzExtra>",
                                               "<ns1:fzExtra>1</ns1:fzExtra>",
                                               "<fzExtra><!-- c --><![CDATA[<x>]]></fzExtra>"})));
         }},
        {"comment between elements", Expect::Same, 3,
         [](const Answer& a, Rng& rng, Mutant& m) { Set(m, InsertAt(a.Xml(), PickOf(rng, a.StructGaps()), "<!-- fz -->")); }},
        {"unknown attribute", Expect::Same, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const Tag& t = a.Tags()[PickOf(rng, a.Elements())];
             Set(m, InsertAt(a.Xml(), t.kind == Tag::Empty ? t.end - 2 : t.end - 1, " fzAttr=\"v&amp;1\""));
         }},
        {"qualified children", Expect::Same, 4,
         [](const Answer& a, Rng& rng, Mutant& m) {
             // The ns1 prefix on a share of the record fields.
             std::vector<size_t> at;
             for (size_t i : a.Elements()) {
                 if (!Chance(rng, 40)) continue;
                 const Tag& s = a.Tags()[i];
                 at.push_back(s.begin + 1);
                 if (s.kind == Tag::Start) at.push_back(a.Tags()[s.partner].begin + 2);
             }
             std::sort(at.rbegin(), at.rend());
             std::string x = a.Xml();
             for (size_t p : at) x = InsertAt(x, p, "ns1:");
             Set(m, x);
         }},
        {"chunked framing", Expect::Same, 5,
         [](const Answer& a, Rng& rng, Mutant& m) { m.http = FrameChunked(a.Xml(), rng); }},
        {"framing by closing", Expect::Same, 3,
         [](const Answer& a, Rng&, Mutant& m) {
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nConnection: close\r\n\r\n" + a.Xml();
         }},
        {"header case and order", Expect::Same, 2,
         [](const Answer& a, Rng&, Mutant& m) {
             m.http = "HTTP/1.1 200 OK\r\nconnection: close\r\nX-Fz: 1\r\ncontent-length: " +
                      std::to_string(a.Xml().size()) + "\r\ncontent-type: text/xml;charset=UTF-8\r\n\r\n" + a.Xml();
         }},
        // --- pairs that must read alike ---
        {"character reference pair", Expect::Pair, 5,
         [](const Answer& a, Rng& rng, Mutant& m) {
             static const std::vector<unsigned> cps = {0x41,  0x4E2D, 0x6881,  0xE9,  0x1F600, 0x10FFFF,
                                                       0x20AC, 0x3000, 0xFFFD, 0x10000, 0x9,   0xA};
             unsigned cp = PickOf(rng, cps);
             size_t at = TextPos(a, rng, true);
             std::string ref = Chance(rng, 50) ? "&#x" + Hex(cp) + ";" : "&#" + std::to_string(cp) + ";";
             Set(m, InsertAt(a.Xml(), at, Utf8Of(cp)));
             m.twinHttp = FrameLength(InsertAt(a.Xml(), at, ref));
         }},
        {"CR LF pair", Expect::Pair, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t at = TextPos(a, rng, true);
             Set(m, InsertAt(a.Xml(), at, "x\r\ny\rz"));
             m.twinHttp = FrameLength(InsertAt(a.Xml(), at, "x\ny\nz"));
         }},
        {"predefined entity pair", Expect::Pair, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t at = TextPos(a, rng, true);
             Set(m, InsertAt(a.Xml(), at, "&lt;&amp;&gt;&quot;&apos;"));
             m.twinHttp = FrameLength(InsertAt(a.Xml(), at, "&#60;&#38;>\"'"));
         }},
        {"CDATA pair", Expect::Pair, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t at = TextPos(a, rng, true);
             Set(m, InsertAt(a.Xml(), at, "<![CDATA[a<b&c]]>"));
             m.twinHttp = FrameLength(InsertAt(a.Xml(), at, "a&lt;b&amp;c"));
         }},
        // --- not well-formed, or not what the schema allows: refused ---
        {"truncated", Expect::Fail, 6,
         [](const Answer& a, Rng& rng, Mutant& m) { Set(m, a.Xml().substr(0, CutPoint(a, rng))); }},
        {"answer cut short of its length", Expect::Fail, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::string whole = FrameLength(a.Xml());
             m.http = whole.substr(0, whole.size() - (a.Xml().size() - CutPoint(a, rng)));
         }},
        {"length shorter than the body", Expect::Fail, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " + std::to_string(CutPoint(a, rng)) +
                      "\r\nConnection: close\r\n\r\n" + a.Xml();
         }},
        {"mismatched end tag", Expect::Fail, 5,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const Tag& s = a.Tags()[PickOf(rng, a.Elements())];
             if (s.kind == Tag::Empty) {  // left open instead
                 Set(m, a.Xml().substr(0, s.end - 2) + ">" + a.Xml().substr(s.end));
                 return;
             }
             const Tag& e = a.Tags()[s.partner];
             std::string name = s.name;
             name.back() = name.back() == 'z' ? 'y' : 'z';
             Set(m, a.Xml().substr(0, e.begin) + "</" + name + ">" + a.Xml().substr(e.end));
         }},
        {"end tag removed", Expect::Fail, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const Tag& s = a.Tags()[PickOf(rng, a.Elements())];
             const Tag& e = a.Tags()[s.partner];
             if (s.kind == Tag::Empty)
                 Set(m, a.Xml().substr(0, s.end - 2) + ">" + a.Xml().substr(s.end));
             else
                 Set(m, a.Xml().substr(0, e.begin) + a.Xml().substr(e.end));
         }},
        {"stray text in a record", Expect::Fail, 5,
         [](const Answer& a, Rng& rng, Mutant& m) {
             Set(m, InsertAt(a.Xml(), PickOf(rng, a.StructGaps()), PickOf(rng, Texts{"x", "12", "文"})));
         }},
        {"undefined entity", Expect::Fail, 4,
         [](const Answer& a, Rng& rng, Mutant& m) { Set(m, InText(a, rng, {"&foo;", "&nbsp;", "&;", "&amp", "& "})); }},
        {"invalid character reference", Expect::Fail, 5,
         [](const Answer& a, Rng& rng, Mutant& m) {
             Set(m, InText(a, rng, {"&#x1;", "&#0;", "&#xD800;", "&#x110000;", "&#xFFFE;", "&#;", "&#x;", "&#x41",
                                    "&#99999999999;", "&#x-41;", "&#xDFFF;", "&#8;"}));
         }},
        {"document type declaration", Expect::Fail, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const std::string& x = a.Xml();
             size_t at = x.compare(0, 5, "<?xml") == 0 ? x.find("?>") + 2 : 0;
             Set(m, InsertAt(x, at,
                             PickOf(rng, Texts{"<!DOCTYPE x [<!ENTITY e \"v\">]>",
                                               "<!DOCTYPE SOAP-ENV:Envelope SYSTEM \"http://127.0.0.1:1/x.dtd\">",
                                               "<!DOCTYPE x [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]>"})));
         }},
        {"invalid UTF-8", Expect::Fail, 5,
         [](const Answer& a, Rng& rng, Mutant& m) {
             Set(m, InText(a, rng, {"\xFF", "\x80", "\xC0\x80", "\xED\xA0\x80", "\xE4\xB8", "\xF4\x90\x80\x80",
                                    "\xE0\x80\xAF", "\xFE\xFE", "\xC3"}));
         }},
        {"control character", Expect::Fail, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             Set(m, InText(a, rng, {std::string(1, '\0'), "\x01", "\x08", "\x1B", "\x1F"}));
         }},
        {"markup in text", Expect::Fail, 2,
         [](const Answer& a, Rng& rng, Mutant& m) { Set(m, InText(a, rng, {"<", "a<b", "]]>", "<1>"})); }},
        {"duplicate attribute", Expect::Fail, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const Tag& t = a.Tags()[PickOf(rng, a.Elements())];
             Set(m, InsertAt(a.Xml(), t.kind == Tag::Empty ? t.end - 2 : t.end - 1, " d=\"1\" d=\"2\""));
         }},
        {"error status with the answer", Expect::Fail, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             m.http = FrameLength(a.Xml(), "", PickOf(rng, std::vector<int>{201, 204, 400, 404, 500, 503}));
         }},
        // --- altered data: anything but a crash, a hang or a blow-up ---
        {"byte flips", Expect::Any, 8,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::string x = a.Xml();
             size_t from = a.Tags()[1].begin;
             for (size_t n = 1 + Pick(rng, 8); n > 0; --n) x[from + Pick(rng, x.size() - from)] = (char)Pick(rng, 256);
             Set(m, x);
         }},
        {"bit flips", Expect::Any, 6,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::string x = a.Xml();
             size_t from = a.Tags()[1].begin;
             for (size_t n = 1 + Pick(rng, 4); n > 0; --n)
                 x[from + Pick(rng, x.size() - from)] ^= (char)(1 << Pick(rng, 8));
             Set(m, x);
         }},
        {"element deleted", Expect::Any, 4,
         [](const Answer& a, Rng& rng, Mutant& m) { Set(m, Without(a, PickOf(rng, a.Elements()))); }},
        {"element duplicated", Expect::Any, 4,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t i = PickOf(rng, a.Elements());
             Set(m, InsertAt(a.Xml(), a.Tags()[a.Tags()[i].partner].end, Subtree(a, i)));
         }},
        {"element moved", Expect::Any, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t i = PickOf(rng, a.Elements());
             Answer rest(Without(a, i));
             Set(m, rest.StructGaps().empty() ? rest.Xml()
                                              : InsertAt(rest.Xml(), PickOf(rng, rest.StructGaps()), Subtree(a, i)));
         }},
        {"odd number", Expect::Any, 4,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::vector<size_t> numeric;
             for (size_t i : a.Leaves()) {
                 const Tag& s = a.Tags()[i];
                 std::string t = a.Xml().substr(s.end, a.Tags()[s.partner].begin - s.end);
                 if (!t.empty() && t.find_first_not_of("-0123456789") == std::string::npos) numeric.push_back(i);
             }
             const Tag& s = a.Tags()[PickOf(rng, numeric.empty() ? a.Leaves() : numeric)];
             Set(m, a.Xml().substr(0, s.end) +
                        PickOf(rng, Texts{"-1", "0", "2147483647", "2147483648", "-2147483649", "99999999999999999999",
                                          "1e5", " 12 ", "0x10", "", "12abc", "-0", "+7", "1.5", "NaN"}) +
                        a.Xml().substr(a.Tags()[s.partner].begin));
         }},
        {"odd text", Expect::Any, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             const Tag& s = a.Tags()[PickOf(rng, a.Leaves())];
             Set(m, a.Xml().substr(0, s.end) +
                        PickOf(rng, Texts{std::string(100000, 'a'), std::string(30000, ' '),
                                          "\xE4\xB8\xAD\xF0\x9F\x98\x80\xEF\xBF\xBD", "%s%n%x%s", "..\\..\\x",
                                          std::string(5000, '\n')}) +
                        a.Xml().substr(a.Tags()[s.partner].begin));
         }},
        {"nil and empty fields", Expect::Any, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t i = PickOf(rng, a.Elements());
             const Tag& s = a.Tags()[i];
             std::string repl = Chance(rng, 50) ? "<" + s.name + " xsi:nil=\"true\"/>" : "<" + s.name + "/>";
             Set(m, a.Xml().substr(0, s.begin) + repl + a.Xml().substr(a.Tags()[s.partner].end));
         }},
        {"deep nesting", Expect::Any, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t depth = PickOf(rng, std::vector<size_t>{200, 5000, 20000, 100000});
             std::string nest;
             nest.reserve(depth * 7);
             for (size_t i = 0; i < depth; ++i) nest += "<d>";
             for (size_t i = 0; i < depth; ++i) nest += "</d>";
             Set(m, InsertAt(a.Xml(), PickOf(rng, a.StructGaps()), nest));
         }},
        {"long list", Expect::Any, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t i = PickOf(rng, a.Elements());
             std::string sub = Subtree(a, i), many;
             size_t n = std::min<size_t>(PickOf(rng, std::vector<size_t>{1000, 20000, 200000}), (8u << 20) / (sub.size() + 1));
             many.reserve(sub.size() * n);
             for (size_t k = 0; k < n; ++k) many += sub;
             Set(m, InsertAt(a.Xml(), a.Tags()[a.Tags()[i].partner].end, many));
         }},
        {"href fan-out", Expect::Any, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             // Many references to one large element.
             const Tag& s = a.Tags()[PickOf(rng, a.Elements())];
             std::string refs = "<" + s.name + " id=\"fz\">" + std::string(100 * 1024, 'u') + "</" + s.name + ">";
             for (size_t k = 0; k < 2000; ++k) refs += "<" + s.name + " href=\"#fz\"/>";
             Set(m, InsertAt(a.Xml(), a.Tags()[s.partner].end, refs));
         }},
        {"compressed answer", Expect::SameOrFail, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             std::string z = Gzip(a.Xml());
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: " +
                      std::string(Chance(rng, 80) ? "gzip" : "x-gzip") + "\r\nContent-Length: " +
                      std::to_string(z.size()) + "\r\nConnection: close\r\n\r\n" + z;
         }},
        {"compression bomb", Expect::Any, 1,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t g = PickOf(rng, a.StructGaps());
             std::string z = GzipPadded(a.Xml().substr(0, g) + "<fzPad>", 100u << 20, "</fzPad>" + a.Xml().substr(g));
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Encoding: gzip\r\nContent-Length: " +
                      std::to_string(z.size()) + "\r\nConnection: close\r\n\r\n" + z;
         }},
        {"bad chunk framing", Expect::Any, 3,
         [](const Answer& a, Rng& rng, Mutant& m) {
             size_t half = a.Xml().size() / 2;
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n" +
                      Hex((unsigned)half) + "\r\n" + a.Xml().substr(0, half) + "\r\n" +
                      PickOf(rng, Texts{"FFFFFFFFFFFFFFEC", "-5", "zz", "7FFFFFFF", "100000", "", "0x10", "10;ext=1"}) +
                      "\r\n" + a.Xml().substr(half) + (Chance(rng, 50) ? "\r\n0\r\n\r\n" : "");
         }},
        {"odd lengths", Expect::Any, 2,
         [](const Answer& a, Rng& rng, Mutant& m) {
             m.http = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: " +
                      PickOf(rng, Texts{"-1", "99999999999999999999", "abc", std::to_string(a.Xml().size() + 1000), "0"}) +
                      "\r\n\r\n" + a.Xml();
         }},
    };
    return ops;
}

}  // namespace

Answer::Answer(std::string envelope) : m_xml(std::move(envelope)) {
    const std::string& x = m_xml;
    std::vector<size_t> open;
    int bodyDepth = -1, responseDepth = -1;
    for (size_t p = x.find('<'); p != std::string::npos; p = x.find('<', p)) {
        if (x.compare(p, 2, "<?") == 0) {
            p = x.find("?>", p) + 2;
            continue;
        }
        if (x.compare(p, 4, "<!--") == 0) {
            p = x.find("-->", p) + 3;
            continue;
        }
        size_t e = x.find('>', p);
        if (e == std::string::npos) break;
        Tag t;
        t.begin = p;
        t.end = e + 1;
        bool end = x[p + 1] == '/';
        size_t n = p + (end ? 2 : 1);
        t.name = x.substr(n, x.find_first_of(" \t\r\n/>", n) - n);
        size_t idx = m_tags.size();
        if (end) {
            t.kind = Tag::End;
            t.depth = (int)open.size() - 1;
            if (!open.empty()) {
                m_tags[open.back()].partner = idx;
                t.partner = open.back();
                open.pop_back();
            }
        } else {
            t.kind = x[e - 1] == '/' ? Tag::Empty : Tag::Start;
            t.depth = (int)open.size();
            t.partner = idx;
            if (t.kind == Tag::Start) open.push_back(idx);
            if (bodyDepth < 0 && t.name.size() > 5 && t.name.compare(t.name.size() - 5, 5, ":Body") == 0)
                bodyDepth = t.depth;
            else if (bodyDepth >= 0 && responseDepth < 0 && t.depth == bodyDepth + 1)
                responseDepth = t.depth;
        }
        m_tags.push_back(t);
        p = e + 1;
    }
    // Records are what lies inside the response's return element.
    m_recordDepth = responseDepth + 1;
    for (size_t i = 0; i + 1 < m_tags.size(); ++i) {
        const Tag& a = m_tags[i];
        const Tag& b = m_tags[i + 1];
        bool leaf = a.kind == Tag::Start && a.partner == i + 1;
        if (leaf && a.depth > m_recordDepth) {
            m_leaves.push_back(i);
            if (x.find_first_not_of("-0123456789", a.end) < b.begin) m_textLeaves.push_back(i);
        }
        if (a.kind != Tag::End && a.depth > m_recordDepth) m_elements.push_back(i);
        if (x.find_first_not_of(" \t\r\n", a.end) < b.begin) continue;
        int parent = a.kind == Tag::Start ? a.depth : a.depth - 1;
        if (parent >= m_recordDepth && !leaf) m_gaps.push_back(a.end);
    }
}

std::string FrameLength(const std::string& body, const std::string& extraHeaders, int status) {
    const char* reason = status == 200 ? "OK" : status < 300 ? "Created" : status < 500 ? "Bad Request" : "Server Error";
    return "HTTP/1.1 " + std::to_string(status) + " " + reason + "\r\nContent-Type: text/xml; charset=utf-8\r\n" +
           extraHeaders + "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string FrameChunked(const std::string& body, std::mt19937& rng) {
    std::string out = "HTTP/1.1 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (size_t p = 0; p < body.size();) {
        size_t n = std::min(body.size() - p, 1 + Pick(rng, Chance(rng, 30) ? 7 : 4096));
        char size[32];
        snprintf(size, sizeof size, Chance(rng, 50) ? "%zx" : "%zX", n);
        out += size;
        if (Chance(rng, 10)) out += ";fz=1";
        out += "\r\n" + body.substr(p, n) + "\r\n";
        p += n;
    }
    return out + "0\r\n\r\n";
}

std::string GzipPadded(const std::string& head, size_t spaces, const std::string& tail) {
    z_stream z = {};
    deflateInit2(&z, 6, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    std::string out;
    static const std::string pad(1 << 20, ' ');
    auto feed = [&](const char* data, size_t n, int flush) {
        z.next_in = (Bytef*)data;
        z.avail_in = (uInt)n;
        do {
            char buf[1 << 16];
            z.next_out = (Bytef*)buf;
            z.avail_out = sizeof buf;
            deflate(&z, flush);
            out.append(buf, sizeof buf - z.avail_out);
        } while (z.avail_out == 0);
    };
    feed(head.data(), head.size(), Z_NO_FLUSH);
    for (size_t left = spaces; left > 0;) {
        size_t n = std::min(left, pad.size());
        feed(pad.data(), n, Z_NO_FLUSH);
        left -= n;
    }
    feed(tail.data(), tail.size(), Z_FINISH);
    deflateEnd(&z);
    return out;
}

std::string Gzip(const std::string& data) { return GzipPadded(data, 0, std::string()); }

std::vector<std::string> OpNames() {
    std::vector<std::string> names;
    for (const Op& op : Ops()) names.push_back(op.name);
    return names;
}

Mutant Mutate(const Answer& answer, std::mt19937& rng) {
    const auto& ops = Ops();
    int total = 0;
    for (const Op& op : ops) total += op.weight;
    int r = (int)Pick(rng, (size_t)total);
    const Op* chosen = &ops.back();
    for (const Op& op : ops) {
        if (r < op.weight) {
            chosen = &op;
            break;
        }
        r -= op.weight;
    }
    Mutant m;
    m.op = chosen->name;
    m.expect = chosen->expect;
    chosen->make(answer, rng, m);
    return m;
}

}  // namespace fuzz
