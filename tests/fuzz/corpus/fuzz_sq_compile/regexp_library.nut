// regexp: whole-string match, search and capture spans, classes, quantifiers, anchors, word boundaries,
// non-capturing groups, malformed patterns and the step budget against catastrophic backtracking.
local function spans(list) {
    if (list == null) return "null";
    local s = "";
    foreach (i, c in list) s += (i ? " " : "") + c.begin + "-" + c["end"];
    return s;
}
local matches = [
    ["abc", "abc"], ["abc", "abcd"], ["a.c", "axc"], ["a*", ""], ["a+", ""], ["colou?r", "color"],
    ["colou?r", "colour"], ["a{2,3}", "aaa"], ["a{2,3}", "aaaa"], ["a{2}", "aa"], ["a{2,}", "aaaaa"],
    ["[a-c]+", "abcabc"], ["[^0-9]+", "abc"], ["[^0-9]+", "ab1"], ["\\d+\\.\\d*", "3.14"], ["\\w+", "snake_case9"],
    ["\\s*x\\s*", " \t x \n"], ["(ab|cd)+", "abcdab"], ["(ab|cd)+", "abce"], ["[\\d\\s]+", "1 2 3"],
    ["^abc$", "abc"], ["\\D\\W\\S", "a b"], ["[a\\-z]+", "a-z"], ["[]a]+", "]a]"], ["x|", ""],
    ["\\x+", "DeadBeef"], ["\\l+\\u+", "abcXYZ"], ["\\p+", "!?."], ["a.c", "a\nc"],
];
foreach (m in matches)
    print("match " + m[0] + " on '" + m[1] + "': " + regexp(m[0]).match(m[1]) + "\n");

local searches = [
    ["b+", "aabbbcc", 0], ["b+", "aabbbcc", 4], ["z", "abc", 0], ["^a", "ba", 0], ["c$", "abc", 0], ["", "abc", 1],
    ["\\bcat\\b", "concat cat", 0], ["\\bcat", "cat", 0], ["\\Bcat", "concat", 0], ["o\\b", "foo bar", 0],
];
foreach (s in searches) {
    local r = regexp(s[0]).search(s[1], s[2]);
    print("search " + s[0] + " in '" + s[1] + "' from " + s[2] + ": " + (r == null ? "null" : r.begin + "-" + r["end"]) + "\n");
}

local captures = [
    ["(\\d+)-(\\d+)", "tel 123-4567"], ["(a)|(b)", "b"], ["(?:ab)+(c)", "ababc"], ["((a)(b))", "xab"],
    ["(\\w+)@(\\w+)\\.com", "mail bob@site.com now"], ["(a*)+b", "aab"], ["(x)?y", "y"],
];
foreach (c in captures) {
    local re = regexp(c[0]);
    print("capture " + c[0] + " in '" + c[1] + "': " + spans(re.capture(c[1])) + " (subexpcount " + re.subexpcount() + ")\n");
}

local re = regexp("(\\w+)=(\\d+)");
local text = "a=1, bb=22, ccc=333";
local at = 0;
local found = [];
while (true) {
    local c = re.capture(text, at);
    if (c == null) break;
    found.append(text.slice(c[1].begin, c[1]["end"]) + ":" + text.slice(c[2].begin, c[2]["end"]));
    at = c[0]["end"];
}
print("all pairs: " + found.len() + " " + found[0] + " " + found[1] + " " + found[2] + "\n");

local long = "a";
for (local i = 0; i < 17; i++) long += long;
print("greedy over " + long.len() + " bytes: " + regexp("a*").match(long) + " " + regexp("a+$").search(long)["end"] + "\n");

local bad = [
    "regexp(\"(ab\")", "regexp(\"ab)\")", "regexp(\"[ab\")", "regexp(\"*a\")", "regexp(\"a{5,2}\")", "regexp(\"a{99999}\")",
    "regexp(\"a\\\\\")", "regexp(\"[z-a]\")", "regexp(\"a{x}\")", "regexp(\"abc\").search(\"abc\", 4)",
    "regexp(\"abc\").search(\"abc\", -1)", "regexp(\"(a*)*b\").match(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\")",
    "regexp(\"(a|aa)*c\").search(\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\")",
    "regexp(\"(?:a)*\").match(" + "\"" + long + "\")", "regexp(\"a+b\").search(" + "\"" + long + "\")",
];
foreach (code in bad) {
    try {
        local r = compilestring("return " + code)();
        print(code.len() > 80 ? code.slice(0, 40) + "... accepted: " + r + "\n" : code + " accepted: " + r + "\n");
    } catch (e) {
        print((code.len() > 80 ? code.slice(0, 40) + "..." : code) + " -> " + e + "\n");
    }
}
local nested = "";
for (local i = 0; i < 300; i++) nested += "(";
try { regexp(nested); } catch (e) { print("deep nesting -> " + e + "\n"); }
