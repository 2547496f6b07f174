// CString and CStringArray: ANSI strings in the process's code page.
// A CString is a plain value: every copy owns its own bytes, so strings can
// be handed between threads without any shared state.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#ifndef MFCAPI
#ifdef MINIMFC_BUILD
#define MFCAPI __declspec(dllexport)
#else
#define MFCAPI __declspec(dllimport)
#endif
#endif

// The length is stored, so a string may hold zero bytes; methods that take a plain const char*
// stop at the first zero. Lengths and indexes count bytes, not characters. Nearly everything is
// inline and compiled into the caller, so modules that share a CString need the same std::string
// layout.
class CString {
public:
    CString() = default;
    CString(const CString&) = default;
    CString(CString&&) noexcept = default;
    // Null becomes the empty string; std::string itself must not be built from null.
    CString(const char* s) : m_s(s ? s : "") {}
    // Copies exactly n bytes, zeros included, so s must have n readable bytes. A count of zero or
    // less gives an empty string.
    CString(const char* s, int n) : m_s(s ? s : "", s && n > 0 ? (size_t)n : 0) {}
    CString(const std::string& s) : m_s(s) {}
    CString(char ch, int repeat = 1) : m_s(repeat > 0 ? (size_t)repeat : 0, ch) {}
    CString& operator=(const CString&) = default;
    CString& operator=(CString&&) noexcept = default;
    CString& operator=(const char* s) { m_s = s ? s : ""; return *this; }
    CString& operator=(char ch) { m_s.assign(1, ch); return *this; }

    // The pointer is good until the string is changed or destroyed.
    operator const char*() const { return m_s.c_str(); }
    const char* GetString() const { return m_s.c_str(); }
    int GetLength() const { return (int)m_s.size(); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // The index is not checked. Reading at GetLength() gives the terminating zero; anything beyond
    // is undefined.
    char GetAt(int i) const { return m_s[(size_t)i]; }
    char operator[](int i) const { return m_s[(size_t)i]; }
    void SetAt(int i, char ch) { m_s[(size_t)i] = ch; }

    // Direct access to the buffer; ReleaseBuffer(-1) cuts at the first zero.
    char* GetBuffer(int minLength = 0) {
        // Growing makes all minLength bytes writable, and they count as length until
        // ReleaseBuffer. After GetBuffer(260) on "abc" the length is 260, and ReleaseBuffer()
        // brings it back to 3 if nothing was written.
        if (minLength > (int)m_s.size()) m_s.resize((size_t)minLength, '\0');
        m_s.reserve(m_s.size() + 1);
        return &m_s[0];
    }
    char* GetBufferSetLength(int length) { m_s.resize(length > 0 ? (size_t)length : 0); return &m_s[0]; }
    // A length above the current size is ignored, so this call can shorten the string but not
    // extend it.
    void ReleaseBuffer(int newLength = -1) {
        if (newLength < 0) m_s.resize(strnlen(m_s.c_str(), m_s.size()));
        else if ((size_t)newLength <= m_s.size()) m_s.resize((size_t)newLength);
    }

    CString& operator+=(const CString& s) { m_s += s.m_s; return *this; }
    CString& operator+=(const char* s) { if (s) m_s += s; return *this; }
    CString& operator+=(char ch) { m_s += ch; return *this; }
    void Append(const char* s) { if (s) m_s += s; }
    void Append(const char* s, int n) { if (s && n > 0) m_s.append(s, (size_t)n); }
    void AppendChar(char ch) { m_s += ch; }

    int Compare(const char* s) const { return strcmp(m_s.c_str(), s ? s : ""); }
    // lstrcmpiA compares by the user's locale, so its order can differ from the byte order of
    // operator<.
    int CompareNoCase(const char* s) const { return lstrcmpiA(m_s.c_str(), s ? s : ""); }

    // For %s pass GetString(): a CString given through the ellipsis is not converted to a pointer.
    void Format(const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        FormatV(fmt, ap);
        va_end(ap);
    }
    void AppendFormat(const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        CString tail;
        tail.FormatV(fmt, ap);
        va_end(ap);
        m_s += tail.m_s;
    }
    void FormatV(const char* fmt, va_list ap) {
        va_list copy;
        // The measuring pass uses up an argument list, so it works on a copy and leaves ap for the
        // real pass.
        va_copy(copy, ap);
        int n = vsnprintf(nullptr, 0, fmt ? fmt : "", copy);
        va_end(copy);
        // A negative count means the format failed; the string is then left empty.
        if (n < 0) { m_s.clear(); return; }
        // One extra byte holds the terminator that vsnprintf writes, and the resize below drops
        // it. Building in a separate buffer lets an argument point into this string, as in
        // s.Format("%s!", s.GetString()).
        std::string out((size_t)n + 1, '\0');
        vsnprintf(&out[0], out.size(), fmt ? fmt : "", ap);
        out.resize((size_t)n);
        m_s.swap(out);
    }

    // Searches step over whole characters: a double-byte character's trail
    // byte may equal the searched byte (GBK trail bytes include '\').
    int Find(char ch, int start = 0) const {
        // A start inside a double-byte character moves back to its lead byte. With code page 936,
        // searching the bytes 81 5C 5C for '\' returns 2, since the 5C at index 1 is a trail byte.
        for (int i = CharStart(start); i < (int)m_s.size(); i += CharLen(i))
            if (m_s[(size_t)i] == ch) return i;
        return -1;
    }
    int Find(const char* sub, int start = 0) const {
        if (!sub) return -1;
        size_t n = strlen(sub);
        // The loop includes the end position so that an empty sub is found even there: Find("",
        // 10) on a 3-byte string returns 3.
        for (int i = CharStart(start); i <= (int)m_s.size(); i += (i < (int)m_s.size() ? CharLen(i) : 1)) {
            if (m_s.compare((size_t)i, n, sub) == 0 && (size_t)i + n <= m_s.size()) return i;
            if (i == (int)m_s.size()) break;
        }
        return -1;
    }
    // Scans forward and keeps the last hit, because character borders can't be told reliably when
    // reading double-byte text backwards.
    int ReverseFind(char ch) const {
        int found = -1;
        for (int i = 0; i < (int)m_s.size(); i += CharLen(i))
            if (m_s[(size_t)i] == ch) found = i;
        return found;
    }
    int FindOneOf(const char* set) const {
        if (!set) return -1;
        // Double-byte characters are skipped whole. The zero test is needed because strchr also
        // finds the set's terminator.
        for (int i = 0; i < (int)m_s.size(); i += CharLen(i))
            if (CharLen(i) == 1 && strchr(set, m_s[(size_t)i]) && m_s[(size_t)i]) return i;
        return -1;
    }

    // Counts bytes, so a cut can fall inside a double-byte character.
    CString Left(int n) const { return n <= 0 ? CString() : CString(m_s.substr(0, (size_t)n)); }
    CString Right(int n) const {
        if (n <= 0) return CString();
        if ((size_t)n >= m_s.size()) return *this;
        return CString(m_s.substr(m_s.size() - (size_t)n));
    }
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const {
        // A negative first is raised to 0 without shortening count: Mid(-2, 3) on "abcdef" gives
        // "abc".
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        if ((size_t)first >= m_s.size()) return CString();
        return CString(m_s.substr((size_t)first, (size_t)count));
    }
    CString SpanExcluding(const char* set) const {
        int i = FindOneOf(set);
        return i < 0 ? *this : Left(i);
    }
    // Next token from position start; start becomes -1 after the last one.
    CString Tokenize(const char* delims, int& start) const {
        if (start < 0) return CString();
        const char* d = delims ? delims : "";
        size_t i = (size_t)start;
        while (i < m_s.size() && strchr(d, m_s[i]) && m_s[i]) ++i;
        // The call after the last token sets -1 and returns an empty string, so loops should test
        // start after each call.
        if (i >= m_s.size()) { start = -1; return CString(); }
        size_t j = i;
        while (j < m_s.size() && !(strchr(d, m_s[j]) && m_s[j])) ++j;
        // Steps past one delimiter; the next call skips the rest. For "a,,b" split at ",", start
        // goes 0, 2 ("a"), 4 ("b"), then -1.
        start = (int)(j + (j < m_s.size() ? 1 : 0));
        return CString(m_s.substr(i, j - i));
    }

    int Replace(const char* from, const char* to) {
        // An empty pattern would match everywhere without advancing, and the loop would not end.
        if (!from || !*from) return 0;
        std::string t = to ? to : "";
        size_t n = strlen(from);
        int count = 0;
        std::string out;
        size_t i = 0;
        while (i < m_s.size()) {
            // Output goes to a separate string, so inserted text is not searched again: replacing
            // "aa" by "a" in "aaaa" gives "aa" and returns 2.
            if (m_s.compare(i, n, from) == 0) { out += t; i += n; ++count; continue; }
            size_t len = (size_t)CharLen((int)i);
            out.append(m_s, i, len);
            i += len;
        }
        m_s.swap(out);
        return count;
    }
    int Replace(char from, char to) {
        int count = 0;
        for (int i = 0; i < (int)m_s.size(); i += CharLen(i))
            if (m_s[(size_t)i] == from) { m_s[(size_t)i] = to; ++count; }
        return count;
    }
    int Remove(char ch) {
        std::string out;
        int count = 0;
        for (int i = 0; i < (int)m_s.size();) {
            int len = CharLen(i);
            // The length test keeps a double-byte character whole even if one of its bytes equals
            // ch.
            if (len == 1 && m_s[(size_t)i] == ch) ++count;
            else out.append(m_s, (size_t)i, (size_t)len);
            i += len;
        }
        m_s.swap(out);
        return count;
    }
    int Insert(int index, const char* s) {
        // The index is clamped to 0..length, so an insert beyond the end appends.
        if (index < 0) index = 0;
        if ((size_t)index > m_s.size()) index = (int)m_s.size();
        m_s.insert((size_t)index, s ? s : "");
        return GetLength();
    }
    int Insert(int index, char ch) { char s[2] = {ch, 0}; return Insert(index, s); }
    int Delete(int index, int count = 1) {
        // An index outside the string changes nothing, and a count past the end deletes up to the
        // end.
        if (index >= 0 && count > 0 && (size_t)index < m_s.size()) m_s.erase((size_t)index, (size_t)count);
        return GetLength();
    }

    CString& Trim() { return TrimRight().TrimLeft(); }
    CString& TrimLeft() {
        // isspace needs the unsigned char cast: bytes above 0x7F are negative as plain char, which
        // is undefined there.
        size_t i = 0;
        while (i < m_s.size() && isspace((unsigned char)m_s[i])) ++i;
        m_s.erase(0, i);
        return *this;
    }
    CString& TrimRight() {
        while (!m_s.empty() && isspace((unsigned char)m_s.back())) m_s.pop_back();
        return *this;
    }
    CString& Trim(const char* set) { return TrimRight(set).TrimLeft(set); }
    CString& TrimLeft(const char* set) {
        // A null set trims nothing, and a zero byte stops the trimming.
        size_t i = 0;
        while (i < m_s.size() && set && strchr(set, m_s[i]) && m_s[i]) ++i;
        m_s.erase(0, i);
        return *this;
    }
    CString& TrimRight(const char* set) {
        while (!m_s.empty() && set && strchr(set, m_s.back()) && m_s.back()) m_s.pop_back();
        return *this;
    }
    // The call takes a length, so it converts past embedded zeros too.
    CString& MakeUpper() { CharUpperBuffA(&m_s[0], (DWORD)m_s.size()); return *this; }
    CString& MakeLower() { CharLowerBuffA(&m_s[0], (DWORD)m_s.size()); return *this; }

    // Loads a string resource from the current resource handle.
    MFCAPI BOOL LoadString(UINT id);

    const std::string& str() const { return m_s; }

private:
    int CharLen(int i) const {
        // A lead byte at the very end counts as one byte, so scans advance by at least 1 and don't
        // step past the end.
        return (i + 1 < (int)m_s.size() && IsDBCSLeadByteEx(CP_ACP, (BYTE)m_s[(size_t)i])) ? 2 : 1;
    }
    // The start of the character that holds byte index i.
    int CharStart(int i) const {
        if (i <= 0) return 0;
        int pos = 0;
        while (pos < i && pos < (int)m_s.size()) {
            int len = CharLen(pos);
            // Index i lies inside the character at pos, so pos is the answer: for a double-byte
            // character at 0, CharStart(1) is 0.
            if (pos + len > i) break;
            pos += len;
        }
        return pos;
    }

    std::string m_s;
};

// The separate overloads avoid ambiguity with the built-in pointer operators that the conversion
// to const char* would bring in.
inline CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
inline CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
inline CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }
// Compares all bytes, while the const char* forms stop at the first zero: CString("a\0b", 3)
// equals "a" but not CString("a").
inline bool operator==(const CString& a, const CString& b) { return a.str() == b.str(); }
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return a.str() < b.str(); }
inline bool operator>(const CString& a, const CString& b) { return b.str() < a.str(); }

typedef CString CStringA;

class CStringArray {
public:
    int GetSize() const { return (int)m_items.size(); }
    int GetCount() const { return (int)m_items.size(); }
    // Gives -1 for an empty array, so loops that run while i <= GetUpperBound() do nothing.
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    void SetSize(int n) { m_items.resize(n > 0 ? (size_t)n : 0); }
    int Add(const CString& s) { m_items.push_back(s); return GetSize() - 1; }
    int Append(const CStringArray& other) {
        // The old size is the index of the first element appended.
        int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CStringArray& other) { if (this != &other) m_items = other.m_items; }
    // Indexes are not checked, and the reference may become invalid when the array changes size.
    const CString& GetAt(int i) const { return m_items[(size_t)i]; }
    CString& ElementAt(int i) { return m_items[(size_t)i]; }
    void SetAt(int i, const CString& s) { m_items[(size_t)i] = s; }
    void SetAtGrow(int i, const CString& s) {
        // Fills the gap with empty strings: index 5 on an array of 2 makes the size 6, with 2 to 4
        // empty.
        if (i >= GetSize()) SetSize(i + 1);
        m_items[(size_t)i] = s;
    }
    const CString& operator[](int i) const { return m_items[(size_t)i]; }
    CString& operator[](int i) { return m_items[(size_t)i]; }
    void InsertAt(int i, const CString& s, int count = 1) {
        // The position must lie in 0..GetSize(); the array is not padded to reach it.
        m_items.insert(m_items.begin() + i, count > 0 ? (size_t)count : 0, s);
    }
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || i >= GetSize() || count <= 0) return;
        // Added as size_t so that a huge count can't overflow int; the sum is then cut to the
        // array's end.
        size_t last = (size_t)i + (size_t)count;
        if (last > m_items.size()) last = m_items.size();
        m_items.erase(m_items.begin() + i, m_items.begin() + (long long)last);
    }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
