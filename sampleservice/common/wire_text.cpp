/*
 * Turns text into URL-safe and log-safe forms and back. Both parsers cut the raw text at its
 * separators first and decode the pieces afterwards, so an encoded separator inside a key or value
 * can't be taken for a real one. The log format relies on this: the writer encodes all it puts
 * between tabs, and the reader undoes that field by field.
 */
#include "wire_text.h"
#include <cstdlib>

namespace sampletext {

namespace {
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
           c == '-' || c == '.' || c == '_' || c == '~';
}
int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
// Keeps empty parts, so n separators give n + 1 parts and an empty text gives one empty part.
std::vector<std::string> Split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t at = text.find(sep, start);
        parts.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return parts;
        start = at + 1;
    }
}
}

std::string PercentEncode(const std::string& bytes) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Unsigned, because a negative char would index outside hex: byte 0xE6 becomes "%E6".
    for (unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            out += (char)c;
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string PercentDecode(const std::string& text, bool plusIsSpace, bool* ok) {
    if (ok) *ok = true;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%') {
            // A digit beyond the end counts as invalid, so "%4" at the end is malformed. Then only
            // the '%' is copied here and the following characters go through the loop as usual.
            int hi = i + 1 < text.size() ? HexValue(text[i + 1]) : -1;
            int lo = i + 2 < text.size() ? HexValue(text[i + 2]) : -1;
            if (hi >= 0 && lo >= 0) {
                out += (char)(hi * 16 + lo);
                i += 2;
                continue;
            }
            if (ok) *ok = false;
            out += c;
        } else if (c == '+' && plusIsSpace) {
            out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> out;
    if (query.empty()) return out;
    for (const std::string& part : Split(query, '&')) {
        if (part.empty()) continue;
        // Only the first '=' separates, so "a=b=c" gives a the value "b=c".
        size_t eq = part.find('=');
        std::string key = PercentDecode(part.substr(0, eq), true);
        std::string value = eq == std::string::npos ? std::string() : PercentDecode(part.substr(eq + 1), true);
        // A repeated key keeps its last value.
        out[key] = value;
    }
    return out;
}

std::string FormatLogLine(const LogLine& line) {
    std::string out = std::to_string(line.seq) + "\t" + PercentEncode(line.kind);
    for (const auto& field : line.fields)
        out += "\t" + PercentEncode(field.first) + "=" + PercentEncode(field.second);
    return out;
}

// Reads "7\tget\tpath=a%3Db" as seq 7, kind "get" and path "a=b". When a field lacks its '=', the
// result is false but line already holds the new seq, kind and earlier fields.
bool ParseLogLine(const std::string& text, LogLine& line) {
    std::vector<std::string> parts = Split(text, '\t');
    if (parts.size() < 2 || parts[0].empty()) return false;
    char* end = nullptr;
    long seq = strtol(parts[0].c_str(), &end, 10);
    // Rejects anything left after the number.
    if (*end) return false;
    line.seq = (int)seq;
    line.kind = PercentDecode(parts[1], false);
    line.fields.clear();
    for (size_t i = 2; i < parts.size(); ++i) {
        size_t eq = parts[i].find('=');
        if (eq == std::string::npos) return false;
        line.fields.emplace_back(PercentDecode(parts[i].substr(0, eq), false),
                                 PercentDecode(parts[i].substr(eq + 1), false));
    }
    return true;
}

}
