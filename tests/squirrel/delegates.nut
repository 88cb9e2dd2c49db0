// Table delegates and metamethods.
local vecDelegate = {
    _add = function(o) { return vec(x + o.x, y + o.y); },
    _sub = function(o) { return vec(x - o.x, y - o.y); },
    _mul = function(k) { return vec(x * k, y * k); },
    _div = function(k) { return vec(x / k, y / k); },
    _modulo = function(k) { return vec(x % k, y % k); },
    _unm = function() { return vec(-x, -y); },
    _cmp = function(o) { return (x + y) <=> (o.x + o.y); },
    _tostring = function() { return "(" + x + "," + y + ")"; },
    _typeof = function() { return "vec"; },
    _call = function(self, k) { return x * k; },
}
function vec(x, y) { return { x = x, y = y }.setdelegate(vecDelegate); }
local a = vec(1, 2), b = vec(3, 4);
print((a + b) + " " + (b - a) + " " + (a * 3) + " " + (b / 2) + " " + (b % 2) + " " + (-a) + "\n");
print((a < b) + " " + (a > b) + " " + (a <=> a) + " " + typeof a + " " + a(10) + "\n");
local log = [];
local proxy = {}.setdelegate({
    _get = function(k) { log.append("get " + k); return k + "!"; },
    _set = function(k, v) { log.append("set " + k + "=" + v); },
    _newslot = function(k, v) { log.append("newslot " + k); this.rawset(k, v * 2); },
    _delslot = function(k) { log.append("delslot " + k); },
});
print(proxy.hello + "\n");
proxy.nope = 1;
proxy.fresh <- 21;
print(proxy.fresh + "\n");
delete proxy.gone;
foreach (l in log) print(l + "\n");
local parent = { greet = function() { return "hi from " + name; } };
local derived = { name = "derived" }.setdelegate(parent);
print(derived.greet() + " " + (derived.getdelegate() == parent) + " " + ("greet" in derived) + " " + derived.rawin("greet") + "\n");
local chain = {}.setdelegate({}.setdelegate({ far = "far away" }));
print(chain.far + "\n");
local range = {}.setdelegate({
    _nexti = function(prev) { if (prev == null) return 0; return prev < 2 ? prev + 1 : null; },
    _get = function(k) { return k * 100; },
});
foreach (k, v in range) print(k + ":" + v + " ");
print("\n");
local original = { v = 1 }.setdelegate({ _cloned = function(from) { this.v = from.v + 1; } });
local copy = clone original;
print(original.v + " " + copy.v + "\n");
