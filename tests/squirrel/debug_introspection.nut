// Debug introspection: live locals of each call level, closure infos, and the debug hook's events.
function show(t) {
    local keys = [];
    foreach (k, v in t)
        keys.append(k);
    keys.sort();
    local parts = [];
    foreach (k in keys)
        parts.append(k + "=" + (typeof t[k] == "table" || typeof t[k] == "array" ? typeof t[k] : t[k]));
    local text = "";
    foreach (i, p in parts)
        text += (i ? " " : "") + p;
    return "{" + text + "}";
}

function locals(level) { return show(getstackinfos(level + 1).locals); }

// Locals: parameters, declared locals once initialised, block locals only inside their block, loop
// variables only inside their loop, and the caller's locals at the point of the call.
function scopes(a, b = 7) {
    local results = [locals(1)];
    local x = 10;
    {
        local inner = "in";
        results.append(locals(1));
    }
    results.append(locals(1));
    foreach (i, v in [5]) {
        results.append(locals(1));
    }
    for (local n = 3; n < 4; ++n)
        results.append(locals(1));
    local y = x + 1;
    results.append(locals(1));
    return results;
}
foreach (line in scopes(1))
    print(line + "\n");

function callee() { return getstackinfos(2).locals; }
function caller(p) { local mark = "here"; return callee(); }
print("caller level: " + show(caller(4)) + "\n");
local varfn = function(first, ...) { return show(getstackinfos(1).locals) + " " + vargv.len(); };
print("varargs: " + varfn(1, 2, 3) + "\n");
print("main level: " + ("varfn" in getstackinfos(1).locals) + "\n");

// getinfos of script and native closures
function withDefaults(a, b = 2, c = "three") {}
local cases = [
    ["plain", function(x, y) {}],
    ["defaults", withDefaults],
    ["varargs", function(x, ...) {}],
    ["lambda", @(v) v],
];
foreach (c in cases) {
    local i = c[1].getinfos();
    local params = "";
    foreach (p in i.parameters)
        params += p + ",";
    local defs = "";
    foreach (d in i.defparams)
        defs += d + ",";
    print(c[0] + ": native=" + i.native + " name=" + i.name + " src=" + i.src + " parameters=" + params +
          " defparams=" + defs + " varargs=" + i.varargs + "\n");
}
foreach (name, f in {print = print, array = array, format = format}) {
    local i = f.getinfos();
    print(name + ": native=" + i.native + " name=" + i.name + " paramscheck=" + i.paramscheck +
          " typechecks=" + i.typecheck.len() + "\n");
}
print("bound closure keeps its infos: " + withDefaults.bindenv({}).getinfos().name + "\n");

// The debug hook: nothing is reported for code compiled before enabledebuginfo(true).
local events = [];
setdebughook(function(type, src, line, name) { events.append(type.tochar() + ":" + name + ":" + line); });
function untraced() { return 1; }
untraced();
print("untraced events: " + events.len() + "\n");
setdebughook(null);

enabledebuginfo(true);
local traced = compilestring(@"
function twice(v) {
    local r = v * 2
    return r
}
local s = twice(3)
s = twice(s)
", "traced.nut");
enabledebuginfo(false);

events = [];
setdebughook(function(type, src, line, name) { events.append(type.tochar() + ":" + src + ":" + name + ":" + line); });
traced();
setdebughook(null);
foreach (e in events)
    print(e + "\n");

events = [];
traced();
print("after the hook is removed: " + events.len() + "\n");

// A hook that throws stops the traced code with its error; no events reach the hook from inside itself.
local depth = 0;
setdebughook(function(type, src, line, name) {
    if (type == 'l' && line == 7)
        throw "stopped at line 7";
});
try {
    traced();
    print("not stopped\n");
} catch (e) {
    print("hook error: " + e + "\n");
}
local nested = 0;
setdebughook(function(type, src, line, name) { nested++; untraced(); });
traced();
setdebughook(null);
print("hook calls with its own calls inside: " + nested + "\n");
