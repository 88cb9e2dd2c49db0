// Interning of short strings: one object per content within a shared state.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <unordered_map>

#include "Squirrel/SqObjects.h"
#include "Squirrel/SqVM.h"

namespace sq {

class StringTable {
public:
    StringTable() = default;
    ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // A string with this content (interned when short); the caller takes a reference.
    String* Make(std::string_view text);
    void Remove(String* s);
    // The instruction budget that comparing long strings charges (see VM::ChargeWork). Comparisons
    // cannot raise, so they only drain it: the interpreter's next budget check stops the script.
    void SetBudget(int64_t* budget) { m_budget = budget; }
    void DrainBudget(size_t bytes) {
        if (m_budget && *m_budget > 0)
            *m_budget -= std::min<int64_t>(*m_budget, int64_t(bytes / WORK_PER_INSTRUCTION));
    }

private:
    int64_t* m_budget = nullptr;
    std::unordered_multimap<uint32_t, String*> m_strings;
};

}  // namespace sq
