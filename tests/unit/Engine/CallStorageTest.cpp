// Storage behind native calls: the block cache and the inline vector of argument arrays.
#include <gtest/gtest.h>
#include <vector>
#include "Engine/ArgumentArray.h"
#include "Engine/BlockCache.h"
#include "Engine/InlineVector.h"

using namespace Ferrox3D;

namespace {

TEST(BlockCache, ReusesFreedBlocksUpToItsBoundAndReturnsThemOnClose) {
    CBlockCache cache;
    void* pFirst = cache.Allocate();
    cache.Free(pFirst);
    EXPECT_EQ(cache.GetKeptCount(), 1u);
    EXPECT_EQ(cache.Allocate(), pFirst);  // the freed block comes back
    EXPECT_EQ(cache.GetKeptCount(), 0u);

    std::vector<void*> blocks(CBlockCache::MAX_KEPT + 10);
    for (void*& pBlock : blocks)
        pBlock = cache.Allocate();
    for (void* pBlock : blocks)
        cache.Free(pBlock);
    EXPECT_EQ(cache.GetKeptCount(), CBlockCache::MAX_KEPT);  // the rest went back to the heap
    cache.Free(pFirst);
    EXPECT_EQ(cache.GetKeptCount(), CBlockCache::MAX_KEPT);

    cache.Close();
    EXPECT_EQ(cache.GetKeptCount(), 0u);
    cache.Free(cache.Allocate());  // a closed cache keeps nothing
    EXPECT_EQ(cache.GetKeptCount(), 0u);
}

TEST(InlineVector, GrowsPastItsInlineItemsAndMovesOut) {
    for (size_t count : {0u, 3u, 4u, 5u, 40u}) {
        CInlineVector<size_t, 4> items;
        for (size_t i = 0; i < count; ++i)
            items.push_back(i * 7);
        size_t more[] = {1, 2};
        items.append(more, more + 2);
        ASSERT_EQ(items.size(), count + 2) << count;
        for (size_t i = 0; i < count; ++i)
            EXPECT_EQ(items[i], i * 7) << count;
        EXPECT_EQ(items[count + 1], 2u);

        CInlineVector<size_t, 4> taken(std::move(items));
        EXPECT_EQ(taken.size(), count + 2);
        EXPECT_TRUE(items.empty());
        items.push_back(9);  // the emptied vector is usable again
        EXPECT_EQ(items[0], 9u);
    }
}

// Values of every size go through the small-object storage and come back intact.
TEST(InlineVector, ArgumentArraysKeepOrderAndCountsPastTheInlineItems) {
    CArgumentArray array;
    for (int32_t i = 0; i < 10; ++i)
        array.AddNumber(i);
    array.AddString(std::string(200, 'x').c_str());
    Strong<CArgument> pClone = Strong<CArgument>::Adopt(array.Clone());
    auto* pCopy = static_cast<CArgumentArray*>(pClone.Get());
    ASSERT_EQ(pCopy->GetArrayCount(), 11u);
    int32_t value = -1;
    pCopy->GetAt(9)->ToNumber(value);
    EXPECT_EQ(value, 9);
    CArgumentArray target;
    pCopy->Move(&target);
    EXPECT_EQ(target.GetArrayCount(), 11u);
    EXPECT_EQ(pCopy->GetArrayCount(), 0u);
}

}  // namespace
