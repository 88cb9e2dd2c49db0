// if/else, while, do-while, for, foreach, break/continue, switch with fallthrough.
local out = "";
for (local i = 0; i < 10; i++) {
    if (i == 2) continue;
    if (i == 6) break;
    out += i;
}
print(out + "\n");
local n = 0;
while (n < 5) n++;
print(n + "\n");
do { n--; } while (n > 2);
print(n + "\n");
local k = 0;
do k++; while (false);
print(k + "\n");
local grid = "";
for (local y = 0; y < 3; y++) {
    for (local x = 0; x < 3; x++) {
        if (x == y) continue;
        grid += x + "" + y + " ";
    }
}
print(grid + "\n");
local function classify(v) {
    switch (v) {
    case 1: return "one";
    case "two": return "two";
    case 3:
    case 4: return "three-or-four";
    default: return "other";
    }
}
print(classify(1) + " " + classify("two") + " " + classify(4) + " " + classify(9) + "\n");
local trace = "";
switch (2) {
case 1: trace += "1";
case 2: trace += "2";
case 3: trace += "3"; break;
case 4: trace += "4";
}
print(trace + "\n");
local found = null;
foreach (i, v in [10, 20, 30, 40]) {
    if (v < 20) continue;
    found = i;
    break;
}
print(found + "\n");
local count = 0;
for (local i = 0; i < 5; i++) {
    switch (i) {
    case 2: continue;
    default: count++;
    }
}
print(count + "\n");
if (0) print("no\n"); else if (null) print("no\n"); else print("else\n");
for (;;) { count++; if (count > 10) break; }
print(count + "\n");
local a = 1, b = 2;
for (local i = 0, j = 10; i < j; i += 3, j -= 3) a += i + j;
print(a + "\n");
