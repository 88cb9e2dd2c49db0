// Object lifetime (queued destruction), strings and their interning, weak references, type names.
#include "Squirrel/SqObjects.h"

#include <cstring>
#include <new>

#include "SqStringTable.h"

namespace sq {

// Closures, native closures and function prototypes all report "function"; a value outside the
// enum gets "unknown".
const char* TypeName(Type t) {
    switch (t) {
    case Type::Null: return "null";
    case Type::Bool: return "bool";
    case Type::Integer: return "integer";
    case Type::Float: return "float";
    case Type::UserPointer: return "userpointer";
    case Type::String: return "string";
    case Type::Table: return "table";
    case Type::Array: return "array";
    case Type::Closure:
    case Type::NativeClosure:
    case Type::FuncProto: return "function";
    case Type::WeakRef: return "weakref";
    case Type::Outer: return "outer";
    case Type::Class: return "class";
    case Type::Instance: return "instance";
    case Type::Generator: return "generator";
    case Type::Thread: return "thread";
    }
    return "unknown";
}

Object::~Object() {
    Unlink();
    // Clearing the target lets a surviving weakref read null instead of a freed object.
    if (weak)
        weak->target = nullptr;
}

namespace {
// Non-null only while DestroyObject is draining on this thread, and then it points at that call's
// local queue.
thread_local std::vector<Object*>* t_pending = nullptr;
}

// Frees objects iteratively. A destructor that releases further objects re-enters through the
// queued branch and returns, so destructor calls never nest more than one level.
void DestroyObject(Object* o) {
    if (t_pending) {  // already draining: the loop below deletes it
        t_pending->push_back(o);
        return;
    }
    std::vector<Object*> pending;
    t_pending = &pending;
    delete o;
    while (!pending.empty()) {
        Object* next = pending.back();
        pending.pop_back();
        delete next;
    }
    t_pending = nullptr;
}

WeakRef::~WeakRef() {
    // Clearing the back pointer means a later WeakRefOf builds a fresh WeakRef.
    if (target)
        target->weak = nullptr;
}

// Creates the single WeakRef for an object on first request; later calls return the same one.
WeakRef* WeakRefOf(Object* o) {
    if (!o->weak) {
        o->weak = new WeakRef();
        o->weak->target = o;
    }
    return o->weak;
}

uint32_t HashBytes(std::string_view text) {
    uint32_t h = 2166136261u ^ uint32_t(text.size());
    // Example: 100 bytes give step 3, hashing indices 0, 3, .., 99 (34 bytes). Texts of 64 bytes
    // or fewer use every byte.
    size_t step = text.size() <= 64 ? 1 : text.size() / 32;  // long strings hash a sample of their bytes
    for (size_t i = 0; i < text.size(); i += step)
        h = (h ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return h;
}

bool LongStringsEqual(const String* a, const String* b) {
    // An interned side, or a differing length or hash, gives false before any byte is read.
    if (a->Interned() || b->Interned() || a->Length() != b->Length() || a->Hash() != b->Hash())
        return false;
    if (StringTable* table = a->Table())
        table->DrainBudget(a->Length());
    return std::memcmp(a->CStr(), b->CStr(), a->Length()) == 0;
}

String* String::Create(StringTable* table, std::string_view text, uint32_t hash, bool interned) {
    // The header and the bytes share one allocation. The copy is skipped for empty text, and the
    // '\0' is always written.
    void* memory = ::operator new(sizeof(String) + text.size());
    String* s = new (memory) String(table, text.size(), hash, interned);
    if (!text.empty())
        std::memcpy(s->m_data, text.data(), text.size());
    s->m_data[text.size()] = '\0';
    return s;
}

String::~String() {
    if (m_interned && m_table)
        m_table->Remove(this);
}

StringTable::~StringTable() {
    // Detaching keeps strings that outlive the table from calling Remove on it.
    for (auto& entry : m_strings)
        entry.second->Detach();
}

String* StringTable::Make(std::string_view text) {
    uint32_t hash = HashBytes(text);
    // Texts longer than INTERN_LIMIT are never shared: each call builds a new, uninterned string.
    if (text.size() > String::INTERN_LIMIT)
        return String::Create(this, text, hash, false);
    // Entries are keyed by hash, so texts whose hashes collide are told apart by content.
    auto range = m_strings.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->View() == text)
            return it->second;
    String* s = String::Create(this, text, hash, true);
    m_strings.emplace(hash, s);
    return s;
}

void StringTable::Remove(String* s) {
    // Only the entry for this exact string is erased; other strings with the same hash stay.
    auto range = m_strings.equal_range(s->Hash());
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == s) {
            m_strings.erase(it);
            return;
        }
}

}  // namespace sq
