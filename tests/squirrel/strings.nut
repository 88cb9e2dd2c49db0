// String literals, escapes, verbatim strings, indexing and the string methods.
local s = "tab\there \"quoted\" \x41\u00e9";
print(s + "\n");
print(@"verbatim \n ""quoted""
second line" + "\n");
print("hello".len() + " " + "hello"[1] + " " + "hello".slice(1, 3) + " " + "hello".slice(-3) + "\n");
print("hello".find("l") + " " + "hello".find("l", 3) + " " + ("hello".find("z") == null) + "\n");
print("MiXeD".tolower() + " " + "MiXeD".toupper() + " " + "42".tointeger() + " " + "2.5".tofloat() + " " + "ff".tointeger(16) + "\n");
print(12.tostring() + " " + 65.tochar() + " " + 3.7.tointeger() + " " + 3.tofloat() + " " + true.tointeger() + "\n");
print("abc" + 1 + 2.5 + null + true + "\n");
print(1 + "x" + "\n");
local bytes = "";
foreach (i, c in "h\xC3\xA9") bytes += i + ":" + c + " ";
print(bytes + "\n");
print("\xC3\xA9t\xC3\xA9".len() + "\n");
print(("a" == "a") + " " + ("ab" < "b") + " " + ("" < "a") + "\n");
local long1 = "", long2 = "";
for (local i = 0; i < 100; i++) { long1 += "x"; long2 += "x"; }
print((long1 == long2) + " " + long1.len() + "\n");
local t = {};
t[long1] <- 1;
print(t[long2] + "\n");
