// Resource environments: the library subset, no file access, and error reports with file, line and stack.
#include <set>
#include "SqTestFixture.h"

using namespace SqApi;

namespace {

// Each test gets a fresh Squirrel engine on a CScripting with no script API registered, plus the
// environments it creates through Environment().
class SqEnvironmentTest : public ::testing::Test {
protected:
    SqEnvironmentTest() { EXPECT_TRUE(m_Squirrel.DefineClasses()); }
    // The environments are destroyed in the destructor body, so this runs before any member, and
    // m_Squirrel and m_Scripting still exist when each Destroy runs.
    ~SqEnvironmentTest() override {
        for (CSqScriptEnvironment* env : m_Environments)
            env->Destroy();
    }
    // Creates a named environment and records it for destruction with the fixture. The cast relies
    // on the Squirrel engine returning its own environment type.
    CSqScriptEnvironment* Environment(const char* name) {
        auto* env = static_cast<CSqScriptEnvironment*>(m_Squirrel.CreateEnvironment(name));
        m_Environments.push_back(env);
        return env;
    }
    // Collects every key of the environment's root table. Each key is read as a string, so the
    // root is expected to hold only string keys.
    std::set<std::string> RootKeys(CSqScriptEnvironment* env) {
        std::set<std::string> keys;
        sq::Value key, value;
        auto* table = env->GetRoot().As<sq::Table>();
        // Next starts from position 0, fills key and value, and returns the position to continue
        // from; a negative result ends the walk.
        for (int64_t position = table->Next(0, key, value); position >= 0; position = table->Next(position, key, value))
            keys.insert(std::string(key.As<sq::String>()->View()));
        return keys;
    }

    // Declared first, so it is constructed before the scripting objects and destroyed after them.
    CCapturedLog m_Log;
    CScripting m_Scripting;
    // Takes the address of m_Scripting, which is declared above it and so is already constructed.
    CSqScripting m_Squirrel{&m_Scripting};
    std::vector<CSqScriptEnvironment*> m_Environments;
};

// The root must match this list exactly. Checking both directions reports any absent name and any
// added one, such as a file function.
TEST_F(SqEnvironmentTest, RootHoldsTheLibrarySubsetAndTheApi) {
    const std::set<std::string> expected = {
        "seterrorhandler", "setdebughook", "enabledebuginfo", "getstackinfos", "getroottable", "setroottable",
        "getconsttable", "setconsttable", "assert", "print", "error", "compilestring", "newthread", "suspend",
        "array", "type", "callee", "dummy", "collectgarbage", "resurrectunreachable", "_versionnumber_",
        "_version_", "_charsize_", "_intsize_", "_floatsize_", "blob", "casti2f", "castf2i", "swap2", "swap4",
        "swapfloat", "sqrt", "sin", "cos", "asin", "acos", "log", "log10", "tan", "atan", "atan2", "pow", "floor",
        "ceil", "exp", "srand", "rand", "fabs", "abs", "RAND_MAX", "PI", "clock", "time", "date", "regexp",
        "format", "strip", "lstrip", "rstrip", "split", "escape", "startswith", "endswith", "stdout", "stdin",
        "stderr",
        // an empty script API still has its built-in namespaces
        "reflection", "module"};
    // Both the missing and the extra names are collected before the checks, so a failure prints
    // all of them at once.
    std::set<std::string> keys = RootKeys(Environment("subset"));
    std::set<std::string> missing, extra;
    for (const std::string& name : expected)
        if (!keys.count(name))
            missing.insert(name);
    for (const std::string& name : keys)
        if (!expected.count(name))
            extra.insert(name);
    EXPECT_TRUE(missing.empty()) << "missing: " << ::testing::PrintToString(missing);
    EXPECT_TRUE(extra.empty()) << "extra: " << ::testing::PrintToString(extra);
}

// Checks that file and process functions are absent from the root. The stream class constructor
// must throw when asked to open a path, and a script subclass of that class must throw the same
// error. The second catch appends "!", so the last assert only passes if the subclass call threw
// and did not just leave the earlier error in e.
TEST_F(SqEnvironmentTest, FilesAndProgramsAreOutOfReach) {
    EXPECT_TRUE(RunSq(Environment("files"), R"SQ(
        local root = getroottable()
        foreach (name in ["file", "system", "remove", "rename", "loadfile", "dofile", "writeclosuretofile"])
            assert(!root.rawin(name), name)
        local e = null
        try { stdout.getclass()("/tmp/kestro-sq-escape", "w") } catch (err) { e = err }
        assert(e == "files cannot be opened by resources", e)
        class Sneaky extends (stdout.getclass()) {}
        try { Sneaky("/tmp/kestro-sq-escape", "w") } catch (err) { e = err + "!" }
        assert(e == "files cannot be opened by resources!", e)
    )SQ")) << m_Log.All();
}

// One failing script: its name also names its environment and its source file, "<name>.nut".
struct tErrorCase {
    const char* name;
    const char* script;
    std::vector<std::string> lines;  // the first error lines logged, in order
};

// Each case must fail, and its first log lines must be errors that start with the listed prefixes.
// A prefix is used where the rest varies: the column in the syntax case and the address in the
// table case.
TEST_F(SqEnvironmentTest, ErrorsAreLoggedWithSourceLineAndStack) {
    const tErrorCase cases[] = {
        {"syntax", "local a = 1\nlocal = 2\n", {"sqvm: 'syntax.nut' (Ln:2 Col:"}},
        {"runtime", "local a = 1\n\nthrow \"boom\"\n",
         {"sqvm: boom.", "Stack Dump:", "[0]: function [main()] runtime.nut line [3]"}},
        {"nested", "function inner() {\n  local t = null\n  return t.x\n}\ninner()\n",
         {"sqvm: the index 'x' does not exist.", "Stack Dump:", "[0]: function [inner()] nested.nut line [3]",
          "[1]: function [main()] nested.nut line [5]"}},
        {"number", "throw 42", {"sqvm: 42."}},
        {"table", "throw {}", {"sqvm: (table : 0x"}},
    };
    for (const tErrorCase& c : cases) {
        // Cleared per case, so index 0 is the first line this case logged.
        m_Log.Clear();
        std::string file = std::string(c.name) + ".nut";
        EXPECT_FALSE(RunSq(Environment(c.name), c.script, file.c_str())) << c.name;
        // ASSERT stops the test before the loop below could index past the captured lines.
        ASSERT_GE(m_Log.m_Lines.size(), c.lines.size()) << c.name << "\n" << m_Log.All();
        for (size_t i = 0; i < c.lines.size(); ++i) {
            EXPECT_EQ(m_Log.m_Lines[i].first, LOGTYPE_ERROR) << c.name;
            // rfind with start 0 only tests a match at position 0, so the result is 0 exactly when
            // the line begins with the expected prefix.
            EXPECT_EQ(m_Log.m_Lines[i].second.rfind(c.lines[i], 0), 0u) << c.name << "\n" << m_Log.All();
        }
    }
}

// a installs an error handler and a debug hook. A failure in b must still get the default report,
// and a's own failure must go only to a's handler. The VM-wide handler and hook are null
// afterwards, so neither is left installed on the shared VM between calls.
TEST_F(SqEnvironmentTest, ErrorHandlersAndDebugHooksBelongToTheirResource) {
    CSqScriptEnvironment* a = Environment("a");
    CSqScriptEnvironment* b = Environment("b");
    ASSERT_TRUE(RunSq(a, "seterrorhandler(function(e) { print(\"a handled \" + e) }); setdebughook(function(...) {})"))
        << m_Log.All();
    EXPECT_FALSE(RunSq(b, "throw \"from b\""));
    EXPECT_TRUE(m_Log.Contains("sqvm: from b.")) << m_Log.All();
    EXPECT_FALSE(m_Log.Contains("a handled")) << m_Log.All();
    // Checked after b's run: a's hook did not stay on the VM once a's script returned.
    EXPECT_TRUE(m_Squirrel.GetVM().DebugHook().IsNull());
    m_Log.Clear();
    EXPECT_FALSE(RunSq(a, "throw \"from a\""));
    EXPECT_TRUE(m_Log.Contains("a handled from a")) << m_Log.All();
    EXPECT_FALSE(m_Log.Contains("sqvm: from a.")) << m_Log.All();
    EXPECT_TRUE(m_Squirrel.GetVM().ScriptErrorHandler().IsNull());
}

TEST_F(SqEnvironmentTest, PrintAndByteOrderMark) {
    CSqScriptEnvironment* env = Environment("print");
    // The script starts with a UTF-8 byte order mark that the loader must skip. len() gives 5 for
    // the four-letter word because the accented letter is two bytes, so the length is counted in
    // bytes.
    EXPECT_TRUE(RunSq(env, "\xEF\xBB\xBFprint(\"caf\xC3\xA9 \" + \"caf\xC3\xA9\".len())")) << m_Log.All();
    ASSERT_FALSE(m_Log.m_Lines.empty());
    EXPECT_EQ(m_Log.m_Lines.back().first, LOGTYPE_INFO);
    EXPECT_EQ(m_Log.m_Lines.back().second, "caf\xC3\xA9 5");
    // The length is explicit because the text holds NUL bytes: 2 marker bytes plus 10 two-byte
    // units gives 22. The printed result is expected back as UTF-8.
    const std::string utf16 = std::string("\xFF\xFE" "p\0r\0i\0n\0t\0(\0\"\0\xE9\0\"\0)\0", 22);
    EXPECT_TRUE(RunSq(env, utf16)) << m_Log.All();
    EXPECT_EQ(m_Log.m_Lines.back().second, "\xC3\xA9");
}

// Outside a call no environment is executing. During Call the given environment is current and the
// VM's root is that environment's root. Afterwards both return to their earlier state.
TEST_F(SqEnvironmentTest, ExecutingStackAndTablesFollowCalls) {
    CSqScriptEnvironment* env = Environment("stack");
    EXPECT_EQ(m_Squirrel.GetScriptEnvironment(), nullptr);
    sq::VM& vm = m_Squirrel.GetVM();
    // Saved so the root after the call can be compared with the shared one.
    sq::Value sharedRoot = vm.Root();
    sq::Value probe = vm.NewNative(
        [](sq::VM& vm) -> int {
            CSqScripting* self = CSqScripting::Get(vm);
            vm.Push(sq::Value(self->GetScriptEnvironment() != nullptr && vm.Root().AsObject() ==
                                                                               self->GetScriptEnvironment()->GetRoot().AsObject()));
            return 1;
        },
        "probe");
    sq::Value result;
    // The environment's root is passed as the probe's only argument.
    ASSERT_TRUE(m_Squirrel.Call(env, probe, {env->GetRoot()}, &result));
    EXPECT_TRUE(result.AsBool());
    EXPECT_EQ(m_Squirrel.GetScriptEnvironment(), nullptr);
    EXPECT_EQ(vm.Root().AsObject(), sharedRoot.AsObject());
}

}  // namespace
