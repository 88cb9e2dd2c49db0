// The instruction budget covers the work natives and long-string operations do: a loop of few
// instructions over big strings, arrays, blobs or heaps cannot outrun it, while the same code with
// one pass stays well inside it.
#include <gtest/gtest.h>

#include <string>

#include "Squirrel/SqVM.h"

using namespace sq;

namespace {

constexpr int64_t BUDGET = 200000;

struct BudgetCase {
    const char* name;
    const char* setup;  // runs once, before the loop
    const char* body;   // runs PASSES times
};

// Strings of 512 KiB (64 KiB for the matcher, whose own step limit is lower), arrays of 100000 items.
const char* const BIG_STRING = "local s = \"x\"; for (local i = 0; i < 19; ++i) s += s; local t = s.slice(0);";
const BudgetCase CASES[] = {
    {"string find", BIG_STRING, "s.find(\"y\");"},
    {"string case", BIG_STRING, "s.toupper();"},
    {"string slice", BIG_STRING, "s.slice(1);"},
    {"string concat", BIG_STRING, "local u = s + \"y\";"},
    {"string compare", BIG_STRING, "local c = s < t;"},
    {"long string equality", BIG_STRING, "local e = s == t;"},
    {"long string key",
     "local s = \"x\"; for (local i = 0; i < 19; ++i) s += s; local tab = {}; tab[s] <- 1; local t = s.slice(0);",
     "local v = tab[t];"},
    {"strip", BIG_STRING, "strip(s);"},
    {"split", BIG_STRING, "split(s, \"y\");"},
    {"format", BIG_STRING, "format(\"%s\", s);"},
    {"escape", BIG_STRING, "escape(s);"},
    {"regexp search", "local s = \"x\"; for (local i = 0; i < 16; ++i) s += s; local re = regexp(\"y\");",
     "re.search(s);"},
    {"array sort", "local a = array(100000, 0);", "a.sort();"},
    {"array reverse", "local a = array(100000, 0);", "a.reverse();"},
    {"array find", "local a = array(100000, 0);", "a.find(1);"},
    {"array insert", "local a = array(100000, 0);", "a.insert(0, 1); a.remove(0);"},
    {"array slice", "local a = array(100000, 0);", "a.slice(0);"},
    {"array clone", "local a = array(100000, 0);", "local b = clone a;"},
    {"array creation", "", "array(100000);"},
    {"blob swap", "local b = blob(1 << 20);", "b.swap4();"},
    {"blob resize", "local b = blob(0);", "b.resize(1 << 20); b.resize(0);"},
    {"compile", BIG_STRING, "compilestring(\"//\" + s);"},
    {"string to number", "local s = \"1\"; for (local i = 0; i < 19; ++i) s += \"0\" + s.slice(1);",
     "s.tofloat(); s.tointeger();"},
    {"instance fields",
     "local C = class {}; for (local i = 0; i < 20000; ++i) C.newmember(\"f\" + i, i);", "C();"},
    {"collector", "local keep = array(20000); foreach (i, v in keep) keep[i] = [];", "collectgarbage();"},
};

std::string Script(const BudgetCase& c, int passes) {
    return std::string(c.setup) + " for (local pass = 0; pass < " + std::to_string(passes) + "; ++pass) { " +
           c.body + " }";
}

bool RunWithBudget(const std::string& source, std::string& error) {
    VM vm;
    vm.SetPrintHandler([](std::string_view) {});
    vm.SetRuntimeErrorHandler([&](VM& v, const Value& e, const std::vector<StackInfo>&) { error = v.ToString(e); });
    vm.SetInstructionBudget(BUDGET);
    Value main;
    return vm.Compile(source, "budget.nut", main) && vm.Call(main, {vm.Root()});
}

TEST(SqBudget, NativeWorkIsChargedToTheBudget) {
    for (const BudgetCase& c : CASES) {
        SCOPED_TRACE(c.name);
        std::string error;
        EXPECT_TRUE(RunWithBudget(Script(c, 1), error)) << c.name << ": one pass fails: " << error;
        error.clear();
        EXPECT_FALSE(RunWithBudget(Script(c, 100000), error)) << c.name << ": ran to the end";
        EXPECT_EQ(error, "the instruction budget is exhausted") << c.name;
    }
}

// Work done inside sort's comparator calls, map's callbacks and the like is charged as well, and an
// exhausted budget inside a native cannot be caught to go on.
TEST(SqBudget, ExhaustionInsideNativesCannotBeCaught) {
    const char* escapes[] = {
        "local a = array(100, 0); while (true) { try { a.sort(@(x, y) x <=> y); } catch (e) {} }",
        "local s = \"x\"; for (local i = 0; i < 19; ++i) s += s; while (true) { try { s.toupper(); } catch (e) {} }",
        "local a = array(100, 0); while (true) { try { a.map(@(x) x + 1); } catch (e) {} }",
    };
    for (const char* source : escapes) {
        std::string error;
        EXPECT_FALSE(RunWithBudget(source, error)) << source;
        EXPECT_EQ(error, "the instruction budget is exhausted") << source;
    }
}

// Without a budget natives charge nothing and never fail for it.
TEST(SqBudget, UnlimitedByDefault) {
    VM vm;
    Value main;
    ASSERT_TRUE(vm.Compile("local s = \"x\"; for (local i = 0; i < 20; ++i) s += s; "
                           "for (local i = 0; i < 50; ++i) s.toupper();",
                           "free.nut", main));
    EXPECT_TRUE(vm.Call(main, {vm.Root()}));
}

}  // namespace
