// Generators: yield and resume, status, foreach over generators, outers shared across yields, traps kept
// across yields, and the errors of resuming.
function counter(from, to) {
    for (local i = from; i <= to; i++) yield i
    return "done"
}
local g = counter(1, 3)
print(g.getstatus() + " " + typeof g + "\n")
print(resume g + " " + resume g + " " + resume g + " " + g.getstatus() + "\n")
print(resume g + " " + g.getstatus() + "\n")
try { resume g } catch (e) { print(e + "\n") }
foreach (k, v in counter(10, 12)) print(k + ":" + v + " ")
print("\n")
function shared() {
    local n = 0
    local get = function() { return n }
    yield get
    n = 5
    yield n
    n = 7
}
local s = shared()
local get = resume s
print(get() + " ")
resume s
print(get() + " ")
resume s
print(get() + " " + s.getstatus() + "\n")
function trapping() {
    try { yield 1; throw "boom" } catch (e) { yield "caught " + e }
    yield 3
}
foreach (v in trapping()) print(v + " ")
print("\n")
function selfish() { yield resume ::me }
::me <- selfish()
try { resume ::me } catch (e) { print(e + " " + ::me.getstatus() + "\n") }
function failing() { yield 1; local t = {}; yield t.none }
local f = failing()
resume f
try { resume f } catch (e) { print(e + " " + f.getstatus() + "\n") }
try { resume 5 } catch (e) { print(e + "\n") }
class Tree { items = null; constructor() { items = [3, 1, 2] } function each() { foreach (i in items) yield i * 10 } }
foreach (v in Tree().each()) print(v + " ")
print("\n")
function leftSuspended() { local x = [1]; local f = function() { return x }; yield f; yield 2 }
::pending <- leftSuspended()
resume ::pending
