// A _get or _set metamethod that throws null declines the key: the slot is missing as without it;
// any other thrown value is an error of its own.
local known = {value = 1}
local proxy = {}
proxy.setdelegate({
    _get = function(key) { if (key == "bad") throw "bad key"; if (key in known) return known[key]; throw null },
    _set = function(key, v) { if (key in known) { known[key] = v; return } throw null }
})
print(proxy.value + "\n")
proxy.value = 5
print(known.value + "\n")
try { print(proxy.other) } catch (e) { print(e + "\n") }
try { proxy.other = 2 } catch (e) { print(e + "\n") }
try { print(proxy.bad) } catch (e) { print(e + "\n") }

class Box {
    function _get(key) { if (key == "answer") return 42; throw null }
}
local b = Box()
print(b.answer + "\n")
try { print(b.question) } catch (e) { print(e + "\n") }

// A function called with the proxy as "this" still reaches the globals behind it.
::greeting <- "hello"
proxy.greet <- function() { return greeting + " " + value }
print(proxy.greet() + "\n")
