// Classes: inheritance chains, base calls, constructors, static members, attributes, instanceof, locking.
class Animal </ kind = "base" /> {
    name = null
    legs = 4
    static count = 0
    </ doc = "speaks", level = 2 />
    function speak() { return name + " makes a sound" }
    constructor(n) { name = n; Animal.count++ }
    function describe() { return name + " has " + legs + " legs" }
}
class Dog extends Animal {
    tricks = null
    constructor(n) { base.constructor(n); tricks = [] }
    function speak() { return base.speak() + ": woof" }
}
class Puppy extends Dog {
    legs = 4
    function speak() { return base.speak() + " (small)" }
}
local d = Dog("rex"), p = Puppy("bit")
print(d.speak() + "\n" + p.speak() + "\n" + p.describe() + "\n")
print(Animal.count + " " + Dog.count + "\n")
foreach (pair in [[d, Dog], [d, Animal], [p, Dog], [d, Puppy], [{}, Dog], [1, Animal]])
    print((pair[0] instanceof pair[1]) + " ")
print("\n" + typeof d + " " + typeof Dog + " " + (d.getclass() == Dog) + " " + (Puppy.getbase() == Dog) + "\n")
print(Animal.getattributes("speak").doc + " " + Animal.getattributes("speak").level + " " +
      Animal.getattributes(null).kind + " " + Dog.getattributes("speak") + " " + Dog.getattributes("legs") + "\n")
print(Animal.setattributes("legs", {unit = "count"}) + " " + Animal.getattributes("legs").unit + "\n")

// Fields are per instance; tables and arrays given as defaults are shared.
local a = Animal("cat"), b = Animal("cow")
a.legs = 3
print(a.legs + " " + b.legs + " " + Animal.legs + " " + a.rawget("legs") + " " + a.rawin("name") + " " + a.rawin("zz") + "\n")
d.tricks.append("sit")
print(d.tricks.len() + " " + Dog("max").tricks.len() + "\n")

// Members added to a class before its first instance; statics changed through the class.
class Late {}
Late.extra <- 10
Late.method <- function() { return extra * 2 }
print(Late().method() + " " + ("extra" in Late) + " " + ("extra" in Late()) + "\n")
Late.extra = 11
print(Late().extra + "\n")

// Class expressions, dotted names, instance() without the constructor, member keys from expressions.
local ns = {}
class ns.Point { x = 0; y = 0; constructor(a, b) { x = a; y = b } function sum() { return x + y } }
local Anon = class extends ns.Point { ["z" + 1] = 5; function sum() { return base.sum() + z1 } }
print(ns.Point(1, 2).sum() + " " + Anon(1, 2).sum() + " " + ns.Point.instance().x + "\n")

// Methods see the instance's fields, then the root table.
count <- 99
class Counter { count = 0; function bump() { count++; return count } function root() { return ::count } }
local c = Counter()
c.bump(); c.bump()
print(c.bump() + " " + c.root() + " " + c.count + "\n")

// The errors of classes and instances.
foreach (f in [
    function() { Animal.newthing <- 1 },
    function() { a.zzz = 1 },
    function() { a.zzz <- 1 },
    function() { return a.zzz },
    function() { return Animal.zzz },
    function() { class X extends {} {} },
    function() { return 1 instanceof {} },
    function() { Late(1) },
    function() { return clone Animal },
    function() { delete a.legs },
    function() { return Animal.getattributes("nothing") },
]) {
    try { f(); print("no error\n") } catch (e) { print(e + "\n") }
}
