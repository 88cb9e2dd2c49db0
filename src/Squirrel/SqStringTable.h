// Interning of short strings: one object per content within a shared state.
#pragma once

#include <string_view>
#include <unordered_map>

#include "Squirrel/SqObjects.h"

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

private:
    std::unordered_multimap<uint32_t, String*> m_strings;
};

}  // namespace sq
