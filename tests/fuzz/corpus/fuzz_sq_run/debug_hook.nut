enabledebuginfo(true);
local n = 0;
setdebughook(function(e, src, line, name) { n++; if (n > 50) setdebughook(null); });
local f = compilestring("function g(a, b = 2) { local c = a + b; foreach (k, v in [1, 2]) c += v; return getstackinfos(1).locals; } return g(1);");
local locals = f();
foreach (k, v in locals) print(k);
print(g.getinfos().parameters.len());
function gen() { yield 1; yield getstackinfos(1); }
foreach (v in gen()) print(v);
