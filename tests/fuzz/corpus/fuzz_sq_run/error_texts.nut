// The runtime error texts of operations on values of the wrong kind.
function attempt(f) {
    try { f(); return "no error"; } catch (e) { return e; }
}
local cases = [
    @() -{},
    @() ~1.5,
    @() clone print,
    @() delete [1, 2][0],
    @() [1].x <- 2,
    @() ({})[null] <- 1,
    @() ({}).setdelegate({ _cmp = @(o) "x" }) < {},
    @() {} < {},
    @() "a" - "b",
    @() 5 / 0.0 == 5 % 0,
    @() null.field,
    @() (1)(),
    @() "text"(),
    @() [].top(),
    @() [1, 2].insert(5, 0),
    @() [1, 2].remove(-1),
    @() "abc".find(1),
    @() {}.rawget("none"),
    @() array(1 << 40),
    @() 1 instanceof print,
    @() ::nothing_here,
];
foreach (i, c in cases) print(i + ": " + attempt(c) + "\n");
foreach (v in null) print("never");
