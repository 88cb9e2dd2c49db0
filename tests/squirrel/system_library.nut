// System library: UTC date fields of known instants, time and clock types, bad arguments.
local function show(d) {
    return d.year + "-" + d.month + "-" + d.day + " " + d.hour + ":" + d.min + ":" + d.sec + " wday " + d.wday
           + " yday " + d.yday;
}
local instants = [0, 86399, 951782400, 1709164800 + 3723, -86400, 2147483648];
foreach (t in instants)
    print(t + " -> " + show(date(t, "u")) + "\n");
print("date fields: " + date().len() + " " + date(0).len() + "\n");
print("time: " + typeof time() + " after 2020: " + (time() > 1577836800) + "\n");
local c = clock();
print("clock: " + typeof c + " not negative: " + (c >= 0) + "\n");
print("utc date of now matches time(): " + (date(time(), "u").year >= 2020) + "\n");
print("the format as a character: " + show(date(951782400, 'u')) + "\n");
foreach (bad in ["date(0, \"x\")", "date(0, 'x')", "date(0, \"\")", "date(\"0\")", "date(9223372036854775807, \"u\")"]) {
    try {
        compilestring(bad)();
        print(bad + " accepted\n");
    } catch (e) {
        print(bad + " -> " + e + "\n");
    }
}
