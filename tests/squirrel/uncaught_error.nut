// An uncaught error ends the script with status 1 after its output so far.
print("before\n");
local function fail() { local t = {}; return t.nothing; }
fail();
print("never\n");
