// try/catch/throw, runtime error texts, errors raised inside natives and metamethods.
function attempt(f) {
    try { f(); return "no error"; } catch (e) { return typeof e == "string" ? e : "value " + typeof e; }
}
print(attempt(@() undefinedThing) + "\n");
print(attempt(@() {}.missing) + "\n");
print(attempt(@() [1, 2][5]) + "\n");
print(attempt(@() 1 / 0) + "\n");
print(attempt(@() 1 % 0) + "\n");
print(attempt(@() 1.0 / 0 > 1e30) + "\n");
print(attempt(@() (-0x7FFFFFFFFFFFFFFF - 1) / -1) + "\n");
print(attempt(@() ((-0x7FFFFFFFFFFFFFFF - 1) % -1 == 0 ? null : error("bad"))) + "\n");
print(attempt(@() array(-1)) + "\n");
print(attempt(@() null()) + "\n");
print(attempt(@() 1 + null) + "\n");
print(attempt(@() {} - 1) + "\n");
print(attempt(@() 1 < "a") + "\n");
print(attempt(@() 1.5 | 1) + "\n");
print(attempt(@() (function(a, b) {})(1)) + "\n");
print(attempt(@() (function(a) {})(1, 2)) + "\n");
print(attempt(@() delete {}.nothing) + "\n");
print(attempt(@() [1].pop() + [].pop()) + "\n");
print(attempt(@() "abc".slice(2, 1)) + "\n");
print(attempt(@() [].missingMethod()) + "\n");
print(attempt(function() { throw { code = 5 }; }) + "\n");
print(attempt(function() { throw "custom"; }) + "\n");
print(attempt(function() { assert(1 == 2); }) + "\n");
print(attempt(function() { local t = {}; t.x = 1; }) + "\n");
function deep(n) { return deep(n + 1) + 1; }
print(attempt(@() deep(0)) + "\n");
local log = "";
try {
    try { throw "inner"; } catch (e) { log += "caught " + e + ";"; throw e + "-again"; }
} catch (e2) { log += "outer " + e2; }
print(log + "\n");
local result = "";
for (local i = 0; i < 3; i++) {
    try {
        if (i == 1) continue;
        if (i == 2) break;
        result += "body" + i;
    } catch (e) {}
}
try { throw "after loop"; } catch (e) { result += " " + e; }
print(result + "\n");
local function thrower() { throw 42; }
local function rethrow() { try { thrower(); } catch (e) { return e + 1; } }
print(rethrow() + "\n");
local sorted = attempt(@() [3, 1, 2].sort(function(a, b) { throw "in comparator"; }));
print(sorted + "\n");
print(attempt(@() [1, 2].map(@(x) x.nothing)) + "\n");
