// Base library: version constants, the constant table, stack inspection, callee and the debug switches.
foreach (name in ["_version_", "_versionnumber_", "_charsize_", "_intsize_", "_floatsize_"])
    print(name + ": " + typeof getroottable()[name] + "\n");
print("sizes: " + _charsize_ + " " + _intsize_ + " " + _floatsize_ + "\n");

const ANSWER = 42;
print("const table holds ANSWER: " + getconsttable().ANSWER + "\n");
local mine = { GREETING = "hi" };
local old = setconsttable(mine);
print("setconsttable returns the old table: " + (old.ANSWER == 42) + "\n");
print("new constants reach code compiled later: " + compilestring("return GREETING")() + "\n");
print("getconsttable is the new table: " + (getconsttable() == mine) + "\n");
setconsttable(old);
print("restored: " + compilestring("return ANSWER")() + "\n");

function where() {
    local info = getstackinfos(1);
    return info.func + " " + info.src + " " + info.line + " " + typeof info.locals;
}
print("stack info: " + where() + "\n");
print("native level 0: " + getstackinfos(0).src + "\n");
print("beyond the stack: " + getstackinfos(100) + "\n");

function me() { return callee(); }
print("callee is the caller: " + (me() == me) + "\n");
local fact = function(n) { return n <= 1 ? 1 : n * callee()(n - 1); };
print("anonymous recursion through callee: " + fact(10) + "\n");

print("setdebughook: " + setdebughook(function(type, src, line, name) {}) + " " + setdebughook(null) + "\n");
print("enabledebuginfo: " + enabledebuginfo(true) + " " + enabledebuginfo(false) + "\n");

foreach (bad in ["seterrorhandler(5)", "seterrorhandler()", "setconsttable([])", "setdebughook(\"x\")"]) {
    try {
        compilestring(bad)();
        print(bad + " accepted\n");
    } catch (e) {
        print(bad + " -> error\n");
    }
}
