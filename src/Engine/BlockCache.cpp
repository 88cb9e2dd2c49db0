// The per-thread block cache behind script values.
#include "Engine/BlockCache.h"
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRO_HEAP_ONLY 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) && !defined(KESTRO_HEAP_ONLY)
#define KESTRO_HEAP_ONLY 1
#endif

namespace Ferrox3D {

void* CBlockCache::Allocate() {
    if (!m_pFree)
        return ::operator new(BLOCK_SIZE);
    tFreeBlock* pBlock = m_pFree;
    m_pFree = pBlock->pNext;
    --m_Kept;
    return pBlock;
}

void CBlockCache::Free(void* pBlock) {
    if (!pBlock)
        return;
    if (m_bClosed || m_Kept >= MAX_KEPT) {
        ::operator delete(pBlock);
        return;
    }
    m_pFree = new (pBlock) tFreeBlock{m_pFree};
    ++m_Kept;
}

void CBlockCache::Close() {
    m_bClosed = true;
    while (m_pFree) {
        tFreeBlock* pBlock = m_pFree;
        m_pFree = pBlock->pNext;
        ::operator delete(pBlock);
    }
    m_Kept = 0;
}

#ifdef KESTRO_HEAP_ONLY
void* AllocateSmallObject(size_t size) { return ::operator new(size); }
void FreeSmallObject(void* pBlock, size_t) { ::operator delete(pBlock); }
#else
namespace {
thread_local CBlockCache t_Cache;

// Made on the thread's first small free; closes the cache when the thread ends. Values freed
// after that (by later thread-exit destructors) go to the heap.
struct tCloseAtExit {
    ~tCloseAtExit() { t_Cache.Close(); }
};

void RegisterClose() {
    static thread_local tCloseAtExit s_Close;
    (void)s_Close;
}
thread_local bool t_bRegistered = false;
}  // namespace

void* AllocateSmallObject(size_t size) {
    return size <= CBlockCache::BLOCK_SIZE ? t_Cache.Allocate() : ::operator new(size);
}

void FreeSmallObject(void* pBlock, size_t size) {
    if (size > CBlockCache::BLOCK_SIZE) {
        ::operator delete(pBlock);
        return;
    }
    if (!t_bRegistered) {
        t_bRegistered = true;
        RegisterClose();
    }
    t_Cache.Free(pBlock);
}
#endif

}  // namespace Ferrox3D
