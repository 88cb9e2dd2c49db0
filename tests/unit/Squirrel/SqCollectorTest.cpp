// The cycle collector through the embedding API: release hooks of collected native instances run after
// every object of the garbage is gone, held C++ Values are roots, and the VM still closes cleanly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Squirrel/SqVM.h"

using namespace sq;

namespace {

// Only the address of this constant matters: it is the type tag given to NewNativeClass, and a
// separate object gives a tag no other class shares.
const int RESOURCE_TAG = 0;
// Points at the live CollectorHost's watched vector: the host's constructor sets it and its
// destructor clears it, so Watch and the release hook reach the host through it.
std::vector<Value>* g_watched = nullptr;  // weak references the hook inspects
// One entry per release hook call, true when every watched weak reference had already lost its
// target at that moment.
std::vector<bool> g_allGoneAtRelease;
int g_released = 0;

// Release hook of Resource instances: records whether the rest of the garbage was already freed,
// then deletes the int the constructor attached and counts the call.
void ReleaseResource(void* p) {
    bool allGone = true;
    // With no host registered the loop runs over an empty temporary, so that call records true.
    for (const Value& w : g_watched ? *g_watched : std::vector<Value>())
        allGone = allGone && w.As<WeakRef>()->target == nullptr;
    g_allGoneAtRelease.push_back(allGone);
    delete static_cast<int*>(p);
    ++g_released;
}

// At(1) is the new instance; the int attached here is what ReleaseResource deletes.
int ResourceConstructor(VM& vm) {
    vm.SetInstanceUserPointer(vm.At(1), new int(7));
    return 0;
}

// Stores a weak reference to its argument where the release hook looks.
int Watch(VM& vm) {
    // At(2) is the first argument after this; a non-object still appends an entry, a null Value,
    // so the order of entries follows the order of calls.
    g_watched->push_back(vm.At(2).IsObject() ? Value(WeakRefOf(vm.At(2).AsObject())) : Value());
    return 0;
}

// Each test builds one host; a second live host would point g_watched at its own vector and reset
// the counters.
struct CollectorHost {
    VM vm;
    std::vector<Value> watched;
    std::string error;

    CollectorHost() {
        g_watched = &watched;
        g_allGoneAtRelease.clear();
        g_released = 0;
        // Both handlers keep the last message so a failed ASSERT on Run can print it.
        vm.SetRuntimeErrorHandler([this](VM& v, const Value& e, const std::vector<StackInfo>&) { error = v.ToString(e); });
        vm.SetCompileErrorHandler([this](const CompileError& e) { error = e.message; });
        Value cls = vm.NewNativeClass(Value(), &RESOURCE_TAG, ReleaseResource);
        EXPECT_TRUE(vm.AddMember(cls, vm.MakeString("constructor"), vm.NewNative(ResourceConstructor, "constructor")));
        EXPECT_TRUE(vm.NewSlot(vm.Root(), vm.MakeString("Resource"), cls));
        // Parameter count 2 is this plus the watched value.
        EXPECT_TRUE(vm.NewSlot(vm.Root(), vm.MakeString("watch"), vm.NewNative(Watch, "watch", {}, 2)));
    }
    ~CollectorHost() { g_watched = nullptr; }
    bool Run(std::string_view source) {
        Value main;
        return vm.Compile(source, "test.nut", main) && vm.Call(main, {vm.Root()});
    }
};

}  // namespace

// first and second each point at box, which points back at both, so nothing outside the cycle
// refers to them once makeRing returns and only the collector can free them.
TEST(SqCollector, ReleaseHooksRunAfterTheWholeCycleIsFreed) {
    CollectorHost host;
    ASSERT_TRUE(host.Run(R"(
        function makeRing() {
            class Wrapped extends Resource { owner = null }
            local first = Wrapped(), second = Wrapped()
            local box = {first = first, second = second}
            first.owner = box
            second.owner = box
            watch(first); watch(second); watch(box)
        }
        makeRing()
    )")) << host.error;
    EXPECT_EQ(g_released, 0);
    // The count covers every freed object of the cycle, which is more than the two instances and
    // the box alone.
    size_t freed = host.vm.CollectGarbage();
    EXPECT_GT(freed, 3u);
    EXPECT_EQ(g_released, 2);
    // Both hooks ran after all three weak references were cleared, that is after the whole cycle
    // was gone.
    EXPECT_EQ(g_allGoneAtRelease, (std::vector<bool>{true, true}));
    // The first collection left no garbage behind.
    EXPECT_EQ(host.vm.CollectGarbage(), 0u);
}

TEST(SqCollector, HeldValuesKeepTheirCyclesAlive) {
    CollectorHost host;
    ASSERT_TRUE(host.Run("function make() { local r = Resource(); local t = {r = r}; t.self <- t; return t }"))
        << host.error;
    Value make;
    ASSERT_TRUE(host.vm.Get(host.vm.Root(), host.vm.MakeString("make"), make));
    Value held;
    // The result stored in held is a C++ Value, which the collector treats as a root.
    ASSERT_TRUE(host.vm.Call(make, {host.vm.Root()}, &held)) << host.error;
    ASSERT_TRUE(host.vm.Call(make, {host.vm.Root()}));  // its result is dropped: garbage
    EXPECT_EQ(host.vm.CollectGarbage(), 3u);  // the table, the instance and the instance's own field table
    EXPECT_EQ(g_released, 1);
    // Nothing unreachable is left after the collection, so there is nothing to resurrect.
    EXPECT_TRUE(host.vm.ResurrectUnreachable().IsNull());
    Value self;
    ASSERT_TRUE(VM::RawGet(held, host.vm.MakeString("self"), self));
    EXPECT_EQ(self.AsObject(), held.AsObject());
    // Dropping both C++ references turns the held cycle into garbage, so the next collection frees
    // the same three objects and runs the second hook.
    held = self = Value();
    EXPECT_EQ(host.vm.CollectGarbage(), 3u);
    EXPECT_EQ(g_released, 2);
}

// The script's resurrectunreachable stores both leaked cycles in ::found, so they are reachable
// again and the collection below frees nothing.
TEST(SqCollector, ClosingTheVmAfterResurrectingFreesEverything) {
    {
        CollectorHost host;
        ASSERT_TRUE(host.Run(R"(
            function leak() { local r = Resource(); local a = [r]; a.push(a) }
            leak(); leak()
            ::found <- resurrectunreachable()
        )")) << host.error;
        EXPECT_EQ(g_released, 0);
        EXPECT_EQ(host.vm.CollectGarbage(), 0u);
    }
    // Closing the VM at the end of the block ran both hooks.
    EXPECT_EQ(g_released, 2);
}
