// The Squirrel engine against Lua 5.3 on the same algorithms: each pair runs the same work in one process.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <malloc.h>

#include <lua.hpp>

#include "Squirrel/SqVM.h"

namespace {

// Each script defines a global `run` taking no arguments. The Squirrel and Lua texts of a workload
// compute the same value.
struct Workload {
    const char* name;
    const char* squirrel;  // defines run()
    const char* lua;       // defines run()
};

// The Lua versions adjust for inclusive `for` bounds and 1-based arrays. For example, `for i = 0,
// 299999` matches `i < 300000`, and array_insert_lookup stores `i - 1` at index `i` so the sum
// equals Squirrel's.
const Workload WORKLOADS[] = {
    {"fib",
     "function fib(n) { return n < 2 ? n : fib(n - 1) + fib(n - 2); }\n"
     "function run() { return fib(24); }\n",
     "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
     "function run() return fib(24) end\n"},
    {"numeric_loop",
     "function run() { local s = 0; for (local i = 0; i < 300000; i++) s += i * i % 7; return s; }\n",
     "function run() local s = 0 for i = 0, 299999 do s = s + i * i % 7 end return s end\n"},
    {"float_loop",
     "function run() { local x = 0.0; for (local i = 0; i < 300000; i++) x = x * 0.5 + 1.5; return x; }\n",
     "function run() local x = 0.0 for i = 0, 299999 do x = x * 0.5 + 1.5 end return x end\n"},
    {"table_insert_lookup",
     "function run() { local t = {}; for (local i = 0; i < 50000; i++) t[i * 2 + 1] <- i;\n"
     "  local s = 0; for (local i = 0; i < 50000; i++) s += t[i * 2 + 1]; return s; }\n",
     "function run() local t = {} for i = 0, 49999 do t[i * 2 + 1] = i end\n"
     "  local s = 0 for i = 0, 49999 do s = s + t[i * 2 + 1] end return s end\n"},
    {"string_keys",
     "local keys = []; for (local i = 0; i < 1000; i++) keys.append(\"key\" + i);\n"
     "function run() { local t = {}; foreach (k in keys) t[k] <- 1;\n"
     "  local s = 0; for (local r = 0; r < 20; r++) foreach (k in keys) s += t[k]; return s; }\n",
     "keys = {} for i = 0, 999 do keys[#keys + 1] = 'key' .. i end\n"
     "function run() local t = {} for _, k in ipairs(keys) do t[k] = 1 end\n"
     "  local s = 0 for r = 1, 20 do for _, k in ipairs(keys) do s = s + t[k] end end return s end\n"},
    {"array_insert_lookup",
     "function run() { local a = []; for (local i = 0; i < 50000; i++) a.append(i);\n"
     "  local s = 0; for (local i = 0; i < 50000; i++) s += a[i]; return s; }\n",
     "function run() local a = {} for i = 1, 50000 do a[#a + 1] = i - 1 end\n"
     "  local s = 0 for i = 1, 50000 do s = s + a[i] end return s end\n"},
    {"string_building",
     "function run() { local s = \"\"; for (local i = 0; i < 3000; i++) s += i; return s.len(); }\n",
     "function run() local s = '' for i = 0, 2999 do s = s .. i end return #s end\n"},
    {"closures",
     "function run() { local s = 0; for (local i = 0; i < 50000; i++) { local f = @(x) x + i; s += f(1); } return s; }\n",
     "function run() local s = 0 for i = 0, 49999 do local f = function(x) return x + i end s = s + f(1) end return s end\n"},
    {"method_calls",
     "class P { x = 0; function add(d) { x += d; return x; } }\n"
     "function run() { local p = P(); local s = 0; for (local i = 0; i < 100000; i++) s = p.add(1); return s; }\n",
     "P = {} P.__index = P function P.new() return setmetatable({x = 0}, P) end\n"
     "function P:add(d) self.x = self.x + d return self.x end\n"
     "function run() local p = P.new() local s = 0 for i = 1, 100000 do s = p:add(1) end return s end\n"},
    {"field_access",
     "class P { x = 1; y = 2 }\n"
     "function run() { local p = P(); local s = 0; for (local i = 0; i < 100000; i++) { p.x = p.y + i; s += p.x; } return s; }\n",
     "P = {} P.__index = P function P.new() return setmetatable({x = 1, y = 2}, P) end\n"
     "function run() local p = P.new() local s = 0 for i = 0, 99999 do p.x = p.y + i s = s + p.x end return s end\n"},
    {"object_creation",
     "class Base { a = 0; constructor(v) { a = v; } }\n"
     "class Derived extends Base { b = 0; constructor(v) { base.constructor(v); b = v * 2; } }\n"
     "function run() { local s = 0; for (local i = 0; i < 20000; i++) s += Derived(i).b; return s; }\n",
     "Base = {} Base.__index = Base Derived = setmetatable({}, Base) Derived.__index = Derived\n"
     "function Base.init(o, v) o.a = v end\n"
     "function Derived.new(v) local o = setmetatable({a = 0, b = 0}, Derived) Base.init(o, v) o.b = v * 2 return o end\n"
     "function run() local s = 0 for i = 0, 19999 do s = s + Derived.new(i).b end return s end\n"},
    {"generators",
     "function count(n) { for (local i = 0; i < n; i++) yield i; }\n"
     "function run() { local s = 0; foreach (v in count(100000)) s += v; return s; }\n",
     "function count(n) return coroutine.wrap(function() for i = 0, n - 1 do coroutine.yield(i) end end) end\n"
     "function run() local s = 0 for v in count(100000) do s = s + v end return s end\n"},
};

// With `debugInfo` the script carries the debug hook's call points, but no hook is set.
void SquirrelRun(benchmark::State& state, const Workload& w, bool debugInfo) {
    // Each benchmark run gets a fresh VM. Compiling and running the top level happen before the
    // timed loop.
    sq::VM vm;
    // Set before Compile, so the compiled code carries the debug call points or not.
    vm.EnableDebugInfo(debugInfo);
    sq::Value main, run;
    // Running the compiled main executes the top-level definitions; only then does `run` exist in
    // the root for Get to find.
    if (!vm.Compile(w.squirrel, w.name, main) || !vm.Call(main, {vm.Root()}) ||
        !vm.Get(vm.Root(), vm.MakeString("run"), run)) {
        state.SkipWithError("squirrel setup failed");
        return;
    }
    for (auto _ : state) {
        sq::Value result;
        if (!vm.Call(run, {vm.Root()}, &result)) {
            // The VM's last error is turned into the skip message.
            state.SkipWithError(vm.ToString(vm.LastError()).c_str());
            return;
        }
        benchmark::DoNotOptimize(result);
    }
}

void LuaRun(benchmark::State& state, const Workload& w) {
    lua_State* L = luaL_newstate();
    // The standard libraries provide setmetatable, ipairs and coroutine, which the Lua workloads
    // use.
    luaL_openlibs(L);
    if (luaL_dostring(L, w.lua) != LUA_OK) {
        // On failure the error message is on top of the stack. It is read before lua_close frees
        // the state.
        state.SkipWithError(lua_tostring(L, -1));
        lua_close(L);
        return;
    }
    for (auto _ : state) {
        // lua_pcall pops the function, so `run` is pushed again every iteration.
        lua_getglobal(L, "run");
        if (lua_pcall(L, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(L, -1));
            // break rather than return, so lua_close still runs after an error.
            break;
        }
        // Pops the one result, so the stack does not grow across iterations.
        lua_pop(L, 1);
    }
    lua_close(L);
}

int RegisterAll() {
    // Both engines grow tables by allocating megabytes at a time; keep glibc from returning that memory to
    // the kernel after every run, so the pairs compare interpreters rather than page-fault paths.
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    // 64 << 20 is 64 MiB and 256 << 20 is 256 MiB. Blocks below 64 MiB come from the heap, and the
    // heap is trimmed only when more than 256 MiB at its top is free.
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    for (const Workload& w : WORKLOADS) {
        // Each workload is registered as adjacent squirrel and lua53 entries. Only fib and
        // numeric_loop also get the debug-info variant.
        benchmark::RegisterBenchmark((std::string(w.name) + "/squirrel").c_str(), SquirrelRun, w, false)
            ->Unit(benchmark::kMicrosecond);
        if (std::string(w.name) == "fib" || std::string(w.name) == "numeric_loop")
            benchmark::RegisterBenchmark((std::string(w.name) + "/squirrel_debuginfo").c_str(), SquirrelRun, w, true)
                ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string(w.name) + "/lua53").c_str(), LuaRun, w)
            ->Unit(benchmark::kMicrosecond);
    }
    return 0;
}

// The initializer runs during static initialization, before the benchmarks start, so the mallopt
// settings already apply. The stored value is never read.
const int registered = RegisterAll();

}  // namespace
