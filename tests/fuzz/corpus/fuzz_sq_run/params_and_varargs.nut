// Default parameters, varargs and their errors; functions as values and their methods.
function f(a, b = 2, c = 3) { return [a, b, c].reduce(@(x, y) x + "," + y); }
print(f(1) + " " + f(1, 5) + " " + f(1, 5, 9) + "\n");
function g(prefix, ...) {
    local parts = prefix;
    for (local i = 0; i < vargv.len(); i++) parts += "|" + vargv[i];
    return parts;
}
print(g("p") + " " + g("p", 1) + " " + g("p", 1, "two", 3.5) + "\n");
local start = 100;
local withOuterDefault = function(x = start) { return x; };
start = 200;
print(withOuterDefault() + " " + withOuterDefault(7) + "\n");
local errors = [];
foreach (call in [@() f(), @() f(1, 2, 3, 4), @() g()]) {
    try { call(); } catch (e) { errors.append(e); }
}
print(errors.len() + " " + errors[0] + "\n");
local sum = function(...) { local s = 0; foreach (v in vargv) s += v; return s; };
print(sum() + " " + sum(1, 2, 3) + " " + sum.acall([null, 4, 5]) + " " + sum.call(null, 6) + "\n");
print(typeof sum + " " + typeof print + " " + (sum == sum) + "\n");
local recursive = null;
recursive = function(n) { return n == 0 ? "done" : recursive(n - 1); };
print(recursive(100) + "\n");
