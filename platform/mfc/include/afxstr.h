// CString and CStringArray: ANSI strings in the process's code page.
// A CString shares its bytes with its copies until one of them changes them
// (copy on write). The share count is interlocked, so a copy may go to
// another thread; each CString object is used by one thread at a time.
#pragma once
#include <windows.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#ifndef MFCAPI
#ifdef MINIMFC_BUILD
#define MFCAPI __declspec(dllexport)
#else
// Only LoadString below carries this marker; the rest of the string code is inline and compiled
// into each module that includes it.
#define MFCAPI __declspec(dllimport)
#endif
#endif

// A string is one pointer: null, or a counted block whose text ends in a zero byte after length
// bytes. Text is changed only in a block this object alone holds, so a mutator first gets one from
// Write, Append, Assign or FormatV. Positions and lengths count bytes, not characters.
class CString {
public:
    CString() = default;
    CString(const CString& o) : m_d(Share(o.m_d)) {}
    CString(CString&& o) noexcept : m_d(o.m_d) { o.m_d = nullptr; }
    // A null pointer gives the empty string.
    CString(const char* s) { Assign(s, s ? (int)strlen(s) : 0); }
    CString(const char* s, int n) { Assign(s, s && n > 0 ? n : 0); }
    CString(const std::string& s) { Assign(s.data(), (int)s.size()); }
    CString(char ch, int repeat = 1) {
        if (repeat <= 0) return;
        // Write only supplies the room; the length stays 0 until SetLen sets it and adds the
        // terminator.
        memset(Write(repeat, false), ch, (size_t)repeat);
        SetLen(repeat);
    }
    ~CString() { Unshare(m_d); }
    CString& operator=(const CString& o) {
        // The new share is taken before the old one is dropped. On self-assignment the count goes
        // 1, 2, 1; the other order would free the block first.
        Data* d = Share(o.m_d);
        Unshare(m_d);
        m_d = d;
        return *this;
    }
    CString& operator=(CString&& o) noexcept {
        if (this != &o) {
            Unshare(m_d);
            m_d = o.m_d;
            o.m_d = nullptr;
        }
        return *this;
    }
    CString& operator=(const char* s) { Assign(s, s ? (int)strlen(s) : 0); return *this; }
    CString& operator=(char ch) { Assign(&ch, 1); return *this; }

    // Never null, since an empty string yields "". The pointer holds only until this string is
    // changed or destroyed.
    operator const char*() const { return Chars(); }
    const char* GetString() const { return Chars(); }
    int GetLength() const { return m_d ? m_d->length : 0; }
    bool IsEmpty() const { return GetLength() == 0; }
    void Empty() { Unshare(m_d); m_d = nullptr; }
    char GetAt(int i) const { return Chars()[i]; }
    char operator[](int i) const { return Chars()[i]; }
    // Write separates this string from its sharers first, so their text keeps the old byte. The
    // index is not checked and the length does not change.
    void SetAt(int i, char ch) { Write(GetLength(), true)[i] = ch; }

    // Direct access to an unshared buffer of at least minLength bytes (and
    // its terminator); ReleaseBuffer(-1) cuts at the first zero. Until then
    // the buffer is locked: a copy made meanwhile gets bytes of its own.
    char* GetBuffer(int minLength = 0) {
        int len = GetLength();
        // The buffer never shrinks below the current text, so a smaller minLength cuts nothing.
        int want = minLength > len ? minLength : len;
        char* p = Write(want, true);
        if (want > len) {
            // The added room is zeroed and counted in the length, because ReleaseBuffer looks for
            // the zero only within the length. With "abc" and GetBuffer(10) the length becomes 10;
            // after "hello" is written, ReleaseBuffer() finds the zero at 5 and sets length 5.
            memset(p + len, 0, (size_t)(want - len));
            SetLen(want);
        }
        m_d->refs = kLocked;
        return p;
    }
    char* GetBufferSetLength(int length) {
        if (length < 0) length = 0;
        char* p = GetBuffer(length);
        // GetBuffer may leave a longer text, so the length is set here: "abcdef" with 2 becomes
        // "ab". The buffer stays locked.
        SetLen(length);
        return p;
    }
    void ReleaseBuffer(int newLength = -1) {
        if (!m_d) return;
        if (m_d->refs == kLocked) m_d->refs = 1;
        // A length beyond the current one is ignored, but the lock is released all the same.
        if (newLength < 0) SetLen((int)strnlen(m_d->chars(), (size_t)m_d->length));
        else if (newLength <= m_d->length) SetLen(newLength);
    }

    CString& operator+=(const CString& s) { Append(s.Chars(), s.GetLength()); return *this; }
    CString& operator+=(const char* s) { Append(s); return *this; }
    CString& operator+=(char ch) { Append(&ch, 1); return *this; }
    void Append(const char* s) { if (s) Append(s, (int)strlen(s)); }
    void Append(const char* s, int n) {
        if (!s || n <= 0) return;
        int len = GetLength();
        // Appending in place needs sole ownership as well as room, or the sharers' block would be
        // written to.
        if (Owned() && m_d->capacity >= len + n) {
            memmove(m_d->chars() + len, s, (size_t)n);  // s may lie in this string
        } else {
            // The old bytes stay alive until the new ones are complete.
            Data* d = Alloc(Grow(len + n));
            memcpy(d->chars(), Chars(), (size_t)len);
            memcpy(d->chars() + len, s, (size_t)n);
            Unshare(m_d);
            m_d = d;
        }
        // Either branch leaves an unshared block with capacity for len + n, which SetLen relies
        // on.
        SetLen(len + n);
    }
    void AppendChar(char ch) { Append(&ch, 1); }

    // Stops at the first zero byte, whereas == between two CStrings compares the full lengths,
    // embedded zeros included.
    int Compare(const char* s) const { return strcmp(Chars(), s ? s : ""); }
    // Compares by the user's locale rules, so its order can differ from that of Compare.
    int CompareNoCase(const char* s) const { return lstrcmpiA(Chars(), s ? s : ""); }

    // Text for %s must be passed as GetString(): the object itself holds a pointer to the block
    // header, not to the characters.
    void Format(const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        FormatV(fmt, ap);
        va_end(ap);
    }
    void AppendFormat(const char* fmt, ...) {
        va_list ap;
        va_start(ap, fmt);
        // The tail is formatted apart, so arguments that point into this string stay valid until
        // it is complete.
        CString tail;
        tail.FormatV(fmt, ap);
        va_end(ap);
        *this += tail;
    }
    // Formats into new bytes: an argument may be this string's own text.
    void FormatV(const char* fmt, va_list ap) {
        va_list copy;
        // The measuring pass uses up its argument list, so it runs on a copy and ap is left for
        // the real pass.
        va_copy(copy, ap);
        int n = vsnprintf(nullptr, 0, fmt ? fmt : "", copy);
        va_end(copy);
        // A formatting error (negative) and an empty result both end as the empty string.
        if (n <= 0) { Empty(); return; }
        Data* d = Alloc(n);
        vsnprintf(d->chars(), (size_t)n + 1, fmt ? fmt : "", ap);
        d->length = n;
        Unshare(m_d);
        m_d = d;
    }

    // Searches step over whole characters: a double-byte character's trail
    // byte may equal the searched byte (GBK trail bytes include '\').
    int Find(char ch, int start = 0) const {
        // A start inside a double-byte character moves back to its lead byte. In GBK, searching
        // the bytes 95 5C 61 5C for 5C visits 0, 2 and 3 and returns 3, not the trail byte at 1.
        const char* s = Chars();
        int len = GetLength();
        for (int i = CharStart(start); i < len; i += CharLen(i))
            if (s[i] == ch) return i;
        return -1;
    }
    int Find(const char* sub, int start = 0) const {
        if (!sub) return -1;
        const char* s = Chars();
        int len = GetLength();
        // An empty sub matches at the first position tried: Find("", 99) on "abc" returns 3, as
        // CharStart stops at the length.
        int n = (int)strlen(sub);
        for (int i = CharStart(start); i + n <= len; i += CharLen(i)) {
            if (memcmp(s + i, sub, (size_t)n) == 0) return i;
            if (i == len) break;
        }
        return -1;
    }
    int ReverseFind(char ch) const {
        // Walks forward and keeps the last hit, because character boundaries can be told only from
        // the start of the text.
        const char* s = Chars();
        int found = -1;
        for (int i = 0; i < GetLength(); i += CharLen(i))
            if (s[i] == ch) found = i;
        return found;
    }
    int FindOneOf(const char* set) const {
        if (!set) return -1;
        const char* s = Chars();
        // Double-byte characters never match. The test of s[i] is needed because strchr also finds
        // the set's own terminator, so an embedded zero would count as a hit.
        for (int i = 0; i < GetLength(); i += CharLen(i))
            if (CharLen(i) == 1 && s[i] && strchr(set, s[i])) return i;
        return -1;
    }

    CString Left(int n) const { return n <= 0 ? CString() : Mid(0, n); }
    CString Right(int n) const {
        int len = GetLength();
        if (n <= 0) return CString();
        // Returning the whole string shares its bytes instead of copying them.
        if (n >= len) return *this;
        return CString(Chars() + (len - n), n);
    }
    CString Mid(int first) const { return Mid(first, GetLength()); }
    CString Mid(int first, int count) const {
        int len = GetLength();
        if (first < 0) first = 0;
        if (count < 0) count = 0;
        if (first >= len) return CString();
        // Compared by subtraction, so a huge count cannot overflow first + count. Mid(2, 10) of
        // "abcde" clips count to 3 and gives "cde".
        if (count > len - first) count = len - first;
        if (first == 0 && count == len) return *this;
        return CString(Chars() + first, count);
    }
    CString SpanExcluding(const char* set) const {
        int i = FindOneOf(set);
        return i < 0 ? *this : Left(i);
    }
    // Next token from position start; start becomes -1 after the last one.
    CString Tokenize(const char* delims, int& start) const {
        // Runs of delimiters are skipped, so no empty token is returned before the end. For "a,,b"
        // and "," the calls give "a" (start 2), "b" (start 4), then an empty string with start -1.
        // A loop should test start after the call, before using the token.
        if (start < 0) return CString();
        const char* d = delims ? delims : "";
        const char* s = Chars();
        int len = GetLength();
        int i = start;
        while (i < len && s[i] && strchr(d, s[i])) ++i;
        if (i >= len) { start = -1; return CString(); }
        int j = i;
        while (j < len && !(s[j] && strchr(d, s[j]))) ++j;
        start = j + (j < len ? 1 : 0);
        return CString(s + i, j - i);
    }

    int Replace(const char* from, const char* to) {
        // An empty pattern would match everywhere without moving i on, and the loop would never
        // end.
        if (!from || !*from) return 0;
        std::string t = to ? to : "";
        const char* s = Chars();
        int len = GetLength();
        int n = (int)strlen(from);
        int count = 0;
        std::string out;
        for (int i = 0; i < len;) {
            // Matches are tried only at character starts, and the inserted text is not searched
            // again: "aa" to "a" turns "aaaa" into "aa" and returns 2.
            if (i + n <= len && memcmp(s + i, from, (size_t)n) == 0) { out += t; i += n; ++count; continue; }
            int cl = CharLen(i);
            out.append(s + i, (size_t)cl);
            i += cl;
        }
        // With no match the string is left alone and keeps sharing its bytes.
        if (count) Assign(out.data(), (int)out.size());
        return count;
    }
    int Replace(char from, char to) {
        int count = 0;
        // The first hit detaches the string and may change its block, so Chars() is read afresh on
        // each step. Trail bytes are stepped over.
        for (int i = 0; i < GetLength(); i += CharLen(i))
            if (Chars()[i] == from) { Write(GetLength(), true)[i] = to; ++count; }
        return count;
    }
    int Remove(char ch) {
        const char* s = Chars();
        std::string out;
        int count = 0;
        for (int i = 0; i < GetLength();) {
            int cl = CharLen(i);
            // A double-byte character is kept whole, even if one of its bytes equals ch.
            if (cl == 1 && s[i] == ch) ++count;
            else out.append(s + i, (size_t)cl);
            i += cl;
        }
        if (count) Assign(out.data(), (int)out.size());
        return count;
    }
    int Insert(int index, const char* s) {
        int len = GetLength();
        if (index < 0) index = 0;
        if (index > len) index = len;
        // The result is built in a separate string, so s may point into this one.
        std::string out(Chars(), (size_t)len);
        out.insert((size_t)index, s ? s : "");
        Assign(out.data(), (int)out.size());
        return GetLength();
    }
    // A zero ch inserts nothing, since the text is taken as zero-terminated.
    int Insert(int index, char ch) { char s[2] = {ch, 0}; return Insert(index, s); }
    int Delete(int index, int count = 1) {
        int len = GetLength();
        if (index >= 0 && count > 0 && index < len) {
            if (count > len - index) count = len - index;
            char* p = Write(len, true);
            // Delete(1, 2) on "abcdef" moves the 3 bytes from index 3 down to index 1, and
            // SetLen(4) then ends it as "adef".
            memmove(p + index, p + index + count, (size_t)(len - index - count));
            SetLen(len - count);
        }
        return GetLength();
    }

    CString& Trim() { return TrimRight().TrimLeft(); }
    // The cast matters: isspace is undefined for negative values, which bytes above 127 are when
    // char is signed.
    CString& TrimLeft() { return CutLeft([](char c) { return isspace((unsigned char)c) != 0; }); }
    CString& TrimRight() { return CutRight([](char c) { return isspace((unsigned char)c) != 0; }); }
    CString& Trim(const char* set) { return TrimRight(set).TrimLeft(set); }
    // A null set trims nothing. The test of c keeps strchr from matching the set's terminator.
    CString& TrimLeft(const char* set) { return CutLeft([set](char c) { return set && c && strchr(set, c); }); }
    CString& TrimRight(const char* set) { return CutRight([set](char c) { return set && c && strchr(set, c); }); }
    CString& MakeUpper() {
        // The length check keeps an empty string from allocating a block.
        if (GetLength()) CharUpperBuffA(Write(GetLength(), true), (DWORD)GetLength());
        return *this;
    }
    CString& MakeLower() {
        if (GetLength()) CharLowerBuffA(Write(GetLength(), true), (DWORD)GetLength());
        return *this;
    }

    // Loads a string resource from the current resource handle.
    MFCAPI BOOL LoadString(UINT id);

    std::string str() const { return std::string(Chars(), (size_t)GetLength()); }
    // True while this string shares its bytes with another (for tests).
    bool SharesWith(const CString& o) const { return m_d && m_d == o.m_d; }

private:
    // One block: the header, then capacity + 1 bytes of text.
    struct Data {
        // Otherwise the number of CString objects that hold the block, at least 1.
        volatile LONG refs;  // kLocked while a GetBuffer pointer is out
        int length;
        // Text bytes available, not counting the terminator.
        int capacity;
        char* chars() { return reinterpret_cast<char*>(this + 1); }
    };
    static constexpr LONG kLocked = -1;

    static Data* Alloc(int capacity) {
        // The block is released with free by whichever module drops the last share, so modules
        // that exchange CStrings must use the same C runtime heap.
        Data* d = static_cast<Data*>(malloc(sizeof(Data) + (size_t)capacity + 1));
        // Callers allocate before they let go of their old block, so a string keeps its text when
        // this throws.
        if (!d) throw std::bad_alloc();
        d->refs = 1;
        d->length = 0;
        d->capacity = capacity;
        d->chars()[0] = '\0';
        return d;
    }
    // A copy's share of d; a locked buffer is copied, never shared.
    static Data* Share(Data* d) {
        // Empty text is never shared; the copy gets null and holds no block.
        if (!d || d->length == 0) return nullptr;
        if (d->refs == kLocked) {
            Data* c = Alloc(d->length);
            memcpy(c->chars(), d->chars(), (size_t)d->length + 1);
            c->length = d->length;
            return c;
        }
        InterlockedIncrement(&d->refs);
        return d;
    }
    static void Unshare(Data* d) {
        if (!d) return;
        // A locked block has a single holder, so it is freed outright; decrementing its -1 would
        // never reach 0 and would leak it.
        if (d->refs == kLocked || InterlockedDecrement(&d->refs) == 0) free(d);
    }
    // Spare room makes repeated appends reallocate rarely: 5 gives 16, 20 gives 30.
    static int Grow(int need) { return need < 16 ? 16 : need + need / 2; }

    const char* Chars() const { return m_d ? m_d->chars() : ""; }
    // Only this string holds the bytes: it may change them in place. A
    // count of 1 cannot rise meanwhile, since only this object could copy.
    bool Owned() const { return m_d && (m_d->refs == 1 || m_d->refs == kLocked); }
    // Unshared bytes with room for capacity; keep: with the current text.
    char* Write(int capacity, bool keep) {
        // When the block is reused, its old text and length remain even if keep is false; the
        // caller sets the new length.
        if (Owned() && m_d->capacity >= capacity) return m_d->chars();
        int len = keep ? GetLength() : 0;
        if (len > capacity) len = capacity;
        // Only a block already owned and outgrown gets spare room; a null or shared one is
        // replaced at the exact size asked for.
        Data* d = Alloc(Owned() ? Grow(capacity) : capacity);
        memcpy(d->chars(), Chars(), (size_t)len);
        d->length = len;
        d->chars()[len] = '\0';
        Unshare(m_d);
        m_d = d;
        return d->chars();
    }
    // Checks nothing: m_d must not be null, n must lie between 0 and the capacity, and other
    // holders would see the change.
    void SetLen(int n) {
        m_d->length = n;
        m_d->chars()[n] = '\0';
    }
    // s may point into this string's own bytes.
    void Assign(const char* s, int n) {
        if (n <= 0) {
            // An owned block is kept for reuse with its capacity; a shared one is only let go.
            if (Owned()) SetLen(0);
            else Empty();
            return;
        }
        if (Owned() && m_d->capacity >= n) {
            // memmove, because source and target may overlap in the same block.
            memmove(m_d->chars(), s, (size_t)n);
        } else {
            Data* d = Alloc(n);
            memcpy(d->chars(), s, (size_t)n);
            Unshare(m_d);
            m_d = d;
        }
        SetLen(n);
    }
    template <class Pred>
    CString& CutLeft(Pred cut) {
        int len = GetLength();
        int i = 0;
        while (i < len && cut(Chars()[i])) ++i;
        if (i) Delete(0, i);
        return *this;
    }
    template <class Pred>
    CString& CutRight(Pred cut) {
        int len = GetLength();
        while (len > 0 && cut(Chars()[len - 1])) --len;
        if (len < GetLength()) {
            // Detaches first, because SetLen writes a zero into the text, which would cut it for
            // every sharer.
            Write(GetLength(), true);
            SetLen(len);
        }
        return *this;
    }
    int CharLen(int i) const {
        // A lead byte in last place counts as 1, so stepping by CharLen never passes the end.
        return (i + 1 < GetLength() && IsDBCSLeadByteEx(CP_ACP, (BYTE)Chars()[i])) ? 2 : 1;
    }
    // The start of the character that holds byte index i.
    int CharStart(int i) const {
        if (i <= 0) return 0;
        int pos = 0;
        // Walks from the start, since a byte alone does not show whether it is a trail byte. In
        // GBK, for the bytes 61 81 40 62, index 2 gives 1 and index 3 gives 3. An index past the
        // end gives the length.
        while (pos < i && pos < GetLength()) {
            int len = CharLen(pos);
            if (pos + len > i) break;
            pos += len;
        }
        return pos;
    }

    Data* m_d = nullptr;  // null: the empty string
};

// r starts by sharing a's bytes; += then moves it to a block of its own, so a is unchanged.
inline CString operator+(const CString& a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, const char* b) { CString r(a); r += b; return r; }
inline CString operator+(const char* a, const CString& b) { CString r(a); r += b; return r; }
inline CString operator+(const CString& a, char b) { CString r(a); r += b; return r; }
inline CString operator+(char a, const CString& b) { CString r(a); r += b; return r; }
// Byte-wise, as std::string compares.
inline int CompareBytes(const CString& a, const CString& b) {
    int la = a.GetLength(), lb = b.GetLength();
    // Compares the common part as unsigned bytes; if that is equal the shorter string comes first,
    // so "ab" sorts before "abc".
    int c = memcmp(a.GetString(), b.GetString(), (size_t)(la < lb ? la : lb));
    return c ? c : (la < lb ? -1 : la > lb ? 1 : 0);
}
inline bool operator==(const CString& a, const CString& b) {
    // The length test comes first, so memcmp never reads past the shorter text.
    return a.GetLength() == b.GetLength() && memcmp(a.GetString(), b.GetString(), (size_t)a.GetLength()) == 0;
}
inline bool operator==(const CString& a, const char* b) { return a.Compare(b) == 0; }
inline bool operator==(const char* a, const CString& b) { return b.Compare(a) == 0; }
inline bool operator!=(const CString& a, const CString& b) { return !(a == b); }
inline bool operator!=(const CString& a, const char* b) { return !(a == b); }
inline bool operator!=(const char* a, const CString& b) { return !(b == a); }
inline bool operator<(const CString& a, const CString& b) { return CompareBytes(a, b) < 0; }
inline bool operator>(const CString& a, const CString& b) { return CompareBytes(a, b) > 0; }

typedef CString CStringA;

// A vector of CStrings: elements share bytes with the strings they were copied from. The accessors
// do not check the index, and a reference they return is invalid once the array reallocates.
class CStringArray {
public:
    int GetSize() const { return (int)m_items.size(); }
    int GetCount() const { return (int)m_items.size(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // Growing adds empty strings; a negative size clears the array.
    void SetSize(int n) { m_items.resize(n > 0 ? (size_t)n : 0); }
    int Add(const CString& s) { m_items.push_back(s); return GetSize() - 1; }
    int Append(const CStringArray& other) {
        // The old size is the index of the first appended element, which is returned.
        int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CStringArray& other) { if (this != &other) m_items = other.m_items; }
    const CString& GetAt(int i) const { return m_items[(size_t)i]; }
    CString& ElementAt(int i) { return m_items[(size_t)i]; }
    void SetAt(int i, const CString& s) { m_items[(size_t)i] = s; }
    void SetAtGrow(int i, const CString& s) {
        // Any gap is filled with empty strings: index 4 in an array of 2 makes the size 5, with 2
        // and 3 empty.
        if (i >= GetSize()) SetSize(i + 1);
        m_items[(size_t)i] = s;
    }
    const CString& operator[](int i) const { return m_items[(size_t)i]; }
    CString& operator[](int i) { return m_items[(size_t)i]; }
    void InsertAt(int i, const CString& s, int count = 1) {
        // i must lie between 0 and the size, where the size itself appends.
        m_items.insert(m_items.begin() + i, count > 0 ? (size_t)count : 0, s);
    }
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || i >= GetSize() || count <= 0) return;
        // Added as size_t, so a huge count cannot overflow int. With 5 elements, RemoveAt(3, 10)
        // gives 13, clipped to 5, and erases 3 and 4.
        size_t last = (size_t)i + (size_t)count;
        if (last > m_items.size()) last = m_items.size();
        m_items.erase(m_items.begin() + i, m_items.begin() + (long long)last);
    }
    void RemoveAll() { m_items.clear(); }

private:
    std::vector<CString> m_items;
};
