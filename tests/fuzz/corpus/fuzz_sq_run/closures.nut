// Local functions, outer variables shared by reference, default parameters, varargs, lambdas, bindenv.
local function counter() {
    local n = 0;
    return { inc = function() { n++; return n; }, get = @() n };
}
local c = counter();
c.inc(); c.inc();
print(c.get() + "\n");
local function fact(n) { return n <= 1 ? 1 : n * fact(n - 1); }
print(fact(10) + "\n");
function withDefaults(a, b = 10, c = "c") { return a + " " + b + " " + c; }
print(withDefaults(1) + " | " + withDefaults(1, 2) + " | " + withDefaults(1, 2, 3) + "\n");
function variadic(first, ...) {
    local s = first + ":" + vargv.len();
    foreach (v in vargv) s += " " + v;
    return s;
}
print(variadic(1) + " | " + variadic(1, 2, 3) + "\n");
local adders = [];
for (local i = 0; i < 3; i++) {
    local k = i;
    adders.append(@(x) x + k);
}
print(adders[0](10) + " " + adders[1](10) + " " + adders[2](10) + "\n");
local shared = 1;
local get = @() shared;
shared = 2;
print(get() + "\n");
local function outer() {
    local v = "outer";
    local function middle() { return function() { return v; }; }
    return middle()();
}
print(outer() + "\n");
local obj = { name = "obj", who = function() { return this.name; } };
print(obj.who() + "\n");
local bound = obj.who.bindenv({ name = "bound" });
print(bound() + "\n");
print(obj.who.call({ name = "called" }) + " " + obj.who.acall([{ name = "acalled" }]) + "\n");
local y = 5;
local function setter() { y = 6; }
setter();
print(y + "\n");
print((function(a, b) { return a * b; })(6, 7) + "\n");
