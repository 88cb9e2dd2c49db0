// Conversions between integers, floats, strings and bools, including values out of range.
print(1e30.tointeger() + " " + (-1e30).tointeger() + " " + (0.0 / 0.0).tointeger() + "\n");
print(3.99.tointeger() + " " + (-3.99).tointeger() + " " + 7.tofloat() + " " + (1.0 / 0.0) + "\n");
print(1e300 + " " + (0x7FFFFFFFFFFFFFFF).tofloat() + " " + 16777217.tofloat().tointeger() + "\n");
print("  12".tointeger() + " " + "-0x10".tointeger(16) + " " + "1e3".tofloat() + " " + false.tofloat() + "\n");
local failures = 0;
foreach (s in ["", "12abc", "abc", "1.5.5"]) {
    try { s.tofloat(); } catch (e) { failures++; }
}
print(failures + "\n");
print([1, 2][1.9] + " " + "abc"[2.0] + "\n");
print((2 == 2.0) + " " + (0.1 + 0.2 == 0.3) + " " + (1 / 3.0) + "\n");
