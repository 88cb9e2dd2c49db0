// Runs one case of the generic library in JavaScript, Lua and Squirrel and returns what each printed.
//
// A case is written once, in Lua syntax, and turned into JavaScript: `Class(` becomes `new Class(`,
// `obj:method(` becomes `obj.method(`, `{...}` becomes `[...]` and `nil` becomes `null`, `and` becomes `&&` (text in
// single quotes is left alone). Squirrel takes the same changes except `new`, with text in double quotes and
// `name = value` at the start of a statement made a new global slot. Statements are separated by ";" and the last one is the value
// shown. Both languages show values the same way: integral numbers without decimals (below 1e-6 as 0),
// others with four, vectors as "(x, y[, z])", matrices as "M(...)", XML elements as "<name>", errors as
// "error: <message>".
#pragma once
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <string>
#include <vector>
#include "Engine/Log.h"
#include "Engine/NativeState.h"
#include "Engine/Scripting.h"
#include "Engine/Stream.h"
#include "JSScripting/JSScriptEnvironment.h"
#include "JSScripting/JSScripting.h"
#include "LuaScripting/LuaScriptEnvironment.h"
#include "LuaScripting/LuaScripting.h"
#include "Scripting/Library/ScriptLibrary.h"
#include "SquirrelScripting/SqScriptEnvironment.h"
#include "SquirrelScripting/SqScripting.h"

namespace LibraryTest {

using namespace Ferrox3D;

// The text each language showed for one case; Run fills every field from the last line logged
// while that language ran.
struct tOutcome {
    std::string js;
    std::string lua;
    std::string sq;
};

// Collects every log line for as long as it exists: it installs itself as the log sink when built
// and clears the sink when destroyed, so Printed can make one per language and lines from
// different languages never mix.
class CPrintedLines : public ILogSink {
public:
    CPrintedLines() { SetLogSink(this); }
    ~CPrintedLines() override { SetLogSink(nullptr); }
    // The level is ignored, so warnings and errors the engine logs count as printed lines just
    // like print and console.log output.
    void WriteLine(eLogType level, const char* text) override { m_Lines.emplace_back(text); }
    std::vector<std::string> m_Lines;
};

// The order of the checks in show decides how an object is shown: anything with getElement is a
// matrix before anything with x is a vector, and a vector before anything with childrenCount is an
// XML element; other objects list their keys sorted. fmt turns a value like -0.00004 (too large
// for the 1e-6 cut) into "-0.0000" from toFixed, then into "0.0000".
const char* const JS_PRELUDE = R"JS(
function fmt(n) {
  if (n !== n) return "NaN";
  if (Math.abs(n) < 1e-6) return "0";
  if (Number.isInteger(n)) return String(n);
  var t = n.toFixed(4); return t === "-0.0000" ? "0.0000" : t;
}
function show(v) {
  if (v === null || v === undefined) return "nil";
  if (typeof v === "number") return fmt(v);
  if (typeof v !== "object") return String(v);
  if (Array.isArray(v)) return "[" + v.map(show).join(", ") + "]";
  if (typeof v.getElement === "function") {
    var p = []; for (var i = 0; i < 16; i++) p.push(fmt(v.getElement(i))); return "M(" + p.join(", ") + ")";
  }
  if (v.x !== undefined) return "(" + fmt(v.x) + ", " + fmt(v.y) + (v.z !== undefined ? ", " + fmt(v.z) : "") + ")";
  if (v.childrenCount !== undefined) return "<" + v.name + ">";
  return "{" + Object.keys(v).sort().map(function(k) { return k + "=" + show(v[k]); }).join(", ") + "}";
}
function hex(b) {
  var a = new Uint8Array(b), s = "";
  for (var i = 0; i < a.length; i++) s += (a[i] < 16 ? "0" : "") + a[i].toString(16);
  return s;
}
function first(a) { return a[0]; }
function near(a, b) { return Math.abs(a - b) < 1e-4; }
)JS";

// A Lua integer prints with %d, and a whole float below 2^53 prints with %.0f, so 3.0 shows as "3"
// as it does in JavaScript. A table that is a sequence, or is empty, shows as a list, so an empty
// table shows "[]" like an empty JavaScript array. first uses index 1 where the other preludes use
// 0, so cases written with first(a) read the same element in every language.
const char* const LUA_PRELUDE = R"LUA(
function fmt(n)
  if n ~= n then return "NaN" end
  if math.abs(n) < 1e-6 then return "0" end
  if math.type(n) == "integer" then return string.format("%d", n) end
  if n == math.floor(n) and math.abs(n) < 2^53 then return string.format("%.0f", n) end
  local t = string.format("%.4f", n); if t == "-0.0000" then t = "0.0000" end; return t
end
function show(v)
  local t = type(v)
  if v == nil then return "nil" end
  if t == "number" then return fmt(v) end
  if t ~= "table" and t ~= "userdata" then return tostring(v) end
  if t == "userdata" then
    if v.getElement then
      local p = {}; for i = 0, 15 do p[#p + 1] = fmt(v:getElement(i)) end; return "M(" .. table.concat(p, ", ") .. ")"
    end
    if v.x ~= nil then return "(" .. fmt(v.x) .. ", " .. fmt(v.y) .. (v.z ~= nil and ", " .. fmt(v.z) or "") .. ")" end
    if v.childrenCount ~= nil then return "<" .. v.name .. ">" end
    return tostring(v)
  end
  if #v > 0 or next(v) == nil then
    local p = {}; for i = 1, #v do p[i] = show(v[i]) end; return "[" .. table.concat(p, ", ") .. "]"
  end
  local keys = {}; for k in pairs(v) do keys[#keys + 1] = k end; table.sort(keys)
  local p = {}; for i, k in ipairs(keys) do p[i] = k .. "=" .. show(v[k]) end
  return "{" .. table.concat(p, ", ") .. "}"
end
function hex(s) return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end)) end
function first(a) return a[1] end
function near(a, b) return math.abs(a - b) < 1e-4 end
)LUA";

// has probes a member inside try/catch because indexing a missing slot throws in Squirrel. join
// puts ", " before every element except index 0. A non-empty table shows its sorted keys, and an
// empty one shows "[]" to match Lua. The 2^53 bound in fmt is the same one the Lua prelude uses.
const char* const SQ_PRELUDE = R"SQ(
function fmt(n) {
  if (n != n) return "NaN";
  if (fabs(n) < 1e-6) return "0";
  if (typeof n == "integer") return format("%d", n);
  if (n == floor(n) && fabs(n) < 9007199254740992.0) return format("%.0f", n);
  local t = format("%.4f", n); if (t == "-0.0000") t = "0.0000"; return t;
}
function has(v, k) { try { local x = v[k]; return true; } catch (e) { return false; } }
function join(p) { local s = ""; foreach (i, x in p) s += (i ? ", " : "") + x; return s; }
function show(v) {
  if (v == null) return "nil";
  local t = typeof v;
  if (t == "integer" || t == "float") return fmt(v);
  if (t == "bool") return v ? "true" : "false";
  if (t == "string") return v;
  local p = [];
  if (t == "array") { foreach (x in v) p.append(show(x)); return "[" + join(p) + "]"; }
  if (t == "table") {
    local keys = []; foreach (k, x in v) keys.append(k); keys.sort();
    foreach (k in keys) p.append(k + "=" + show(v[k]));
    return p.len() ? "{" + join(p) + "}" : "[]";
  }
  if (has(v, "getElement")) { for (local i = 0; i < 16; i++) p.append(fmt(v.getElement(i))); return "M(" + join(p) + ")"; }
  if (has(v, "x")) return "(" + fmt(v.x) + ", " + fmt(v.y) + (has(v, "z") ? ", " + fmt(v.z) : "") + ")";
  if (has(v, "childrenCount")) return "<" + v.name + ">";
  return v.tostring();
}
function hex(b) { local s = ""; for (local i = 0; i < b.len(); i++) s += format("%02x", b[i]); return s; }
function first(a) { return a[0]; }
function near(a, b) { return fabs(a - b) < 1e-4; }
)SQ";

// Rewrites Lua case text piece by piece: the code between single-quoted texts through `code`, each
// quoted text (without its quotes) through `text`.
template <typename CodeRewrite, typename TextRewrite>
std::string RewriteLua(const std::string& lua, CodeRewrite code, TextRewrite text) {
    // Example: "f('a;b') x" becomes code("f(") + text("a;b") + code(") x"); empty input gives an
    // empty result.
    std::string out;
    size_t start = 0;
    while (start < lua.size()) {
        size_t quote = lua.find('\'', start);
        out += code(lua.substr(start, quote == std::string::npos ? std::string::npos : quote - start));
        if (quote == std::string::npos)
            break;
        // Without a closing quote, everything after the opening quote goes through text and the
        // loop ends.
        size_t end = lua.find('\'', quote + 1);
        out += text(lua.substr(quote + 1, end == std::string::npos ? std::string::npos : end - quote - 1));
        start = end == std::string::npos ? lua.size() : end + 1;
    }
    return out;
}

// Method calls, nil, "and" and table braces: the same in Squirrel and JavaScript.
inline std::string CommonCodeRewrite(std::string code) {
    // Only code between quotes reaches this function, so a colon or the word nil inside quoted
    // text is never rewritten.
    static const std::regex method(R"(:(\w+)\()");
    static const std::regex nil(R"(\bnil\b)");
    // Word boundaries keep names such as "band" or "nils" unchanged.
    static const std::regex conjunction(R"(\band\b)");
    code = std::regex_replace(code, method, ".$1(");
    code = std::regex_replace(code, nil, "null");
    code = std::regex_replace(code, conjunction, "&&");
    // Every brace becomes a bracket, so a Lua list such as {1, 2} turns into [1, 2] in both target
    // languages.
    for (char& c : code)
        c = c == '{' ? '[' : c == '}' ? ']' : c;
    return code;
}

// Lua syntax to Squirrel: single-quoted text becomes double-quoted, statements that assign a name make
// a global slot.
inline std::string ToSquirrel(const std::string& lua) {
    // Matches a plain name followed by a single "=" at the start of the text or right after ";".
    // For "a = 1; b = a" the result is " ::a <- 1; ::b <- a". The lookahead leaves "a == b" alone,
    // and "local x = 1" or "t.x = 1" do not match, so they stay as they are.
    static const std::regex assignment(R"((^|;)\s*([A-Za-z_]\w*)\s*=(?!=))");
    return RewriteLua(
        lua, [](const std::string& code) { return std::regex_replace(CommonCodeRewrite(code), assignment, "$1 ::$2 <-"); },
        [](const std::string& text) {
            // Double quotes inside the text are escaped so the text stays a single Squirrel
            // string; backslashes pass through unchanged.
            std::string quoted = "\"";
            for (char c : text)
                quoted += c == '"' ? std::string("\\\"") : std::string(1, c);
            return quoted + '"';
        });
}

// Lua syntax to JavaScript, outside single-quoted text.
inline std::string ToJavaScript(const std::string& lua) {
    // Only these six class names get "new". A preceding "." or word character blocks the match, so
    // "obj.Vec2(" and "MyVec2(" stay as they are, while "Vec3(1, 2, 3)" becomes "new Vec3(1, 2,
    // 3)".
    static const std::regex constructor(R"((^|[^.\w])(Vec2|Vec3|Matrix4x4|TextReader|XmlDocument|XmlElement)\()");
    return RewriteLua(
        lua, [](const std::string& code) { return CommonCodeRewrite(std::regex_replace(code, constructor, "$1new $2(")); },
        [](const std::string& text) { return "'" + text + "'"; });
}

// The statements before the last ";" and the shown expression after it.
inline std::pair<std::string, std::string> SplitCase(const std::string& text) {
    // Finds the last ";" outside single quotes. For "a = 1; a" the result is {"a = 1;", " a"}. The
    // ";" stays with the statements, so they end terminated in every language. Text with no ";"
    // gives empty statements and the whole text as the expression.
    size_t split = std::string::npos;
    bool quoted = false;
    for (size_t i = 0; i < text.size(); ++i) {
        quoted = text[i] == '\'' ? !quoted : quoted;
        if (!quoted && text[i] == ';')
            split = i;
    }
    if (split == std::string::npos)
        return {"", text};
    return {text.substr(0, split + 1), text.substr(split + 1)};
}

// bytesStream('0a ff') and textStream('text'): readable, writable memory streams for the cases;
// streamHex(stream): every byte of a stream as hex, whatever its position.
inline bool BytesStream(CNativeState* pState, int32_t, void*) {
    // Reads two hex digits at a time and skips spaces, so "0a ff" gives the bytes 0a and ff. A
    // last single digit is read alone, so "f" gives 0f.
    const char* text = pState->CheckString(0);
    if (!text)
        return false;
    Strong<CUnlimitedStream> pStream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream);
    for (const char* p = text; *p;) {
        if (*p == ' ') {
            ++p;
            continue;
        }
        unsigned byte = 0;
        sscanf(p, "%2x", &byte);
        uint8_t value = static_cast<uint8_t>(byte);
        pStream->Write(&value, 1);
        p += p[1] ? 2 : 1;
    }
    // Rewinds after writing so the script reads from the first byte rather than from the end.
    pStream->Seek(0, SEEK_ORIGIN_START);
    pState->ReturnStream(pStream);
    return true;
}

inline bool TextStream(CNativeState* pState, int32_t, void*) {
    size_t length = 0;
    // The length is taken so that text containing zero bytes is still written whole.
    const char* text = pState->CheckString(0, &length);
    if (!text)
        return false;
    Strong<CUnlimitedStream> pStream = Strong<CUnlimitedStream>::Adopt(new CUnlimitedStream);
    pStream->Write(text, length);
    pStream->Seek(0, SEEK_ORIGIN_START);
    pState->ReturnStream(pStream);
    return true;
}

inline bool StreamHex(CNativeState* pState, int32_t, void*) {
    Stream* pStream = pState->CheckStream(0);
    // Only the memory streams that bytesStream and textStream make are accepted. The whole buffer
    // is read through GetData, so the stream position has no effect on the output.
    auto* pMemory = dynamic_cast<CUnlimitedStream*>(pStream);
    if (!pMemory)
        return pState->Error("not a test stream");
    std::string hex;
    char digits[3];
    for (size_t i = 0; i < pMemory->GetLength(); ++i) {
        snprintf(digits, sizeof(digits), "%02x", pMemory->GetData()[i]);
        hex += digits;
    }
    pState->ReturnString(hex.c_str());
    return true;
}

// The library as the server registers it, published in JavaScript and Lua.
class LibraryScriptTest : public ::testing::Test {
protected:
    // Everything is registered on m_Scripting before the three VMs are added and DefineAllClasses
    // runs, so each VM sees the same library. The environments come only after that, and each
    // prelude runs once, so every case in a test shares the prelude functions and any globals
    // earlier cases set.
    void SetUp() override {
        RegisterLibraryFunctions(m_Scripting);
        RegisterXmlClasses(m_Scripting);
        DefineLibraryConstants(*m_Scripting.GetDefineHandlers());
        ReflectedNamespace* pGlobal = m_Scripting.GetGlobal();
        pGlobal->RegisterFunction("bytesStream", "s", BytesStream);
        pGlobal->RegisterFunction("textStream", "s", TextStream);
        pGlobal->RegisterFunction("streamHex", "x", StreamHex);
        m_pLua = std::make_unique<CLuaScripting>(&m_Scripting);
        m_pJS = std::make_unique<CJSScripting>(&m_Scripting);
        m_pSq = std::make_unique<CSqScripting>(&m_Scripting);
        m_Scripting.AddVM("Lua", m_pLua.get());
        m_Scripting.AddVM("SpiderMonkey", m_pJS.get());
        m_Scripting.AddVM("Squirrel", m_pSq.get());
        ASSERT_TRUE(m_Scripting.DefineAllClasses());
        m_pJSEnvironment = m_pJS->CreateEnvironment("library");
        m_pLuaEnvironment = static_cast<CLuaScriptEnvironment*>(m_pLua->CreateEnvironment("library"));
        m_pSqEnvironment = static_cast<CSqScriptEnvironment*>(m_pSq->CreateEnvironment("library"));
        ASSERT_TRUE(m_pJSEnvironment && m_pLuaEnvironment && m_pSqEnvironment);
        ASSERT_TRUE(RunJS(JS_PRELUDE));
        ASSERT_TRUE(RunLua(LUA_PRELUDE));
        ASSERT_TRUE(RunSq(SQ_PRELUDE));
    }
    // Each check for null covers a SetUp that stopped at a failed ASSERT before creating its
    // environment. Environments are destroyed before the VMs that made them are reset.
    void TearDown() override {
        if (m_pJSEnvironment)
            m_pJSEnvironment->Destroy();
        if (m_pLuaEnvironment)
            m_pLuaEnvironment->Destroy();  // drops the reference CreateEnvironment gave
        if (m_pSqEnvironment)
            m_pSqEnvironment->Destroy();
        m_pJS.reset();
        m_pLua.reset();
        m_pSq.reset();
    }

    bool RunJS(const std::string& source) {
        return m_pJSEnvironment->DoString(source.data(), source.size(), "case.js");
    }
    bool RunLua(const std::string& source) {
        // The Lua environment runs code through DoFile, so the source is wrapped in a memory
        // stream first.
        CMemoryStream stream(source.data(), source.size());
        return m_pLuaEnvironment->DoFile(&stream, "case.lua");
    }
    bool RunSq(const std::string& source) { return m_pSqEnvironment->DoString(source, "case.nut"); }

    // What the case shows in each language (the last printed line, or a note when nothing was).
    tOutcome Run(const std::string& text) {
        std::pair<std::string, std::string> parts = SplitCase(text);
        const std::string& statements = parts.first;
        const std::string& expression = parts.second;
        std::string js = ToJavaScript(statements), jsExpression = ToJavaScript(expression);
        tOutcome outcome;
        outcome.js = Printed([&] {
            RunJS("try { " + js + " console.log(show((" + jsExpression + "))); } catch (e) { "
                  "console.log('error: ' + (e && e.message !== undefined ? e.message : e)); }");
        });
        // pcall catches the error, and gsub strips a leading "chunk:line: " prefix, so
        // "case.lua:1: boom" shows as "error: boom". The extra parentheses around gsub keep only
        // its first result, the string, and drop the count.
        outcome.lua = Printed([&] {
            RunLua("local ok, shown = pcall(function() " + statements + " return show((" + expression +
                   ")) end)\nif ok then print(shown) else print('error: ' .. (tostring(shown):gsub('^[^:]*:%d+: ', ''))) "
                   "end");
        });
        outcome.sq = Printed([&] {
            RunSq("try { " + ToSquirrel(statements) + " print(show((" + ToSquirrel(expression) +
                  "))); } catch (e) { print(\"error: \" + e); }");
        });
        return outcome;
    }

    template <typename Body>
    std::string Printed(Body body) {
        // The sink lives only while body runs, so each call sees only its own lines.
        CPrintedLines lines;
        body();
        // Only the last line counts, so anything earlier statements printed is ignored.
        return lines.m_Lines.empty() ? "<nothing printed>" : lines.m_Lines.back();
    }

    CScripting m_Scripting;  // outlives the languages
    std::unique_ptr<CLuaScripting> m_pLua;
    std::unique_ptr<CJSScripting> m_pJS;
    std::unique_ptr<CSqScripting> m_pSq;
    // These environments are made by the VMs; TearDown releases them with Destroy, not delete.
    CJSScriptEnvironment* m_pJSEnvironment = nullptr;
    CLuaScriptEnvironment* m_pLuaEnvironment = nullptr;
    CSqScriptEnvironment* m_pSqEnvironment = nullptr;
};

}  // namespace LibraryTest
