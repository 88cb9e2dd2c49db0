// An ordered list of owned handlers that may change while it is being walked.
#pragma once
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

namespace Ferrox3D {

// Handlers may add, remove or walk again while a walk runs: a walk only reaches the handlers
// present when it started, a removed handler stops running at once but is only marked, and the
// outermost walk deletes what was removed. No handler is ever deleted while it runs.
template <typename Handler>
class CHandlerList {
public:
    CHandlerList() = default;
    CHandlerList(const CHandlerList&) = delete;
    CHandlerList& operator=(const CHandlerList&) = delete;

    Handler* Add(std::unique_ptr<Handler> pHandler) {
        Handler* pAdded = pHandler.get();
        m_Entries.push_back({std::move(pHandler), false});
        return pAdded;
    }

    // Removes the live handlers for which match(handler) is true; returns how many.
    template <typename Match>
    size_t RemoveIf(Match match) {
        size_t removed = 0;
        for (tEntry& entry : m_Entries) {
            if (!entry.bRemoved && match(static_cast<const Handler&>(*entry.pHandler))) {
                entry.bRemoved = true;
                ++removed;
            }
        }
        m_bHasRemoved |= removed > 0;
        if (m_Depth == 0)
            PurgeRemoved();
        return removed;
    }
    bool Remove(const Handler* pHandler) {
        return RemoveIf([pHandler](const Handler& handler) { return &handler == pHandler; }) > 0;
    }

    size_t GetLiveCount() const {
        return static_cast<size_t>(std::count_if(m_Entries.begin(), m_Entries.end(),
                                                 [](const tEntry& entry) { return !entry.bRemoved; }));
    }
    // Nothing held, not even removed handlers waiting for a walk to end.
    bool IsEmpty() const { return m_Entries.empty(); }
    bool IsWalking() const { return m_Depth > 0; }

    // The first live handler for which match(handler) is true, or null.
    template <typename Match>
    Handler* Find(Match match) const {
        for (const tEntry& entry : m_Entries)
            if (!entry.bRemoved && match(static_cast<const Handler&>(*entry.pHandler)))
                return entry.pHandler.get();
        return nullptr;
    }
    // Every live handler, without starting a walk (visit must not change the list).
    template <typename Visit>
    void ForEachLive(Visit visit) const {
        for (const tEntry& entry : m_Entries)
            if (!entry.bRemoved)
                visit(static_cast<const Handler&>(*entry.pHandler));
    }

    // Walks the live handlers, oldest first; visit(handler) returns whether the handler ran.
    // Returns how many ran.
    template <typename Visit>
    size_t Walk(Visit visit) {
        tWalk walk(*this);
        size_t ran = 0;
        size_t count = m_Entries.size();
        for (size_t i = 0; i < count; ++i)
            ran += RunAt(i, visit);
        return ran;
    }
    // The same, newest first.
    template <typename Visit>
    size_t WalkNewestFirst(Visit visit) {
        tWalk walk(*this);
        size_t ran = 0;
        for (size_t i = m_Entries.size(); i-- > 0;)
            ran += RunAt(i, visit);
        return ran;
    }

private:
    struct tEntry {
        std::unique_ptr<Handler> pHandler;
        bool bRemoved;
    };
    // Counts the walk; the outermost one purges when it ends, however it ends.
    struct tWalk {
        explicit tWalk(CHandlerList& list) : m_List(list) { ++m_List.m_Depth; }
        ~tWalk() {
            if (--m_List.m_Depth == 0)
                m_List.PurgeRemoved();
        }
        CHandlerList& m_List;
    };

    template <typename Visit>
    bool RunAt(size_t index, Visit& visit) {
        // Read each time: visits may add handlers and move the entries.
        if (m_Entries[index].bRemoved)
            return false;
        return visit(*m_Entries[index].pHandler);
    }

    void PurgeRemoved() {
        if (!m_bHasRemoved)
            return;
        m_bHasRemoved = false;
        auto kept = std::stable_partition(m_Entries.begin(), m_Entries.end(),
                                          [](const tEntry& entry) { return !entry.bRemoved; });
        std::vector<tEntry> removed(std::make_move_iterator(kept), std::make_move_iterator(m_Entries.end()));
        m_Entries.erase(kept, m_Entries.end());
        // Deleting may release script functions, which may run finalisers: the list is settled first.
        removed.clear();
    }

    std::vector<tEntry> m_Entries;
    int m_Depth = 0;
    bool m_bHasRemoved = false;
};

}  // namespace Ferrox3D
