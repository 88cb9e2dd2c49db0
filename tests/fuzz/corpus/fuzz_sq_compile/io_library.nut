// io: reading a file with typed reads, seeks and eos; writing through stdout; loadfile and dofile.
local f = file("include/answer.nut", "rb");
local size = f.len();
local head = "";
for (local i = 0; i < 2; i++) head += f.readn('b').tochar();
print("len > 0: " + (size > 0) + ", starts with: " + head + ", tell " + f.tell() + "\n");
f.seek(-1, 'e');
print("last byte is a newline: " + (f.readn('b') == '\n') + ", eos " + f.eos() + "\n");
f.seek(0);
print("back at the start: tell " + f.tell() + ", eos " + f.eos() + "\n");
f.close();
try { f.readn('b'); } catch (e) { print("after close: " + e + "\n"); }
f.close();

stdout.writen('o', 'b');
stdout.writen('k', 'b');
stdout.writen('\n', 'b');
stdout.flush();

local fn = loadfile("include/answer.nut");
print("loadfile gives a " + typeof fn + " that returns " + fn() + "\n");
print("dofile returns " + dofile("include/answer.nut") + ", ran " + ::loadedCount + " times\n");

foreach (code in ["file(\"no/such/file\", \"r\")", "file(\"include/answer.nut\", \"rw\")", "file(\"x\")",
                  "loadfile(\"no/such.nut\")", "dofile(\"include/broken.nut\")", "stdin.readn('q')",
                  "file(\"include/answer.nut\", \"r\").seek(0, 'z')"]) {
    try {
        compilestring(code)();
        print(code + " accepted\n");
    } catch (e) {
        print(code + " -> " + e + "\n");
    }
}
