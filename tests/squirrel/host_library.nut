// The runner's host functions (getenv, system, remove, rename) and blob reads and writes on files.
local tmp = getenv("TMPDIR");
local dir = tmp != null && tmp.len() > 0 ? tmp : "/tmp";
local path = dir + "/kestro-sq-host-" + time() + "-" + (rand() % 100000) + ".bin";
local moved = path + ".moved";

print("getenv of an unset name: " + getenv("KESTRO_SURELY_UNSET_VARIABLE") + "\n");
print("getenv PATH is a string: " + (typeof getenv("PATH")) + "\n");
print("system true: " + system("true") + ", system false is non-zero: " + (system("false") != 0) + "\n");

// writeblob writes every byte; readblob returns at most the bytes left, and fails only at the end.
local out = blob();
foreach (b in [0, 1, 127, 128, 255, 10])
    out.writen(b, 'b');
local f = file(path, "wb");
f.writeblob(out);
f.writeblob(blob());
f.close();
f = file(path, "rb");
print("file length: " + f.len() + "\n");
local first = f.readblob(4);
print("readblob(4): " + typeof first + " of " + first.len() + ": " + first[0] + " " + first[1] + " " + first[2] + " " + first[3] + "\n");
local rest = f.readblob(100);
print("readblob past the end gives the rest: " + rest.len() + " bytes, " + rest[0] + " " + rest[1] + "\n");
print("readblob(0) at the end: " + f.readblob(0).len() + "\n");
try { f.readblob(1); } catch (e) { print("readblob at the end -> " + e + "\n"); }
f.seek(0);
print("a readblob result is a full blob: " + f.readblob(6).readn('b') + "\n");
f.close();

rename(path, moved);
print("renamed: old opens " + (function() { try { file(path, "rb"); return true; } catch (e) { return false; } })() +
      ", new opens " + (file(moved, "rb").len() == 6) + "\n");
remove(moved);
print("removed: " + (function() { try { file(moved, "rb"); return false; } catch (e) { return true; } })() + "\n");

foreach (code in ["remove(\"/no/such/dir/file\")", "rename(\"/no/such/a\", \"/no/such/b\")",
                  "getenv(\"A\\x00B\")", "file(\"include/answer.nut\", \"rb\").readblob(-1)",
                  "file(\"include/answer.nut\", \"rb\").readblob(1 << 40)",
                  "stdout.writeblob(\"text\")", "stdout.writeblob({})"]) {
    try {
        compilestring(code)();
        print(code + " accepted\n");
    } catch (e) {
        print(code + " -> " + e + "\n");
    }
}
