// Returning a local that a closure captured: the caller and the closure both see the value, from a plain
// call, a thread that finishes, a thread woken up after suspending, and a generator.
function plain() { local me = {}; local f = @() me; me.f <- f; return me }
local r = plain()
print("plain " + (r.f() == r) + "\n")
local n = function() { local x = 42; local get = @() x; return [x, get] }()
print("scalar " + n[0] + " " + n[1]() + "\n")
local t = newthread(function() { local me = {}; local f = @() me; me.f <- f; return me })
local r2 = t.call()
print("thread " + (r2.f() == r2) + "\n")
local t3 = newthread(function() { local me = {}; local f = @() me; me.f <- f; suspend(); return me })
t3.call()
local r3 = t3.wakeup()
print("woken thread " + (r3.f() == r3) + "\n")
function gen() { local me = {}; local f = @() me; me.f <- f; yield me; return me }
local g = gen()
local y = resume g
print("generator " + (y.f() == y) + "\n")
