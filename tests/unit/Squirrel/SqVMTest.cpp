// Embedding API: natives with free variables, calls both ways, slots, error handlers, stack inspection,
// prompt release, and hostile source text.
#include <gtest/gtest.h>

#include <string>

#include "Squirrel/SqVM.h"

using namespace sq;

namespace {

// Records print output, the compile error with its line and column, and the runtime error with its
// stack, so tests can check them after Run returns false.
struct ScriptHost {
    VM vm;
    std::string out;
    std::string compileError;
    int compileLine = 0, compileColumn = 0;
    std::string runtimeError;
    std::vector<StackInfo> runtimeStack;

    ScriptHost() {
        vm.SetPrintHandler([this](std::string_view text) { out.append(text); });
        vm.SetCompileErrorHandler([this](const CompileError& e) {
            compileError = e.message;
            compileLine = e.line;
            compileColumn = e.column;
        });
        vm.SetRuntimeErrorHandler([this](VM& v, const Value& error, const std::vector<StackInfo>& stack) {
            runtimeError = v.ToString(error);
            runtimeStack = stack;
        });
    }
    // Compiles, then calls the main closure with the root table as this; a compile failure skips
    // the call.
    bool Run(std::string_view source) {
        Value main;
        return vm.Compile(source, "test.nut", main) && vm.Call(main, {vm.Root()});
    }
    // The result of Get is not checked; a missing name leaves v as it was made.
    Value Global(const char* name) {
        Value v;
        vm.Get(vm.Root(), vm.MakeString(name), v);
        return v;
    }
};

// Adds its free variable to its argument: add10(5) == 15.
int AddFreeVar(VM& vm) {
    // At(2) is the first argument after this, and FreeVar(0) the first value given to NewNative:
    // with 10 bound, add10(5) gives 15.
    vm.Push(Value(vm.At(2).ToInt() + vm.FreeVar(0).ToInt()));
    return 1;
}

// The message becomes the exception the calling script can catch.
int FailWithMessage(VM& vm) { return vm.Throw("native refused"); }

int CallerLine(VM& vm) {
    std::vector<StackInfo> stack = vm.StackInfos();  // [0] this native, [1] its caller
    // -1 when there is no calling frame.
    vm.Push(Value(int64_t(stack.size() > 1 ? stack[1].line : -1)));
    return 1;
}

}  // namespace

TEST(SqVM, NativesWithFreeVariablesNamesAndParameterChecks) {
    ScriptHost host;
    VM& vm = host.vm;
    // The count 2 covers this plus one argument, so add10(1, 2) fails the count check, and a
    // string argument fails the type check that names parameter 1.
    vm.NewSlot(vm.Root(), vm.MakeString("add10"), vm.NewNative(AddFreeVar, "add10", {Value(int64_t(10))}, 2, ".n"));
    vm.NewSlot(vm.Root(), vm.MakeString("fail"), vm.NewNative(FailWithMessage, "fail"));
    ASSERT_TRUE(host.Run("print(add10(5) + \" \")\n"
                         "try { add10(\"x\") } catch (e) { print(e + \" \") }\n"
                         "try { add10(1, 2) } catch (e) { print(e + \" \") }\n"
                         "try { fail() } catch (e) { print(e) }\n"));
    // The three errors were caught in script and printed after the result of the good call.
    EXPECT_EQ(host.out, "15 parameter 1 has an invalid type 'string' wrong number of parameters native refused");
}

TEST(SqVM, CallsScriptFunctionsWithArgumentsAndResults) {
    ScriptHost host;
    VM& vm = host.vm;
    // b defaults to 3, so mul(6) gives 18.
    ASSERT_TRUE(host.Run("function mul(a, b = 3) { return a * b; }"));
    Value result;
    // The first value in the argument list is this; 6 * 7 = 42.
    ASSERT_TRUE(vm.Call(host.Global("mul"), {vm.Root(), Value(int64_t(6)), Value(int64_t(7))}, &result));
    EXPECT_EQ(result.AsInt(), 42);
    ASSERT_TRUE(vm.Call(host.Global("mul"), {vm.Root(), Value(int64_t(6))}, &result));
    EXPECT_EQ(result.AsInt(), 18);
    // With only this, a is missing; the error goes to the host handler and Call returns false.
    EXPECT_FALSE(vm.Call(host.Global("mul"), {vm.Root()}, &result));
    EXPECT_EQ(host.runtimeError, "wrong number of parameters");
}

TEST(SqVM, SlotsRawAndThroughDelegates) {
    ScriptHost host;
    VM& vm = host.vm;
    // The table holds a directly and b and _get in its delegate; setdelegate returns the table, so
    // t is that table.
    ASSERT_TRUE(host.Run("t <- { a = 1 }.setdelegate({ b = 2, _get = @(k) k + \"?\" })"));
    Value t = host.Global("t"), v;
    // Get follows the delegate: b comes from it, and the missing key zz reaches _get, which
    // returns "zz?".
    EXPECT_TRUE(vm.Get(t, vm.MakeString("b"), v));
    EXPECT_EQ(v.AsInt(), 2);
    EXPECT_TRUE(vm.Get(t, vm.MakeString("zz"), v));
    EXPECT_EQ(vm.ToString(v), "zz?");
    // RawGet ignores the delegate, so b is not found.
    EXPECT_FALSE(VM::RawGet(t, vm.MakeString("b"), v));
    // Set only changes existing slots; NewSlot creates them.
    EXPECT_FALSE(vm.Set(t, vm.MakeString("missing"), Value(int64_t(1))));
    EXPECT_TRUE(vm.NewSlot(t, vm.MakeString("c"), Value(int64_t(3))));
    EXPECT_TRUE(vm.Set(t, vm.MakeString("c"), Value(int64_t(4))));
    Value removed;
    EXPECT_TRUE(vm.DeleteSlot(t, vm.MakeString("c"), &removed));
    EXPECT_EQ(removed.AsInt(), 4);
    Value array = vm.NewArray(2);
    // Index 1 is inside the two-element array; index 2 is past its end and fails.
    EXPECT_TRUE(VM::RawSet(array, Value(int64_t(1)), vm.MakeString("x")));
    EXPECT_FALSE(VM::RawSet(array, Value(int64_t(2)), Value()));
}

TEST(SqVM, ErrorHandlersReportLinesAndStacks) {
    ScriptHost host;
    EXPECT_FALSE(host.Run("local a = 1;\nlocal b = ;"));
    EXPECT_EQ(host.compileError, "expression expected");
    EXPECT_EQ(host.compileLine, 2);
    EXPECT_EQ(host.compileColumn, 11);

    EXPECT_FALSE(host.Run("function inner() {\n  return {}.nothing;\n}\nfunction outer() { return inner(); }\nouter();"));
    EXPECT_EQ(host.runtimeError, "the index 'nothing' does not exist");
    // Innermost frame first: inner, then outer, then main.
    ASSERT_EQ(host.runtimeStack.size(), 3u);
    EXPECT_EQ(host.runtimeStack[0].function, "inner");
    EXPECT_EQ(host.runtimeStack[0].line, 2);
    EXPECT_EQ(host.runtimeStack[1].function, "outer");
    EXPECT_EQ(host.runtimeStack[2].function, "main");
    EXPECT_EQ(host.runtimeStack[2].source, "test.nut");
}

TEST(SqVM, StackInspectionFromNatives) {
    ScriptHost host;
    VM& vm = host.vm;
    vm.NewSlot(vm.Root(), vm.MakeString("callerLine"), vm.NewNative(CallerLine, "callerLine"));
    ASSERT_TRUE(host.Run("\n\nprint(callerLine())"));
    EXPECT_EQ(host.out, "3");
}

TEST(SqVM, ValuesAreReleasedPromptly) {
    ScriptHost host;
    VM& vm = host.vm;
    // make returns only a weak reference, so nothing strong refers to its table once it returns.
    ASSERT_TRUE(host.Run("function make() { local t = { big = array(1000) }; return t.weakref(); }\n"
                         "w <- make();"));
    Value weak = host.Global("w");
    ASSERT_EQ(weak.type(), Type::WeakRef);
    EXPECT_EQ(weak.As<WeakRef>()->target, nullptr);  // the table died when make() returned
    // A long chain of nested tables is released without recursing in C++.
    ASSERT_TRUE(host.Run("local head = null; for (local i = 0; i < 200000; i++) head = { next = head }; head = null;"));
}

TEST(SqVM, HostileSourceIsRefusedWithErrors) {
    struct Case {
        std::string source;
        const char* error;  // nullptr: compiles
    };
    // The first three cases exceed the nesting limit through parentheses, unary minus and braces;
    // bad bytes outside a string are refused but kept inside one, and a huge decimal or exponent
    // still compiles while seventeen hex digits do not.
    const Case cases[] = {
        {std::string(100000, '(') + "1" + std::string(100000, ')'), "script too deeply nested"},
        {"local x = " + std::string(5000, '-') + "1", "script too deeply nested"},
        {std::string(20000, '{'), "script too deeply nested"},
        {"local s = \"never closed", "unfinished string"},
        {"/* never closed", "missing \"*/\" in comment"},
        {"local \xff\xfe = 1", "unexpected character 0xFF"},
        {"local s = \"\xff\xfe bytes kept\"", nullptr},
        {"local n = 99999999999999999999999999999999999999", nullptr},
        {"local s = \"" + std::string(1 << 20, 'x') + "\"", nullptr},
        {"local n = 0x" + std::string(17, 'f'), "too many digits for an Hex number"},
        {"local f = 1e99999", nullptr},
        {"break", "'break' has to be in a loop block"},
        {"local a = 1 local b = 2", "end of statement expected (; or lf)"},
    };
    for (const Case& c : cases) {
        ScriptHost host;
        Value closure;
        // Only compiled; nothing runs.
        bool ok = host.vm.Compile(c.source, "hostile.nut", closure);
        if (c.error) {
            EXPECT_FALSE(ok) << c.source.substr(0, 40);
            // Messages show only the first 40 characters, since some sources are huge.
            EXPECT_EQ(host.compileError, c.error) << c.source.substr(0, 40);
        } else {
            EXPECT_TRUE(ok) << c.source.substr(0, 40) << ": " << host.compileError;
        }
    }
}

TEST(SqVM, RunawayRecursionThroughNativesIsAnError) {
    ScriptHost host;
    // Each call of f goes through map's native callback, and _get indexes this, which calls _get
    // again; both end in the script error rather than running on.
    EXPECT_FALSE(host.Run("function f() { return [1].map(@(x) f()); } f();"));
    EXPECT_EQ(host.runtimeError, "stack overflow");
    EXPECT_FALSE(host.Run("local t = {}; t.setdelegate({ _get = @(k) this[k] }); t.x;"));
    EXPECT_EQ(host.runtimeError, "stack overflow");
}

TEST(SqVM, InstructionBudgetStopsEndlessLoops) {
    ScriptHost host;
    host.vm.SetInstructionBudget(10000);
    EXPECT_FALSE(host.Run("while (true) {}"));
    EXPECT_EQ(host.runtimeError, "the instruction budget is exhausted");
}

// A script must not outlive its budget by catching the error or by running more code in an error handler.
TEST(SqVM, ExhaustedBudgetStaysExhausted) {
    // The first catches the exhaustion and loops again, the second loops inside a script error
    // handler; either way Run must end and fail.
    const char* escapes[] = {
        "try { while (true) {} } catch (e) {} while (true) {}",
        "seterrorhandler(function(e) { while (true) {} }); while (true) {}",
    };
    for (const char* source : escapes) {
        ScriptHost host;
        host.vm.SetInstructionBudget(10000);
        EXPECT_FALSE(host.Run(source)) << source;
    }
}

TEST(SqVM, ScriptErrorHandlerReplacesHostHandlerAndKeepsTheError) {
    ScriptHost host;
    // The script handler replaces the host's: it records the error and throws again, yet the host
    // handler hears nothing and the last error stays "outer", not "inner".
    EXPECT_FALSE(host.Run("seterrorhandler(function(e) { ::seen <- e; throw \"inner\"; }); throw \"outer\";"));
    EXPECT_EQ(host.runtimeError, "");
    EXPECT_EQ(host.vm.ToString(host.Global("seen")), "outer");
    EXPECT_EQ(host.vm.ToString(host.vm.LastError()), "outer");
    ASSERT_FALSE(host.vm.ErrorStack().empty());
    // The error stack starts at main, where the throw happened.
    EXPECT_EQ(host.vm.ErrorStack()[0].function, "main");

    // A null script handler gives errors back to the host handler.
    EXPECT_FALSE(host.Run("seterrorhandler(null); throw \"again\";"));
    EXPECT_EQ(host.runtimeError, "again");
}
