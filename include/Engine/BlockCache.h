// Per-thread cache of freed small blocks, so short-lived script values skip the allocator.
#pragma once
#include <cstddef>

namespace Ferrox3D {

// Blocks of one fixed size. A freed block is kept for the next allocation (up to a bound); once
// closed, the cache hands everything straight to the heap. Trivially destructible, so a
// thread-local one needs no guard; Close returns the kept blocks.
class CBlockCache {
public:
    static constexpr size_t BLOCK_SIZE = 64;
    static constexpr size_t MAX_KEPT = 4096;

    void* Allocate();
    void Free(void* pBlock);
    // Returns the kept blocks to the heap; later frees go there too.
    void Close();
    size_t GetKeptCount() const { return m_Kept; }

private:
    struct tFreeBlock {
        tFreeBlock* pNext;
    };
    tFreeBlock* m_pFree = nullptr;
    size_t m_Kept = 0;
    bool m_bClosed = false;
};

// Storage for small objects: the calling thread's cache for sizes up to BLOCK_SIZE, the heap
// for larger ones. Free must get the size Allocate got; any thread may free. Builds with
// AddressSanitizer use the heap throughout, so every use after free is still caught.
void* AllocateSmallObject(size_t size);
void FreeSmallObject(void* pBlock, size_t size);

}  // namespace Ferrox3D
