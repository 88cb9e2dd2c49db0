// Metamethods of instances (arithmetic, comparison, call, conversion, slots, iteration, cloning) and of
// classes (_inherited, _newmember).
class V {
    x = 0; y = 0
    constructor(a, b) { x = a; y = b }
    function _add(o) { return V(x + o.x, y + o.y) }
    function _sub(o) { return V(x - o.x, y - o.y) }
    function _mul(k) { return V(x * k, y * k) }
    function _div(k) { return V(x / k, y / k) }
    function _modulo(k) { return V(x % k, y % k) }
    function _unm() { return V(-x, -y) }
    function _cmp(o) { return (x + y) <=> (o.x + o.y) }
    function _tostring() { return "(" + x + "," + y + ")" }
    function _typeof() { return "vector" }
    function _call(self, k) { return x * k }
    function _cloned(original) { x += 100 }
}
local p = V(1, 2), q = V(3, 4)
print((p + q) + " " + (q - p) + " " + (p * 3) + " " + (q / 2) + " " + (q % 2) + " " + (-p) + "\n")
print((p < q) + " " + (p > q) + " " + (p <= p) + " " + (p <=> q) + " " + typeof p + " " + p(10) + "\n")
local c = clone p
print(c + " " + p + " " + (c instanceof V) + "\n")
local sorted = [V(5, 5), V(1, 1), V(2, 3)]
sorted.sort()
foreach (v in sorted) print(v + " ")
print("\n")

// Inherited metamethods work on subclasses.
class W extends V { function _tostring() { return "W" + base._tostring() } }
print(W(1, 1) + W(2, 2) + " " + W(7, 8) + "\n")

// Slots: _get for missing members, _set for missing fields, _newslot, _delslot, _nexti.
class Proxy {
    log = null
    constructor() { log = [] }
    function _get(k) { log.append("get " + k); if (k == "missing") throw "no " + k; return k + "!" }
    function _set(k, v) { log.append("set " + k + "=" + v) }
    function _newslot(k, v) { log.append("newslot " + k + "=" + v) }
    function _delslot(k) { log.append("delete " + k); return 42 }
    function _nexti(prev) { if (prev == null) return "a"; if (prev == "a") return "b"; return null }
}
local pr = Proxy()
print(pr.anything + " " + pr["other"] + "\n")
pr.foo = 1
pr.bar <- 2
print((delete pr.baz) + "\n")
foreach (k, v in pr) print(k + "=" + v + " ")
print("\n")
try { local x = pr.missing } catch (e) { print("caught " + e + "\n") }
print(pr.log.len() + ": " + pr.log[0] + ", " + pr.log[2] + ", " + pr.log[3] + ", " + pr.log[4] + "\n")

// _inherited runs on the base with the new class as `this`; _newmember replaces adding a member.
class Registry {
    static children = []
    function _inherited(attributes) { children.append(attributes == null ? "plain" : attributes.tag) }
}
class A extends Registry </ tag = "a" /> {}
class B extends Registry {}
print(Registry.children.len() + " " + Registry.children[0] + " " + Registry.children[1] + "\n")

class Recorder {
    function _newmember(key, value, attributes, isstatic) {
        ::recorded.append(key + (isstatic ? " static" : "") + (attributes ? " " + attributes.k : ""))
        rawnewmember(key, value, attributes, isstatic)
    }
}
recorded <- []
class R extends Recorder {
    a = 1
    static b = 2
    </ k = "attr" /> function c() { return a + b }
}
print(recorded.len() + ": " + recorded[0] + ", " + recorded[1] + ", " + recorded[2] + " -> " + R().c() + "\n")

// Errors: a missing metamethod, a bad _cmp result, calling an instance without _call.
class Plain {}
class BadCmp { function _cmp(o) { return "x" } }
foreach (f in [
    function() { return Plain() + 1 },
    function() { return -Plain() },
    function() { return Plain() < Plain() },
    function() { return BadCmp() < BadCmp() },
    function() { return Plain()() },
    function() { foreach (k in Plain()) {} },
]) {
    try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
