// Collection templates: CArray, CList and CMap with value semantics.
#pragma once
#include "afx.h"
#include <list>
#include <map>
#include <utility>
#include <vector>

// A vector behind int indexes. The element accessors don't check the index, so callers must keep
// it within 0 to GetUpperBound(), which is -1 when empty. References and GetData() pointers go
// stale once the array grows or an insertion or removal shifts the elements.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    int GetSize() const { return (int)m_items.size(); }
    int GetCount() const { return (int)m_items.size(); }
    int GetUpperBound() const { return GetSize() - 1; }
    bool IsEmpty() const { return m_items.empty(); }
    // Zero or a negative size empties the array; growing adds value-initialized elements. The
    // second parameter is ignored.
    void SetSize(int n, int = -1) { m_items.resize(n > 0 ? (size_t)n : 0); }
    int Add(ARG_TYPE v) { m_items.push_back(v); return GetSize() - 1; }
    int Append(const CArray& other) {
        int first = GetSize();
        m_items.insert(m_items.end(), other.m_items.begin(), other.m_items.end());
        return first;
    }
    void Copy(const CArray& other) { if (this != &other) m_items = other.m_items; }
    const TYPE& GetAt(int i) const { return m_items[(size_t)i]; }
    TYPE& GetAt(int i) { return m_items[(size_t)i]; }
    TYPE& ElementAt(int i) { return m_items[(size_t)i]; }
    void SetAt(int i, ARG_TYPE v) { m_items[(size_t)i] = v; }
    // Writing past the end fills the gap with value-initialized elements: with size 2 and i = 5
    // the size becomes 6, and elements 2 to 4 are blank.
    void SetAtGrow(int i, ARG_TYPE v) {
        if (i >= GetSize()) SetSize(i + 1);
        m_items[(size_t)i] = v;
    }
    const TYPE& operator[](int i) const { return m_items[(size_t)i]; }
    TYPE& operator[](int i) { return m_items[(size_t)i]; }
    TYPE* GetData() { return m_items.empty() ? nullptr : m_items.data(); }
    const TYPE* GetData() const { return m_items.empty() ? nullptr : m_items.data(); }
    void InsertAt(int i, ARG_TYPE v, int count = 1) {
        // Pads up to i first, since begin() + i must not pass end(). With size 2 and i = 4, two
        // blanks are added and v lands at index 4.
        if (i > GetSize()) SetSize(i);
        m_items.insert(m_items.begin() + i, count > 0 ? (size_t)count : 0, v);
    }
    void RemoveAt(int i, int count = 1) {
        if (i < 0 || i >= GetSize() || count <= 0) return;
        // Added as size_t and then clamped, so an oversized count removes just the tail: size 5, i
        // = 3, count = 10 gives 13, cut to 5, and elements 3 and 4 go.
        size_t last = (size_t)i + (size_t)count;
        if (last > m_items.size()) last = m_items.size();
        m_items.erase(m_items.begin() + i, m_items.begin() + (ptrdiff_t)last);
    }
    void RemoveAll() { m_items.clear(); }
    void FreeExtra() { m_items.shrink_to_fit(); }

private:
    std::vector<TYPE> m_items;
};

// A list; a POSITION names one node and stays valid until that node is
// removed.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
    using Items = std::list<TYPE>;
    using It = typename Items::iterator;

public:
    CList() = default;
    // Copies by value through AddTail so that this list gets its own Node records. A memberwise
    // copy would share the other list's records, and both destructors would delete them.
    CList(const CList& other) { for (const TYPE& v : other.m_items) AddTail(v); }
    CList& operator=(const CList& other) {
        // Without this test, self-assignment would empty the source before copying it.
        if (this != &other) {
            RemoveAll();
            for (const TYPE& v : other.m_items) AddTail(v);
        }
        return *this;
    }
    ~CList() { RemoveAll(); }

    int GetCount() const { return (int)m_items.size(); }
    int GetSize() const { return (int)m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    TYPE& GetHead() { return m_items.front(); }
    const TYPE& GetHead() const { return m_items.front(); }
    TYPE& GetTail() { return m_items.back(); }
    const TYPE& GetTail() const { return m_items.back(); }
    POSITION AddHead(ARG_TYPE v) { m_items.push_front(v); return Wrap(m_items.begin()); }
    POSITION AddTail(ARG_TYPE v) { m_items.push_back(v); return Wrap(std::prev(m_items.end())); }
    TYPE RemoveHead() {
        // Copied out first because RemoveAt destroys the element. The list must not be empty.
        TYPE v = m_items.front();
        RemoveAt(GetHeadPosition());
        return v;
    }
    TYPE RemoveTail() {
        TYPE v = m_items.back();
        RemoveAt(GetTailPosition());
        return v;
    }
    void RemoveAll() {
        // Records are released while the elements still exist, because Forget looks them up by
        // element address.
        for (It i = m_items.begin(); i != m_items.end(); ++i) Forget(i);
        m_items.clear();
    }
    POSITION GetHeadPosition() const { return m_items.empty() ? nullptr : Find(m_items.begin()); }
    POSITION GetTailPosition() const { return m_items.empty() ? nullptr : Find(std::prev(m_items.end())); }
    // Returns the element at pos and moves pos on, to null after the last one. Since pos already
    // names the next node, the caller may remove the returned element and continue. A null pos is
    // not accepted.
    TYPE& GetNext(POSITION& pos) {
        It i = Unwrap(pos);
        It n = std::next(i);
        pos = n == m_items.end() ? nullptr : Find(n);
        return *i;
    }
    const TYPE& GetNext(POSITION& pos) const { return const_cast<CList*>(this)->GetNext(pos); }
    TYPE& GetPrev(POSITION& pos) {
        It i = Unwrap(pos);
        pos = i == m_items.begin() ? nullptr : Find(std::prev(i));
        return *i;
    }
    TYPE& GetAt(POSITION pos) { return *Unwrap(pos); }
    const TYPE& GetAt(POSITION pos) const { return *Unwrap(pos); }
    void SetAt(POSITION pos, ARG_TYPE v) { *Unwrap(pos) = v; }
    void RemoveAt(POSITION pos) {
        It i = Unwrap(pos);
        // Must precede the erase: Forget dereferences i to find the record. The iterator was
        // copied out of that record, so it outlives the delete.
        Forget(i);
        m_items.erase(i);
    }
    POSITION InsertBefore(POSITION pos, ARG_TYPE v) {
        // A null position means the head here, and the tail in InsertAfter.
        if (!pos) return AddHead(v);
        return Wrap(m_items.insert(Unwrap(pos), v));
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE v) {
        if (!pos) return AddTail(v);
        return Wrap(m_items.insert(std::next(Unwrap(pos)), v));
    }
    POSITION Find(ARG_TYPE v, POSITION after = nullptr) const {
        auto* self = const_cast<CList*>(this);
        // The search begins one past the given position, so passing back the last match finds the
        // next duplicate.
        It i = after ? std::next(self->Unwrap(after)) : self->m_items.begin();
        for (; i != self->m_items.end(); ++i)
            if (*i == v) return Find(i);
        return nullptr;
    }
    POSITION FindIndex(int index) const {
        if (index < 0 || index >= GetCount()) return nullptr;
        auto* self = const_cast<CList*>(this);
        return Find(std::next(self->m_items.begin(), index));
    }

private:
    // Each node gets a small heap record that the POSITION points at.
    struct Node : __POSITION {
        It it;
    };
    // Call once per new element: a second call would overwrite the map entry and leak the earlier
    // record.
    POSITION Wrap(It i) {
        Node* n = new Node;
        n->it = i;
        m_nodes[&*i] = n;
        return n;
    }
    POSITION Find(typename Items::const_iterator i) const {
        // The element's address serves as the key; std::list never relocates its elements, so it
        // holds until the erase.
        auto f = m_nodes.find(const_cast<TYPE*>(&*i));
        return f == m_nodes.end() ? nullptr : f->second;
    }
    // No check is made: pos must be non-null and come from a node still in this list.
    It Unwrap(POSITION pos) const { return static_cast<Node*>(pos)->it; }
    void Forget(It i) {
        auto f = m_nodes.find(&*i);
        if (f != m_nodes.end()) {
            delete f->second;
            m_nodes.erase(f);
        }
    }

    Items m_items;
    // Owns the Node records, one per element of m_items.
    std::map<TYPE*, Node*> m_nodes;
};

// Backed by an ordered std::map, so KEY needs a less-than ordering rather than a hash.
template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    int GetCount() const { return (int)m_items.size(); }
    int GetSize() const { return (int)m_items.size(); }
    bool IsEmpty() const { return m_items.empty(); }
    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        auto it = m_items.find(key);
        // A missing key leaves value untouched.
        if (it == m_items.end()) return FALSE;
        value = it->second;
        return TRUE;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { m_items[key] = value; }
    // Reading a missing key inserts it with a value-initialized VALUE and raises the count; use
    // Lookup to test for presence.
    VALUE& operator[](ARG_KEY key) { return m_items[key]; }
    BOOL RemoveKey(ARG_KEY key) { return m_items.erase(key) ? TRUE : FALSE; }
    void RemoveAll() { m_items.clear(); }

    // Iteration in key order; a POSITION is 1 + the entry's index, so
    // changing the map during a walk ends the walk safely.
    POSITION GetStartPosition() const { return m_items.empty() ? nullptr : (POSITION)(INT_PTR)1; }
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        // A null pos wraps to the largest size_t, so it takes the out-of-range exit below, which
        // leaves key and value unchanged.
        size_t i = (size_t)(INT_PTR)pos - 1;
        if (i >= m_items.size()) {
            pos = nullptr;
            return;
        }
        // Steps from the beginning on each call, so a full walk costs quadratic time.
        auto it = std::next(m_items.begin(), (ptrdiff_t)i);
        key = it->first;
        value = it->second;
        // With 3 entries pos runs 1, 2, 3, then null: at i = 2, i + 1 is no longer below the size.
        pos = i + 1 < m_items.size() ? (POSITION)(INT_PTR)(i + 2) : nullptr;
    }

private:
    std::map<KEY, VALUE> m_items;
};
