// A vector of trivially copyable items that keeps its first few in place, off the heap.
#pragma once
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

namespace Ferrox3D {

template <typename T, size_t INLINE_COUNT>
class CInlineVector {
    // Storage comes from malloc and items move by memcpy, so no constructor or destructor of T
    // ever runs.
    static_assert(std::is_trivially_copyable_v<T>, "items are moved as bytes");

public:
    CInlineVector() = default;
    // A member-wise copy would leave m_pData pointing into the source's inline buffer or heap
    // block, so copying is disabled.
    CInlineVector(const CInlineVector&) = delete;
    CInlineVector& operator=(const CInlineVector&) = delete;
    // The source is left empty.
    CInlineVector(CInlineVector&& other) noexcept { TakeFrom(other); }
    ~CInlineVector() { FreeHeap(); }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    size_t capacity() const { return m_Capacity; }
    T& operator[](size_t index) { return m_pData[index]; }
    const T& operator[](size_t index) const { return m_pData[index]; }
    T* begin() { return m_pData; }
    T* end() { return m_pData + m_Size; }
    const T* begin() const { return m_pData; }
    const T* end() const { return m_pData + m_Size; }

    void reserve(size_t capacity) {
        // Capacity never shrinks; the first growth past INLINE_COUNT moves the items from the
        // inline buffer to the heap.
        if (capacity <= m_Capacity)
            return;
        auto* pData = static_cast<T*>(std::malloc(capacity * sizeof(T)));
        if (!pData)
            throw std::bad_alloc();
        if (m_Size)
            std::memcpy(pData, m_pData, m_Size * sizeof(T));
        // Frees the old block only when it was a heap block.
        FreeHeap();
        m_pData = pData;
        m_Capacity = capacity;
    }
    void push_back(T value) {
        if (m_Size == m_Capacity)
            reserve(m_Capacity * 2);
        m_pData[m_Size++] = value;
    }
    void append(const T* pFirst, const T* pLast) {
        size_t count = static_cast<size_t>(pLast - pFirst);
        if (m_Size + count > m_Capacity)
            reserve(m_Size + count > m_Capacity * 2 ? m_Size + count : m_Capacity * 2);
        if (count)
            std::memcpy(m_pData + m_Size, pFirst, count * sizeof(T));
        m_Size += count;
    }
    // Keeps the storage.
    void clear() { m_Size = 0; }

private:
    // A pointer comparison tells inline storage from a heap block.
    bool IsInline() const { return m_pData == m_Inline; }
    void FreeHeap() {
        if (!IsInline())
            std::free(m_pData);
    }
    void TakeFrom(CInlineVector& other) {
        if (other.IsInline()) {
            // m_pData already points at this object's own inline buffer, so only the live bytes
            // are copied.
            std::memcpy(m_Inline, other.m_Inline, other.m_Size * sizeof(T));
        } else {
            m_pData = other.m_pData;
            m_Capacity = other.m_Capacity;
            // The source gets its inline buffer back, so its destructor frees nothing.
            other.m_pData = other.m_Inline;
            other.m_Capacity = INLINE_COUNT;
        }
        m_Size = other.m_Size;
        other.m_Size = 0;
    }

    T* m_pData = m_Inline;
    size_t m_Size = 0;
    size_t m_Capacity = INLINE_COUNT;
    T m_Inline[INLINE_COUNT];
};

}  // namespace Ferrox3D
