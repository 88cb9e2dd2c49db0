// Hash table with open addressing (linear probing, tombstones); iteration by slot position.
#include "Squirrel/SqObjects.h"

namespace sq {

Table::Table(size_t capacity) : Object(Type::Table) {
    size_t size = 4;
    while (size * 3 < capacity * 4)
        size *= 2;
    if (capacity > 0)
        m_nodes.resize(size);
}

int64_t Table::FindIndex(const Value& key) const {
    // Also keeps the mask below from wrapping around when the node vector is still empty.
    if (m_count == 0)
        return -1;
    size_t mask = m_nodes.size() - 1;
    // Probing stops only at a never-used slot, so this loop ends only because Set keeps m_used
    // below three quarters of the slots.
    for (size_t i = Slot(key);; i = (i + 1) & mask) {
        const Node& n = m_nodes[i];
        if (n.key.IsNull()) {
            if (!n.IsDead())
                return -1;
        } else if (KeysEqual(n.key, key)) {
            return int64_t(i);
        }
    }
}

// Tombstones are dropped here, which is why m_used becomes m_count. For example, 8 slots with 6
// used but 1 live key stay at 8 slots (24 > 8 and 4 <= 8) and are only rehashed, while 8 slots
// with 6 live keys become 16 (24 <= 28, then 48 > 28).
void Table::Grow() {
    std::vector<Node> old;
    old.swap(m_nodes);
    size_t size = old.empty() ? 4 : old.size();
    while (size * 3 <= (m_count + 1) * 4)
        size *= 2;
    if (m_count * 2 + 2 > size)
        size *= 2;
    m_nodes.resize(size);
    m_used = m_count;
    size_t mask = size - 1;
    for (Node& n : old) {
        if (n.key.IsNull())
            continue;
        size_t i = Slot(n.key);
        while (!m_nodes[i].key.IsNull())
            i = (i + 1) & mask;
        m_nodes[i].key = std::move(n.key);
        m_nodes[i].value = std::move(n.value);
    }
}

// m_used counts live keys plus tombstones, so growing here always leaves at least a quarter of the
// slots never used.
void Table::Set(const Value& key, const Value& value) {
    if ((m_used + 1) * 4 > m_nodes.size() * 3)
        Grow();
    size_t mask = m_nodes.size() - 1;
    Node* tombstone = nullptr;
    for (size_t i = Slot(key);; i = (i + 1) & mask) {
        Node& n = m_nodes[i];
        if (n.key.IsNull()) {
            // The search goes on past the first tombstone because the key may still sit further
            // along. The new key lands in that tombstone only after an empty slot proves the key
            // is absent.
            if (n.IsDead()) {
                if (!tombstone)
                    tombstone = &n;
                continue;
            }
            Node& target = tombstone ? *tombstone : n;
            // Reusing a tombstone leaves m_used unchanged, because that slot was already counted.
            if (!tombstone)
                ++m_used;
            target.key = key;
            target.value = value;
            ++m_count;
            return;
        }
        if (KeysEqual(n.key, key)) {
            n.value = value;
            return;
        }
    }
}

bool Table::Remove(const Value& key) {
    int64_t i = FindIndex(key);
    if (i < 0)
        return false;
    Node& n = m_nodes[size_t(i)];
    Value oldKey = std::move(n.key);  // released after the node is consistent again
    Value oldValue = std::move(n.value);
    n.key = Value();
    // m_used is not decremented: the slot stays counted as a tombstone until the next Grow.
    n.value = Value(true);
    --m_count;
    return true;
}

void Table::Clear() {
    std::vector<Node> old;
    old.swap(m_nodes);
    m_count = 0;
    m_used = 0;
}

// The position is the value the previous call returned, or 0 or less to start. The result is the
// found slot plus one, or -1 once no key is left. The order follows the slots, so a Grow during
// iteration reorders them.
int64_t Table::Next(int64_t position, Value& key, Value& value) const {
    for (size_t i = size_t(position < 0 ? 0 : position); i < m_nodes.size(); ++i) {
        const Node& n = m_nodes[i];
        if (!n.key.IsNull()) {
            key = n.key;
            value = n.value;
            return int64_t(i) + 1;
        }
    }
    return -1;
}

Table* Table::Clone() const {
    Table* t = new Table();
    // Tombstones are copied along with the slots, so the clone keeps the same slot order and the
    // same m_used.
    t->m_nodes = m_nodes;
    t->m_count = m_count;
    t->m_used = m_used;
    t->delegate = delegate;
    return t;
}

}  // namespace sq
