// Native classes in the embedding API: a type tag checked when a native takes an instance's user pointer,
// the release hook when an instance dies, and script subclasses of native classes.
#include <gtest/gtest.h>

#include <string>

#include "Squirrel/SqVM.h"

using namespace sq;

namespace {

// The C++ object behind each Counter instance, held as its user pointer and deleted by
// ReleaseCounter.
struct Counter {
    int64_t value = 0;
};

int g_released = 0;
// The two tags hold equal values but are separate objects, so their addresses, which are what the
// VM compares, differ.
const int COUNTER_TAG = 0;
const int OTHER_TAG = 0;

// Release hook of Counter instances: deletes the Counter and counts the call for the tests.
void ReleaseCounter(void* p) {
    delete static_cast<Counter*>(p);
    ++g_released;
}

int CounterConstructor(VM& vm) {
    auto* c = new Counter();
    // Top() counts this too, so an argument is present only when it is at least 2; without one the
    // count starts at 0.
    c->value = vm.Top() >= 2 ? vm.At(2).ToInt() : 0;
    vm.SetInstanceUserPointer(vm.At(1), c);
    return 0;
}

int CounterBump(VM& vm) {
    // Yields null unless At(1) is an instance whose class carries COUNTER_TAG, so an Other
    // instance gets the native's own error.
    auto* c = static_cast<Counter*>(vm.InstanceUserPointer(vm.At(1), &COUNTER_TAG));
    if (!c)
        return vm.Throw("not a counter");
    // Pre-increment: Counter(5) returns 6 on its first bump and 7 on its second.
    vm.Push(Value(++c->value));
    return 1;
}

struct NativeClassHost {
    VM vm;
    std::string out, error;
    Value counterClass, otherClass;

    NativeClassHost() {
        g_released = 0;
        vm.SetPrintHandler([this](std::string_view text) { out.append(text); });
        vm.SetRuntimeErrorHandler([this](VM& v, const Value& e, const std::vector<StackInfo>&) { error = v.ToString(e); });
        vm.SetCompileErrorHandler([this](const CompileError& e) { error = e.message; });
        // Counter's release hook frees the Counter; Other below has no hook and differs only in
        // its tag.
        counterClass = vm.NewNativeClass(Value(), &COUNTER_TAG, ReleaseCounter);
        EXPECT_TRUE(vm.AddMember(counterClass, vm.MakeString("constructor"), vm.NewNative(CounterConstructor, "constructor", {}, -1, "xi")));
        EXPECT_TRUE(vm.AddMember(counterClass, vm.MakeString("bump"), vm.NewNative(CounterBump, "bump", {}, 1, "x")));
        EXPECT_TRUE(vm.NewSlot(vm.Root(), vm.MakeString("Counter"), counterClass));
        otherClass = vm.NewNativeClass(Value(), &OTHER_TAG, nullptr);
        EXPECT_TRUE(vm.NewSlot(vm.Root(), vm.MakeString("Other"), otherClass));
    }
    bool Run(std::string_view source) {
        Value main;
        return vm.Compile(source, "test.nut", main) && vm.Call(main, {vm.Root()});
    }
};

}  // namespace

// c starts at 5, and its second bump prints 7; Loud passes 100 to the native constructor, so its
// bump gives "loud 101", showing a script subclass instance keeps the tag CounterBump checks.
TEST(SqNativeClass, ScriptsCallNativeMethodsAndSubclassKeepsTheTag) {
    NativeClassHost host;
    ASSERT_TRUE(host.Run(R"(
        local c = Counter(5)
        c.bump()
        class Loud extends Counter {
            constructor() { base.constructor(100) }
            function bump() { return "loud " + base.bump() }
        }
        local l = Loud()
        print(c.bump() + " " + l.bump() + " " + (l instanceof Counter))
    )")) << host.error;
    EXPECT_EQ(host.out, "7 loud 101 true");
}

TEST(SqNativeClass, WrongTagAndNonInstancesAreRefused) {
    NativeClassHost host;
    // An Other instance passes the parameter check but fails the tag check, while a table is
    // refused by the parameter check before the native runs.
    EXPECT_FALSE(host.Run("Counter.bump.call(Other())"));
    EXPECT_EQ(host.error, "not a counter");
    EXPECT_FALSE(host.Run("Counter.bump.call({})"));
    EXPECT_NE(host.error.find("invalid type"), std::string::npos) << host.error;

    Counter* raw = new Counter();
    // CreateInstance with a pointer attaches it directly, without running the constructor.
    Value inst = host.vm.CreateInstance(host.counterClass, raw);
    EXPECT_EQ(host.vm.InstanceUserPointer(inst, &COUNTER_TAG), raw);
    // A null tag skips the tag comparison; a wrong tag or a non-instance yields null.
    EXPECT_EQ(host.vm.InstanceUserPointer(inst, nullptr), raw);
    EXPECT_EQ(host.vm.InstanceUserPointer(inst, &OTHER_TAG), nullptr);
    EXPECT_EQ(host.vm.InstanceUserPointer(host.vm.NewTable(), nullptr), nullptr);
    // A table is not a class, so no instance is made.
    EXPECT_TRUE(host.vm.CreateInstance(host.vm.NewTable()).IsNull());
    EXPECT_FALSE(host.vm.SetInstanceUserPointer(Value(int64_t(3)), raw));
}

TEST(SqNativeClass, ReleaseHookRunsWhenTheInstanceDies) {
    {
        NativeClassHost host;
        // a loses its last reference when set to null, so its hook runs at once; kept survives.
        ASSERT_TRUE(host.Run("local a = Counter(1); a = null; ::kept <- Counter(2)")) << host.error;
        EXPECT_EQ(g_released, 1);
        // A live cycle through a subclass instance field is released when the VM closes.
        ASSERT_TRUE(host.Run("class Cyclic extends Counter { me = null } ::cyc <- Cyclic(3); ::cyc.me = ::cyc"))
            << host.error;
        EXPECT_EQ(g_released, 1);
    }
    // Closing the VM released kept and the cycle, adding two calls.
    EXPECT_EQ(g_released, 3);
}

TEST(SqNativeClass, MembersCannotBeAddedAfterTheFirstInstance) {
    NativeClassHost host;
    // The trailing true lets limit be replaced after the first instance exists, while late, added
    // without it, is refused.
    EXPECT_TRUE(host.vm.AddMember(host.counterClass, host.vm.MakeString("limit"), Value(int64_t(10)), true));
    host.vm.CreateInstance(host.counterClass);
    EXPECT_FALSE(host.vm.AddMember(host.counterClass, host.vm.MakeString("late"), Value(int64_t(1))));
    EXPECT_TRUE(host.vm.AddMember(host.counterClass, host.vm.MakeString("limit"), Value(int64_t(11)), true));
    // Only classes take members.
    EXPECT_FALSE(host.vm.AddMember(host.vm.NewTable(), host.vm.MakeString("x"), Value()));
    ASSERT_TRUE(host.Run("print(Counter.limit)")) << host.error;
    // Scripts see the replaced value.
    EXPECT_EQ(host.out, "11");
}
