// A page of component records whose copies share one immutable block until
// one of them changes, so a cached page is handed out without copying its
// records. Reading never copies; every change first makes the records this
// list's own (the other holders keep what they had).
//
// Threads: the block's count is atomic and a shared block is never written,
// so copies may go to other threads; each instance is used by one thread at
// a time, like a std::vector.
//
// References: a reference read from a list stays valid while the list holds
// its block. A change that may reallocate a std::vector (push_back, reserve,
// clear, assignment) may also leave earlier references on the old block, as
// with a std::vector. Edit hands out a reference into this list's own
// records; until the list is cleared or assigned, its copies copy the records
// instead of sharing them, so writes through that reference reach no copy.
#pragma once
#include <atomic>
#include <cstddef>
#include <utility>
#include <vector>
#include "CompRecords.h"

class CompList {
public:
    typedef CompInfo value_type;
    typedef std::size_t size_type;
    typedef std::vector<CompInfo>::const_iterator const_iterator;
    typedef const_iterator iterator;  // reading only; writes go through Edit

    CompList() noexcept {}
    CompList(const CompList& o) : m_d(ShareOf(o)) {}
    CompList(CompList&& o) noexcept : m_d(o.m_d), m_pinned(o.m_pinned) {
        o.m_d = nullptr;
        o.m_pinned = false;
    }
    CompList(const std::vector<CompInfo>& items) : m_d(items.empty() ? nullptr : new Block(items)) {}
    CompList(std::vector<CompInfo>&& items)
        : m_d(items.empty() ? nullptr : new Block(std::move(items))) {}
    ~CompList() { Release(m_d); }

    CompList& operator=(const CompList& o) {
        if (this != &o) CompList(o).swap(*this);
        return *this;
    }
    CompList& operator=(CompList&& o) noexcept {
        CompList(std::move(o)).swap(*this);
        return *this;
    }
    CompList& operator=(const std::vector<CompInfo>& items) {
        CompList(items).swap(*this);
        return *this;
    }
    CompList& operator=(std::vector<CompInfo>&& items) {
        CompList(std::move(items)).swap(*this);
        return *this;
    }

    // Reading.
    size_type size() const { return Items().size(); }
    bool empty() const { return Items().empty(); }
    const CompInfo& operator[](size_type i) const { return Items()[i]; }
    const CompInfo& at(size_type i) const { return Items().at(i); }
    const CompInfo& front() const { return Items().front(); }
    const CompInfo& back() const { return Items().back(); }
    const_iterator begin() const { return Items().begin(); }
    const_iterator end() const { return Items().end(); }
    const_iterator cbegin() const { return begin(); }
    const_iterator cend() const { return end(); }
    const std::vector<CompInfo>& Items() const { return m_d ? m_d->items : EmptyItems(); }
    operator const std::vector<CompInfo>&() const { return Items(); }

    // Changing. The block given up is let go only afterwards: an argument
    // may refer into it.
    void push_back(const CompInfo& comp) {
        Unshared own(*this);
        m_d->items.push_back(comp);
    }
    void push_back(CompInfo&& comp) {
        Unshared own(*this);
        m_d->items.push_back(std::move(comp));
    }
    void reserve(size_type n) {
        Unshared own(*this);
        m_d->items.reserve(n);
    }
    void clear() { CompList().swap(*this); }
    CompInfo& Edit(size_type i) {
        Unshared own(*this);
        CompInfo& comp = m_d->items.at(i);
        m_pinned = true;
        return comp;
    }
    void swap(CompList& o) noexcept {
        std::swap(m_d, o.m_d);
        std::swap(m_pinned, o.m_pinned);
    }

    // True while the two lists hold the same block (for tests).
    bool SharesWith(const CompList& o) const { return m_d && m_d == o.m_d; }

private:
    struct Block {
        std::atomic<long> refs{1};
        std::vector<CompInfo> items;
        explicit Block(const std::vector<CompInfo>& v) : items(v) {}
        explicit Block(std::vector<CompInfo>&& v) : items(std::move(v)) {}
    };

    static const std::vector<CompInfo>& EmptyItems() {
        static const std::vector<CompInfo> none;
        return none;
    }
    // A copy's share of o's block: o's block itself, or a copy of it while
    // o has handed out a reference that may still write.
    static Block* ShareOf(const CompList& o) {
        if (!o.m_d) return nullptr;
        if (o.m_pinned) return new Block(o.m_d->items);
        o.m_d->refs.fetch_add(1, std::memory_order_relaxed);
        return o.m_d;
    }
    static void Release(Block* d) noexcept {
        if (d && d->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete d;
    }
    // Makes the records this list's own for one change and lets the shared
    // block go at its end. A count of 1 cannot rise meanwhile, since only
    // this list could copy its block; the acquire pairs with the release of
    // the holders that let go of it.
    struct Unshared {
        Block* old = nullptr;
        explicit Unshared(CompList& l) {
            if (!l.m_d) {
                l.m_d = new Block(std::vector<CompInfo>());
            } else if (l.m_d->refs.load(std::memory_order_acquire) != 1) {
                Block* d = new Block(l.m_d->items);
                old = l.m_d;
                l.m_d = d;
            }
        }
        ~Unshared() { Release(old); }
        Unshared(const Unshared&) = delete;
        Unshared& operator=(const Unshared&) = delete;
    };

    Block* m_d = nullptr;
    bool m_pinned = false;  // Edit's reference may still write into m_d
};

inline void swap(CompList& a, CompList& b) noexcept { a.swap(b); }
