// String library: format conversions and their argument checks, strips, split, escape, prefix and suffix tests.
local function show(v) {
    if (typeof v == "array") {
        local s = "[";
        foreach (i, x in v) s += (i ? "," : "") + "'" + x + "'";
        return s + "] (" + v.len() + ")";
    }
    return "'" + v + "'";
}

local formats = [
    ["%d", 42], ["%5d|", 42], ["%-5d|", 42], ["%05d", 42], ["%+d", 7], ["%i", -3], ["%d", 3.9],
    ["%x", 255], ["%X", 255], ["%#x", 255], ["%o", 8], ["%c", 65], ["%d", -9223372036854775807 - 1],
    ["%f", 1.5], ["%.2f", 3.14159], ["%8.3f|", 2], ["%e", 12345.0], ["%g", 0.5], ["%.0f", 2.7],
    ["%s", "abc"], ["%5s|", "ab"], ["%-5s|", "ab"], ["%.2s", "abcdef"], ["100%%", null], ["%s", ""],
];
foreach (f in formats)
    print(f[0] + " -> " + show(f[1] == null ? format(f[0]) : format(f[0], f[1])) + "\n");
print(show(format("%s=%d (%.2f)", "x", 3, 0.25)) + "\n");
print(show(format("no conversions")) + "\n");
print(show(format("extra args ignored: %d", 1, 2, 3)) + "\n");
print(format("nul %s kept", "a\x00b").len() + " " + format("%c", 0).len() + " " + format("%3c|", 0).len() + "\n");
print(format("%#d %#5i|", 5, 6) + "\n");

local badFormats = [
    ["%d", ["x"]], ["%f", [null]], ["%s", [5]], ["%c", [[]]], ["%d %d", [1]], ["%s", []], ["%", [1]],
    ["%5", [1]], ["%q", [1]], ["%ld", [1]], ["%100d", [1]], ["%.100f", [1.0]], ["%*d", [3, 1]], ["%------d", [1]],
];
foreach (b in badFormats) {
    try {
        local args = [this, b[0]];
        args.extend(b[1]);
        format.acall(args);
        print(b[0] + " accepted\n");
    } catch (e) {
        print(b[0] + " -> " + e + "\n");
    }
}

local strips = ["  a b  ", "\t\n x\r\n", "", "   ", "none"];
foreach (s in strips)
    print(show(strip(s)) + " " + show(lstrip(s)) + " " + show(rstrip(s)) + "\n");

local splits = [
    ["1.2-3;4/5", ".-/;"], ["a,,b,", ","], [",", ","], ["", ","], ["abc", ""], ["abc", "xyz"], ["a b\tc", " \t"],
];
foreach (s in splits)
    print("split " + show(s[0]) + " by " + show(s[1]) + ": " + show(split(s[0], s[1])) + " skipping empty: "
          + show(split(s[0], s[1], true)) + "\n");

local escapes = ["plain", "tab\there", "quote\"s 'single'", "back\\slash", "nl\n\r", "\x01\x7f\xff", "nul\x00end"];
foreach (s in escapes) {
    local e = escape(s);
    print(e + " round-trips: " + (compilestring("return \"" + e + "\"")() == s) + "\n");
}

local affixes = [
    ["hello", "he"], ["hello", "hello"], ["hello", "helloo"], ["hello", ""], ["", ""], ["hello", "lo"], ["hello", "x"],
];
foreach (a in affixes)
    print(show(a[0]) + " " + show(a[1]) + ": startswith " + startswith(a[0], a[1]) + ", endswith "
          + endswith(a[0], a[1]) + "\n");

local big = "";
for (local i = 0; i < 16; i++) big += ",,,,,,,,,,,,,,,,";
print("separators only: " + split(big, ",").len() + " fields, " + split(big, ",", true).len() + " non-empty\n");
