// writeclosuretofile and loading compiled scripts back with loadfile/dofile; damaged files are refused.
local tmp = getenv("TMPDIR");
local dir = tmp != null && tmp.len() > 0 ? tmp : "/tmp";
local path = dir + "/kestro-sq-compiled-" + time() + "-" + (rand() % 100000) + ".cnut";

local program = compilestring(@"
class Counter {
    count = 0;
    constructor(start) { count = start; }
    function bump(by = 1) { count += by; return this; }
}
function evens(limit) { for (local i = 0; i <= limit; i += 2) yield i; }
local results = [];
local c = Counter(10);
c.bump().bump(5);
results.append(c.count);
local adders = [];
for (local i = 0; i < 3; i++) adders.append(@(x) x + i);
foreach (f in adders) results.append(f(100));
foreach (v in evens(6)) results.append(v);
try { throw ""boom""; } catch (e) { results.append(e); }
switch (results.len()) { case 9: results.append(""nine""); break; default: results.append(""other""); }
local text = """";
foreach (i, v in results) text += (i ? "","" : """") + v;
return text + "" "" + 1.5 + "" "" + null + "" "" + true + "" "" + 0x7fffffffffffffff;
", "program.nut");

print("from source:   " + program() + "\n");
writeclosuretofile(path, program);
print("loadfile:      " + loadfile(path)() + "\n");
print("dofile:        " + dofile(path) + "\n");
writeclosuretofile(path, compilestring("local a = 1;\nthrow \"thrown\";", "thrower.nut"));
local loaded = loadfile(path);
try { loaded(); } catch (e) { print("a loaded script throws: " + e + ", its source: " + loaded.getinfos().src + "\n"); }

// Damaged files: cut short at every length, a flipped byte at a few places, trailing bytes.
writeclosuretofile(path, program);
local f = file(path, "rb");
local good = f.readblob(f.len());
f.close();
local refused = 0, ran = 0;
local function tryBytes(bytes) {
    local out = file(path, "wb");
    out.writeblob(bytes);
    out.close();
    try { loadfile(path); ran++; } catch (e) { refused++; }
}
for (local n = 7; n < good.len(); n += 7) {
    good.seek(0);
    tryBytes(good.readblob(n));
}
print("cut short: all refused " + (refused > 40 && ran == 0) + "\n");
refused = 0; ran = 0;
foreach (at in [5, 9, 20, 40, good.len() / 2, good.len() - 3]) {
    local damaged = clone good;
    damaged[at] = damaged[at] ^ 0xff;
    tryBytes(damaged);
}
print("flipped bytes: refused or loaded, never a crash: " + (refused + ran) + "\n");
refused = 0; ran = 0;
local longer = clone good;
longer.seek(0, 'e');
longer.writen(0, 'b');
tryBytes(longer);
print("a trailing byte refused: " + (refused == 1) + "\n");

local captured = 5;
foreach (code in ["writeclosuretofile(path, @() captured)", "writeclosuretofile(path, blob())", "writeclosuretofile(path, print)",
                  "writeclosuretofile(path, function(a = 1) {})", "writeclosuretofile(\"/no/such/dir/x\", @() 1)"]) {
    try {
        compilestring("local path = \"" + path + "\", captured = 1; " + code)();
        print(code + " accepted\n");
    } catch (e) {
        print(code + " -> " + e + "\n");
    }
}
remove(path);
