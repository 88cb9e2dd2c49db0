// A script error handler sees each uncaught error once, the last one set wins, and try-caught errors never reach it.
local seen = [];
seterrorhandler(function(e) {
    seen.append(e);
    print("handler got: " + e + " (" + typeof e + ") after " + seen.len() + " call(s)\n");
    local info = getstackinfos(1);
    print("handler runs as a function: " + (info != null) + "\n");
    throw "an error inside the handler is dropped";
});
try {
    throw "caught";
} catch (e) {
    print("try caught: " + e + "\n");
}
seterrorhandler(null);
seterrorhandler(function(e) { print("second handler got: " + e + "\n"); seen.append(e); });
print("before the error\n");
throw { code = 7 }.code;
