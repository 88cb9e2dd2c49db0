// A thread's value stack: fixed capacity reserved at creation, so pointers into it stay valid.
#pragma once

#include <cstddef>

#include "Squirrel/SqValue.h"

namespace sq {

class ValueStack {
public:
    explicit ValueStack(size_t capacity);
    ~ValueStack();
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;

    Value& operator[](size_t i) { return m_data[i]; }
    const Value& operator[](size_t i) const { return m_data[i]; }
    Value* data() { return m_data; }
    size_t size() const { return m_size; }
    size_t capacity() const { return m_capacity; }
    void resize(size_t size);  // at most capacity(); new slots are null
    void clear() { resize(0); }

private:
    Value* m_data = nullptr;
    size_t m_size = 0;
    size_t m_capacity;
};

}  // namespace sq
