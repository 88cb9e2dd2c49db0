// The wrapper cache and the registration journal of native modules.
#include <map>
#include <utility>
#include "Engine/ModuleWrappers.h"

namespace Ferrox3D {

namespace {
// Keys are ordered by object address and then by the id bytes. One object can therefore have a
// separate wrapper for each interface id.
struct tWrapperKey {
    const void* pObject;
    tUUID id;
    bool operator<(const tWrapperKey& other) const {
        if (pObject != other.pObject)
            return pObject < other.pObject;
        return memcmp(id.m_Bytes, other.id.m_Bytes, sizeof(id.m_Bytes)) < 0;
    }
};

// A function-local static, so the map is created on first use.
std::map<tWrapperKey, void*>& Wrappers() {
    static std::map<tWrapperKey, void*> wrappers;
    return wrappers;
}

// open decides whether Note records anything. undo holds the undo actions in the order they were
// noted.
struct tJournal {
    bool open = false;
    std::vector<std::function<void()>> undo;
};

tJournal& Journal() {
    static tJournal journal;
    return journal;
}
}  // namespace

namespace ModuleWrapperCache {
void* Find(const void* pObject, const tUUID& id) {
    auto it = Wrappers().find({pObject, id});
    return it == Wrappers().end() ? nullptr : it->second;
}

void Insert(const void* pObject, const tUUID& id, void* pWrapper) { Wrappers()[{pObject, id}] = pWrapper; }
void Erase(const void* pObject, const tUUID& id) { Wrappers().erase({pObject, id}); }
size_t Count() { return Wrappers().size(); }
}  // namespace ModuleWrapperCache

namespace ModuleRegistrationJournal {
void Open() {
    Journal().open = true;
    Journal().undo.clear();
}

// The list is moved out and the journal is closed before any undo runs. Any Note made while
// undoing is dropped, and the list is not changed during the loop. Undos run newest first: a
// class, then a function on that class, are undone function first.
void Rollback() {
    std::vector<std::function<void()>> undo = std::move(Journal().undo);
    Close();
    for (auto it = undo.rbegin(); it != undo.rend(); ++it)
        (*it)();
}

void Close() {
    Journal().open = false;
    Journal().undo.clear();
}

// An undo noted while no journal is open is discarded. The change it would undo stays permanent.
void Note(std::function<void()> undo) {
    if (Journal().open)
        Journal().undo.push_back(std::move(undo));
}
}  // namespace ModuleRegistrationJournal

}  // namespace Ferrox3D
