// Blob library: growth and shrinking, seeks, typed reads and writes, byte indexing, byte-order helpers.
local b = blob(4);
print("new: len " + b.len() + " tell " + b.tell() + " typeof " + typeof b + " bytes " + b[0] + b[1] + b[2] + b[3] + "\n");
b.writen(0x01020304, 'i');
print("after writen i: tell " + b.tell() + " eos " + b.eos() + " bytes " + b[0] + "," + b[1] + "," + b[2] + "," + b[3] + "\n");
b.writen(-2, 's');
print("grown by a write past the end: len " + b.len() + "\n");
b.seek(0);
print("read back: " + b.readn('i') + " " + b.readn('s') + " eos " + b.eos() + "\n");

local types = [['c', -5], ['b', 250], ['s', -300], ['w', 65000], ['i', -70000], ['l', 1234567890123], ['f', 1.5], ['d', -0.25]];
local t = blob();
foreach (e in types) t.writen(e[1], e[0]);
print("typed elements take " + t.len() + " bytes\n");
t.seek(0);
foreach (e in types) {
    local v = t.readn(e[0]);
    print(e[0].tochar() + ": " + v + " (" + typeof v + ")" + (v == e[1] ? "" : " MISMATCH") + "\n");
}

local s = blob(10);
foreach (origin in [['b', 3], ['c', 2], ['e', -1], ['e', 0], ['b', 0]]) {
    s.seek(origin[1], origin[0]);
    print("seek " + origin[1] + " from " + origin[0].tochar() + " -> " + s.tell() + "\n");
}
s.seek(8);
s.resize(4);
print("shrinking moves the position back: len " + s.len() + " tell " + s.tell() + "\n");
s.resize(16);
print("grows with zeros: len " + s.len() + " last " + s[15] + "\n");

local bytes = blob();
foreach (c in "hello") bytes.writen(c, 'b');
bytes[0] = 'H';
local text = "";
foreach (i, v in bytes) text += v.tochar();
print("indexed and iterated: " + text + "\n");
bytes.seek(1);
local part = bytes.readblob(3);
print("readblob: len " + part.len() + " first " + part[0].tochar() + " tell " + bytes.tell() + " typeof " + typeof part + "\n");
local joined = blob();
joined.writeblob(part);
joined.writeblob(joined);
print("writeblob of itself: len " + joined.len() + "\n");
local copy = clone bytes;
copy[0] = 'J';
print("clone is independent: " + bytes[0].tochar() + copy[0].tochar() + " " + copy.len() + "\n");

local sw = blob();
sw.writen(0x0102, 'w');
sw.writen(0x03040506, 'i');
sw.swap2();
print("swap2: " + sw[0] + " " + sw[1] + " " + sw[2] + " " + sw[3] + "\n");
sw.resize(4);
sw.swap4();
print("swap4: " + sw[0] + " " + sw[1] + " " + sw[2] + " " + sw[3] + "\n");

print("castf2i(1.0) " + format("%x", castf2i(1.0)) + ", casti2f(0x40490fdb) " + casti2f(0x40490fdb) + "\n");
print("castf2i(-2.0) " + format("%x", castf2i(-2.0) & 0xffffffff) + ", round trip " + casti2f(castf2i(0.1)) + "\n");
print("swap2(0x1234) " + format("%x", swap2(0x1234)) + ", swap4(0x12345678) " + format("%x", swap4(0x12345678)) + "\n");
print("swapfloat twice: " + swapfloat(swapfloat(2.5)) + "\n");

local bad = [
    "blob(-1)", "blob(4).resize(-1)", "blob(4).seek(5)", "blob(4).seek(1, 'e')", "blob(4).seek(0, 'x')",
    "blob(2).readn('i')", "blob(4).readn('q')", "blob(4)[4]", "blob(4)[-1]", "blob(4)[\"x\"]", "blob(0).readblob(1)",
    "blob(4).readblob(-1)", "local b = blob(2); b[0] = \"x\"", "blob(1 << 30)", "blob(4).writeblob({})",
];
foreach (code in bad) {
    try {
        compilestring(code)();
        print(code + " accepted\n");
    } catch (e) {
        print(code + " -> " + e + "\n");
    }
}
class Sub extends blob {
    constructor() { base.constructor(3); }
    function first() { return this[0]; }
}
local sub = Sub();
sub[0] = 9;
print("subclass: " + sub.first() + " " + sub.len() + " " + (sub instanceof blob) + " " + sub.readblob(2).len() + "\n");
