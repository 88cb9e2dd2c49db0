// The cycle collector: cyclic garbage of every container kind is counted and freed, reachable cycles and
// whatever running code holds survive, weak references to freed objects turn null, resurrectunreachable
// hands the garbage back without freeing it.
print("at start " + collectgarbage() + "\n")

function tablePair() { local a = {}; local b = {other = a}; a.other <- b }
function selfArray() { local a = []; a.push(a) }
function selfClosure() { local f; f = function() { return f } }
function instanceLoop() { local n = Node(); n.next = n }
function threadHoldingItself() { local t = newthread(function(x) { suspend(x) }); t.call(t) }
function generatorInTable() { local t = {}; t.g <- holder(t) }
function holder(x) { yield x }
function delegateLoop() { local a = {}; local b = {}; a.setdelegate(b); b.back <- a }
function classLoop() { local C = class { static all = [] }; C.all.push(C) }
class Node { next = null }
// Cycles through the outers of a suspended generator or thread, whose captured locals are still open.
function capturing(box) { local x = box; local f = @() x; box.f <- f; yield f }
function generatorOuter() { local b = {}; local gen = capturing(b); b.gen <- gen; resume gen }
function threadOuter() {
    local t = newthread(function() { local me = {}; local f = @() me; me.f <- f; me.t <- suspend(f) })
    t.call().call(null).t <- t
}

foreach (name, make in {
    "table pair": tablePair, "self array": selfArray, "self closure": selfClosure,
    "instance loop": instanceLoop, "thread": threadHoldingItself, "generator": generatorInTable,
    "delegate loop": delegateLoop, "class loop": classLoop, "generator outer": generatorOuter,
    "thread outer": threadOuter,
}) {
    make()
    local once = collectgarbage()
    for (local i = 0; i < 50; i++) make()
    local many = collectgarbage()
    print(name + ": " + once + " per cycle, " + (many == once * 50) + " for 50, then " + collectgarbage() + "\n")
}

local kept = {}
kept.self <- kept
local ring = [kept]
kept.ring <- ring
print("reachable cycle: freed " + collectgarbage() + ", intact " + (kept.self == kept && ring[0] == kept) + "\n")

function weakToCycle() { local a = {}; a.me <- a; return a.weakref() }
local w = weakToCycle()
print("weak before: " + (typeof w.ref()) + "\n")
collectgarbage()
print("weak after: " + w.ref() + "\n")
local live = {}
live.me <- live
local wl = live.weakref()
collectgarbage()
print("weak to live: " + (wl.ref() == live) + "\n")

function leak() { local a = {name = "a"}; local b = [a]; a.b <- b }
print("nothing unreachable: " + resurrectunreachable() + "\n")
leak()
local found = resurrectunreachable()
local kinds = found.map(@(o) typeof o)
kinds.sort()
print("resurrected: " + kinds.len() + " " + kinds[0] + " " + kinds[1] + "\n")
print("held by the result: " + collectgarbage() + "\n")
local table = typeof found[0] == "table" ? found[0] : found[1]
print("contents kept: " + table.name + " " + (table.b[0] == table) + "\n")
found = null
table = null
print("after release: " + collectgarbage() + "\n")

// Code that is running holds what it uses even when nothing else does.
local survivor = function() {
    local me = {}
    me.me <- me
    collectgarbage()
    return me.me == me
}
print("locals of running code: " + survivor() + ", garbage once it returned: " + collectgarbage() + "\n")
local gen = function() { local t = {}; t.t <- t; yield collectgarbage(); yield t.t == t }()
print("running generator: " + resume gen + " " + resume gen + "\n")

local total = 0
for (local round = 0; round < 20; round++) {
    for (local i = 0; i < 100; i++) tablePair()
    total += collectgarbage()
}
print("freed in rounds: " + total + "\n")
