// Threads: call, suspend and wakeup with values both ways, suspension from nested script calls and inside
// try, status, the errors (outside a thread, through a native call, not idle, not suspended), outers.
function worker(a, b) {
    local got = suspend(a + b)
    print("worker got " + got + "\n")
    local inner = function(x) { return suspend(x * 2) }
    local again = inner(got)
    print("worker again " + again + "\n")
    try { suspend("in try"); throw "after wakeup" } catch (e) { print("caught " + e + "\n") }
    return "finished"
}
local t = newthread(worker)
print(typeof t + " " + t.getstatus() + "\n")
print("call -> " + t.call(2, 3) + " " + t.getstatus() + "\n")
print("wakeup -> " + t.wakeup(10) + "\n")
print("wakeup -> " + t.wakeup(7) + "\n")
print("wakeup -> " + t.wakeup() + " " + t.getstatus() + "\n")
foreach (f in [
    function() { suspend(1) },
    function() { t.wakeup(1) },
    function() { newthread(function() { [1].map(@(x) suspend(x)) }).call() },
    function() { local s = newthread(function() { suspend(1) }); s.call(); s.call() },
    function() { local s; s = newthread(function() { s.call() }); s.call() },
    function() { newthread(function() { throw "thread error" }).call() },
]) {
    try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
local counter = newthread(function() { local n = 0; local get = @() n; for (;;) { n++; suspend(get) } })
local get = counter.call()
counter.wakeup(); counter.wakeup()
print(get() + " " + counter.getstatus() + "\n")
::pendingThread <- newthread(function() { local keep = [1]; local f = @() keep; suspend(f) })
::pendingThread.call()
