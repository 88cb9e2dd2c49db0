// Math library: results and their types, edge values, the random generator's range and repeatability.
local cases = [
    ["abs(-5)", abs(-5)], ["abs(7)", abs(7)], ["abs(-2.5)", abs(-2.5)],
    ["fabs(-2.5)", fabs(-2.5)], ["fabs(-3)", fabs(-3)],
    ["sqrt(16)", sqrt(16)], ["pow(2, 10)", pow(2, 10)], ["pow(2.0, -1)", pow(2.0, -1)],
    ["floor(2.7)", floor(2.7)], ["floor(-2.2)", floor(-2.2)], ["ceil(2.1)", ceil(2.1)], ["ceil(-2.7)", ceil(-2.7)],
    ["exp(0)", exp(0)], ["log(1)", log(1)], ["log10(1000)", log10(1000)],
    ["sin(0)", sin(0)], ["cos(0)", cos(0)], ["tan(0)", tan(0)],
    ["asin(1) * 2 == PI", fabs(asin(1) * 2 - PI) < 0.0001], ["acos(1)", acos(1)], ["atan(0)", atan(0)],
    ["atan2(1, 1) * 4 == PI", fabs(atan2(1, 1) * 4 - PI) < 0.0001], ["atan2(0, -1) == PI", fabs(atan2(0, -1) - PI) < 0.0001],
    ["PI", PI], ["RAND_MAX", RAND_MAX],
    ["sqrt(-1) != sqrt(-1)", sqrt(-1) != sqrt(-1)],
    ["abs(most negative)", abs(-9223372036854775807 - 1)],
];
foreach (c in cases)
    print(c[0] + " -> " + c[1] + " (" + typeof c[1] + ")\n");

srand(42);
local first = [];
for (local i = 0; i < 5; i++) first.append(rand());
srand(42);
local same = true;
local inRange = true;
for (local i = 0; i < 5; i++) {
    local r = rand();
    if (r != first[i]) same = false;
}
for (local i = 0; i < 1000; i++) {
    local r = rand();
    if (r < 0 || r > RAND_MAX) inRange = false;
}
print("same sequence after srand: " + same + "\n");
print("all in [0, RAND_MAX]: " + inRange + "\n");
print("varies: " + (first[0] != first[1] || first[1] != first[2]) + "\n");

foreach (bad in ["sqrt(\"x\")", "abs()", "pow(1)", "floor(null)"]) {
    try {
        compilestring("return " + bad)();
        print(bad + " accepted\n");
    } catch (e) {
        print(bad + " -> error\n");
    }
}
