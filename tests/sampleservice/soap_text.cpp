/*
 * Builds SOAP requests as plain text and takes the answers apart by string search, without an XML
 * parser. A request goes through Envelope and then Post; an answer body is dechunked or gunzipped
 * where needed, then searched with All, on which First and Has are built. The contents come back
 * as raw XML text, so values still need Unescape. The functions share no state and can be called
 * in any order.
 */
#include "soap_text.h"
#include <cstdlib>
#include <zlib.h>

namespace soaptext {

// The body is inserted as it is, so the caller escapes its values and uses the ns1 prefix declared
// here.
std::string Envelope(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
           "xmlns:ns1=\"http://nimbrel.webservice.vornapp.quarn.com/\"><SOAP-ENV:Body>" +
           body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>";
}

// Content-Length is the size in bytes, as HTTP requires, not in characters. Each line in
// extraHeaders must bring its own line end, because the blank line that closes the headers follows
// directly.
std::string Post(const std::string& envelope, const std::string& path, const std::string& extraHeaders) {
    return "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: gSOAP/2.8\r\n"
           "Content-Type: text/xml; charset=utf-8\r\nContent-Length: " + std::to_string(envelope.size()) +
           "\r\nConnection: close\r\nSOAPAction: \"\"\r\n" + extraHeaders + "\r\n" + envelope;
}

std::vector<std::string> All(const std::string& xml, const std::string& tag) {
    std::vector<std::string> out;
    const std::string open = "<" + tag, close = "</" + tag + ">";
    size_t at = 0;
    while ((at = xml.find(open, at)) != std::string::npos) {
        size_t after = at + open.size();
        // The search also hits longer names: looking for "item" finds "<items>". Only '>', '/' or
        // a space after the name makes it a match.
        if (after >= xml.size() || (xml[after] != '>' && xml[after] != '/' && xml[after] != ' ')) {
            at = after;
            continue;
        }
        size_t gt = xml.find('>', after);
        if (gt == std::string::npos) break;
        // An element written as <tag/> adds an empty string, so it still counts as present.
        if (xml[gt - 1] == '/') {
            out.emplace_back();
            at = gt + 1;
            continue;
        }
        size_t end = xml.find(close, gt + 1);
        if (end == std::string::npos) break;
        out.push_back(xml.substr(gt + 1, end - gt - 1));
        at = end + close.size();
    }
    return out;
}

// An empty result can mean a missing tag or an empty element; found tells them apart.
std::string First(const std::string& xml, const std::string& tag, bool* found) {
    std::vector<std::string> all = All(xml, tag);
    if (found) *found = !all.empty();
    return all.empty() ? std::string() : all.front();
}

bool Has(const std::string& xml, const std::string& tag) { return !All(xml, tag).empty(); }

// Works in one pass and does not look at its own output again, so "&amp;lt;" becomes "&lt;" and
// not "<".
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') {
            out += text[i];
            continue;
        }
        size_t semi = text.find(';', i);
        std::string ent = text.substr(i + 1, semi - i - 1);
        if (ent == "amp") out += '&';
        else if (ent == "lt") out += '<';
        else if (ent == "gt") out += '>';
        else if (ent == "quot") out += '"';
        else if (ent == "apos") out += '\'';
        else if (!ent.empty() && ent[0] == '#') {
            // Hexadecimal after "#x", otherwise decimal; the number is then written as UTF-8. For
            // example &#x4F01; gives the bytes E4 BC 81.
            unsigned long cp = ent[1] == 'x' ? strtoul(ent.c_str() + 2, nullptr, 16) : strtoul(ent.c_str() + 1, nullptr, 10);
            if (cp < 0x80) out += (char)cp;
            else if (cp < 0x800) { out += (char)(0xC0 | (cp >> 6)); out += (char)(0x80 | (cp & 0x3F)); }
            else { out += (char)(0xE0 | (cp >> 12)); out += (char)(0x80 | ((cp >> 6) & 0x3F)); out += (char)(0x80 | (cp & 0x3F)); }
        }
        i = semi;
    }
    return out;
}

bool Dechunk(const std::string& body, std::string& out) {
    out.clear();
    size_t at = 0;
    for (;;) {
        size_t eol = body.find("\r\n", at);
        if (eol == std::string::npos) return false;
        // The size is hexadecimal, and strtoul stops at a ';', so chunk extensions are ignored. In
        // "5\r\nhello\r\n0\r\n" the data starts at 3, the next size line at 3 + 5 + 2 = 10, and
        // its 0 ends the body.
        unsigned long n = strtoul(body.substr(at, eol - at).c_str(), nullptr, 16);
        at = eol + 2;
        if (n == 0) return true;
        if (at + n > body.size()) return false;
        out.append(body, at, n);
        at += n + 2;
    }
}

bool Gunzip(const std::string& body, std::string& out) {
    out.clear();
    z_stream z = {};
    // Adding 16 to the window bits makes zlib expect a gzip header and trailer; a plain zlib
    // stream is refused.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) return false;
    z.next_in = (Bytef*)body.data();
    z.avail_in = (uInt)body.size();
    char buf[65536];
    int rc;
    do {
        z.next_out = (Bytef*)buf;
        z.avail_out = sizeof(buf);
        rc = inflate(&z, Z_NO_FLUSH);
        // Input that is cut short also ends here: with nothing left to read, inflate returns
        // Z_BUF_ERROR, so the loop cannot run forever. On false, out may hold the part already
        // unpacked.
        if (rc != Z_OK && rc != Z_STREAM_END) {
            inflateEnd(&z);
            return false;
        }
        out.append(buf, sizeof(buf) - z.avail_out);
    } while (rc != Z_STREAM_END);
    inflateEnd(&z);
    return true;
}

}
