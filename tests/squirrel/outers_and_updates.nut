// Outer variables across frames and iterations, compound updates of slots, mixed operators.
local function pair() {
    local n = 0;
    local inc = function() { n += 1; return n; };
    local get = function() { return n; };
    return [inc, get];
}
local p = pair();
p[0](); p[0]();
print(p[1]() + "\n");
local fns = [];
foreach (i, v in [10, 20, 30]) fns.append(@() v);
print(fns[0]() + " " + fns[2]() + "\n");
local function level1() {
    local a = 1;
    return function() {
        local b = 2;
        return function() { a += 10; return a + b; };
    };
}
local f3 = level1()();
print(f3() + " " + f3() + "\n");
local function opt(a, b = 4) { return b; }
print(opt(4) + "\n");
local lam = @(...) vargv.len();
print(lam(1, 2, 3) + "\n");
local s = @"line1
line2";
print(__LINE__ + "\n");
switch ("b") { case "a": print("A"); break; case "b": print("B"); break; }
print("\n");
local t = { a = 1, b = 2, c = 3 };
foreach (k, v in t) if (k == "b") delete t.b;
print(t.len() + "\n");
local x = 10;
local y = x++ + ++x;
print(x + " " + y + "\n");
local arr = [1, 2, 3];
arr[1] += 5; arr[2]++;
print(arr[1] + " " + arr[2] + "\n");
local obj = { v = 1 };
obj.v *= 7; obj.v--;
print(obj.v + "\n");
print((-5 % 3) + " " + (5 % -3) + " " + (-5 / 3) + "\n");
print((3 <=> 3.5) + " " + (2.5 <=> 2) + "\n");
print(typeof (1 <=> 2) + "\n");
local nested = function() { return function() { return this; }; };
local tbl = { m = nested() };
print((tbl.m() == tbl) + "\n");
print(("x" in getroottable()) + "\n");
local e = null;
try { throw null; } catch (err) { e = err; }
print(e + "\n");
print([1,2,3].tostring().slice(0, 7) + "\n");
local cnt = 0;
do { cnt++; if (cnt == 3) break; } while (true);
print(cnt + "\n");
print(0x7FFFFFFFFFFFFFFF + 1 < 0 ? "wrap\n" : "nowrap\n");
print(1.0 == 1 ? "eq\n" : "ne\n");
print({}.len() + [].len() + "\n");
local q = 5;
q = q > 3 ? q * 2 : q;
print(q + "\n");
print("a,b,c".find(",") + "\n");
function g(a) { return a; }
print(g(1) + ::g(2) + "\n");
print((null ? 1 : 2) + "\n");
local w = 0;
while (w < 10) { w++; if (w % 2) continue; if (w > 6) break; }
print(w + "\n");
