// The value stack's storage: one address range reserved up front, so registers never move.
#include "Squirrel/SqValueStack.h"

#include <sys/mman.h>

#include <new>

namespace sq {

ValueStack::ValueStack(size_t capacity) : m_capacity(capacity) {
    void* p = mmap(nullptr, capacity * sizeof(Value), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
    m_data = static_cast<Value*>(p);
}

ValueStack::~ValueStack() {
    clear();
    munmap(m_data, m_capacity * sizeof(Value));
}

void ValueStack::resize(size_t size) {
    while (m_size < size)
        new (&m_data[m_size++]) Value();
    while (m_size > size)
        m_data[--m_size].~Value();
}

}  // namespace sq
