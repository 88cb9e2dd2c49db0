// A Squirrel virtual machine: the embedding API (value stack, slots, compile, call, errors) over one thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Squirrel/SqObjects.h"
#include "Squirrel/SqValue.h"
#include "Squirrel/SqValueStack.h"

namespace sq {

class StringTable;
class Thread;
struct Frame;
struct Trap;

struct CompileError {
    std::string message;
    std::string source;
    int line = 0;
    int column = 0;
};

struct StackInfo {
    std::string function;
    std::string source;
    int line = 0;  // -1 for native functions
};

// Limits that keep hostile scripts from exhausting the host.
constexpr size_t MAX_STACK_SLOTS = 1u << 19;
constexpr size_t MAX_CALL_DEPTH = 10000;
constexpr int MAX_NATIVE_NESTING = 96;  // script -> native -> script re-entries
constexpr size_t MAX_ERROR_STACK = 32;   // frames kept in the call stack of an error
constexpr size_t MAX_STRING_LENGTH = size_t(1) << 26;  // longest string concatenation may build
// Units of native work (bytes copied or scanned, items moved or compared, matcher steps, objects visited)
// that cost as much instruction budget as one instruction.
constexpr uint64_t WORK_PER_INSTRUCTION = 16;

// A Value kept anywhere in C++ is a held reference: its object lives as long as the Value does. Objects
// still alive when the VM is destroyed are emptied, which also frees reference cycles. All calls come from
// the one thread that owns the VM; script errors never escape as C++ exceptions from the embedding
// functions (those above the internal section), which report them through return values and handlers.
class VM {
public:
    VM();
    ~VM();
    VM(const VM&) = delete;
    VM& operator=(const VM&) = delete;

    // --- values ---
    Value MakeString(std::string_view text);
    Value NewTable(size_t capacity = 0);
    Value NewArray(size_t size = 0);
    Value NewNative(NativeFn fn, std::string_view name, std::vector<Value> freeVars = {}, int paramCheck = 0,
                    std::string_view typeMask = {});
    // Native classes: `typeTag` identifies the class (and its subclasses) to InstanceUserPointer; `release`
    // gets the user pointer of each instance when the instance dies. Null on a bad base.
    Value NewNativeClass(const Value& base, const void* typeTag, ReleaseHook release);
    bool AddMember(const Value& cls, const Value& key, const Value& value, bool isStatic = false);
    // An instance without running the constructor; null when `cls` is not a class.
    Value CreateInstance(const Value& cls, void* userPointer = nullptr);
    // The user pointer, or null when `instance` is not an instance of a class tagged `typeTag` (any tag
    // when `typeTag` is null).
    void* InstanceUserPointer(const Value& instance, const void* typeTag);
    bool SetInstanceUserPointer(const Value& instance, void* userPointer);
    std::string ToString(const Value& v);  // as print/tostring show it (calls _tostring)
    const char* TypeOf(const Value& v);    // typeof without metamethods

    // --- the value stack of the running native function (1 is `this`; negative counts from the top) ---
    int Top() const;
    void SetTop(int count);
    void Push(const Value& v);
    void Pop(int count = 1);
    Value& At(int index);
    const Value& FreeVar(int index) const;  // free variables of the running native closure

    // --- slots (Get/Set go through delegates and metamethods; Raw* do not) ---
    bool Get(const Value& object, const Value& key, Value& out);
    bool Set(const Value& object, const Value& key, const Value& value);
    bool NewSlot(const Value& object, const Value& key, const Value& value);
    bool DeleteSlot(const Value& object, const Value& key, Value* removed = nullptr);
    static bool RawGet(const Value& object, const Value& key, Value& out);  // tables and arrays
    static bool RawSet(const Value& object, const Value& key, const Value& value);

    // --- compiling and calling ---
    // Reader returns the next chunk of source, an empty view at the end.
    bool Compile(std::string_view source, std::string_view sourceName, Value& closure);
    bool Compile(const std::function<std::string_view()>& reader, std::string_view sourceName, Value& closure);
    // args[0] is `this`; on failure LastError() holds the thrown value and the error handler has run.
    bool Call(const Value& function, const std::vector<Value>& args, Value* result = nullptr);

    // --- errors ---
    int Throw(std::string_view message);  // for natives: `return vm.Throw("...")`
    int ThrowValue(const Value& error);
    const Value& LastError() const { return m_error; }
    const std::vector<StackInfo>& ErrorStack() const { return m_errorStack; }
    std::vector<StackInfo> StackInfos() const;
    // The live local variables (name -> value) of call level `level` (0 is the innermost, as in
    // StackInfos); an empty table for native levels, null past the outermost one.
    Value StackLocals(size_t level);
    Value CallingFunction() const;  // for natives: the function that called the running native, or null
    void SetCompileErrorHandler(std::function<void(const CompileError&)> handler) { m_compileHandler = std::move(handler); }
    void SetRuntimeErrorHandler(std::function<void(VM&, const Value&, const std::vector<StackInfo>&)> handler) {
        m_runtimeHandler = std::move(handler);
    }
    void SetPrintHandler(std::function<void(std::string_view)> handler) { m_print = std::move(handler); }
    void SetErrorPrintHandler(std::function<void(std::string_view)> handler) { m_errorPrint = std::move(handler); }
    void Print(std::string_view text);
    void PrintError(std::string_view text);

    // --- tables of this thread ---
    const Value& Root() const { return m_root; }
    void SetRoot(const Value& root) { m_root = root; }
    const Value& Consts() const { return m_consts; }
    // Frees the objects only reachable from each other (reference cycles); returns how many were freed.
    // Release hooks of the freed native instances run after all of them are gone.
    size_t CollectGarbage();
    // The unreachable objects, kept alive in a new array; null when there are none.
    Value ResurrectUnreachable();
    void SetConsts(const Value& consts) { m_consts = consts; }
    // Script functions given to seterrorhandler()/setdebughook(); null when unset. A script error handler
    // replaces the runtime error handler above for errors no script caught.
    const Value& ScriptErrorHandler() const { return m_scriptErrorHandler; }
    void SetScriptErrorHandler(const Value& handler) { m_scriptErrorHandler = handler; }
    const Value& DebugHook() const { return m_debugHook; }
    void SetDebugHook(const Value& hook) { m_debugHook = hook; }
    // Scripts compiled while this is on call the debug hook (if set) on each statement, call and return.
    void EnableDebugInfo(bool on) { m_debugInfo = on; }
    bool DebugInfoEnabled() const { return m_debugInfo; }
    // Instructions left before the running script is stopped with an error; negative: unlimited. Once
    // exhausted it stays exhausted (a script that catches the error cannot run on) until set again.
    void SetInstructionBudget(int64_t budget) { m_budget = budget; }
    // For natives: charges `units` of work (see WORK_PER_INSTRUCTION) against the budget, so a loop
    // inside a native cannot escape it; raises once the budget is exhausted.
    void ChargeWork(uint64_t units) {
        if (m_budget >= 0)
            ChargeBudget(units);
    }
    // Objects the last CollectGarbage or ResurrectUnreachable looked at.
    size_t LastCollectionScan() const { return m_lastCollectionScan; }

    // Internal: used by the interpreter, compiler and the base library.
    enum Meta {
        META_ADD, META_SUB, META_MUL, META_DIV, META_MODULO, META_UNM, META_GET, META_SET, META_NEWSLOT,
        META_DELSLOT, META_TYPEOF, META_CMP, META_CALL, META_TOSTRING, META_NEXTI, META_CLONED,
        META_INHERITED, META_NEWMEMBER, META_COUNT
    };
    static const char* const META_NAMES[META_COUNT];
    StringTable& Strings() { return *m_strings; }
    Value& DefaultDelegate(Type t) { return m_defaultDelegates[size_t(t)]; }
    Closure* NewClosure(FuncProto* proto);
    void Track(Object* o);
    static std::vector<uint32_t> ParseTypeMask(std::string_view mask);
    bool FindMeta(const Value& self, Meta meta, Value& method);
    Value CallMeta(const Value& method, const Value& self, const Value* args, int nargs);
    // _get and _set: a metamethod that throws null leaves the key missing (the usual errors follow).
    bool CallGetMeta(const Value& method, const Value& object, const Value& key, Value& out);
    void CallSetMeta(const Value& method, const Value& object, const Value& key, const Value& value);
    void CallValue(const Value& function, const Value* args, int nargs, Value& result);  // raises
    [[noreturn]] void Raise(const Value& error);
    [[noreturn]] void RaiseF(const char* format, ...);
    std::string KeyText(const Value& key);
    int Compare(const Value& a, const Value& b);  // -1, 0, 1 or raises
    static bool Equal(const Value& a, const Value& b);
    Value Arith(int op, const Value& a, const Value& b);
    Value Bitwise(int op, const Value& a, const Value& b);
    Value Negate(const Value& a);
    Value Concat(const Value& a, const Value& b);
    bool GetInternal(const Value& object, const Value& key, Value& out, bool raw);
    void GetOrRaise(const Value& object, const Value& key, Value& out);
    void SetOrRaise(const Value& object, const Value& key, const Value& value);
    void NewSlotOrRaise(const Value& object, const Value& key, const Value& value);
    Value DeleteOrRaise(const Value& object, const Value& key);
    bool Contains(const Value& object, const Value& key);
    Value CloneValue(const Value& v);
    std::string TypeOfMeta(const Value& v);
    void EnsureStack(size_t size);
    Value NewClass(const Value& base, const Value& attributes);
    void NewMember(const Value& cls, const Value& key, const Value& value, const Value& attributes, bool isStatic,
                   bool useMeta);
    Value NewInstance(const Value& cls);  // locks the class
    void Construct(const Value& cls, size_t base, int nargs, Value& result);
    bool InstanceOf(const Value& object, const Value& cls);
    void SetUpArguments(Closure* closure, size_t base, int nargs);
    Value NewGenerator(Closure* closure, size_t base, int nargs);
    void Resume(const Value& generator, Value& result);
    void Suspend(Generator* g, const Instr* pc);
    void CallThread(Thread* t, const Value* args, int nargs, Value& result);
    void WakeUpThread(Thread* t, const Value& value, Value& result);
    int RequestSuspend(const Value& value);  // for the suspend() native
    void SuspendThread(int resultReg);
    bool GetMember(const Value& object, const Value& key, Value& out);  // class or instance, no metamethods
    bool GetMemberOrDelegate(const Value& object, const Value& key, Value& out);  // no _get
    void SetMember(const Value& object, const Value& key, const Value& value);
    bool Reserve(size_t size);
    // Calls the debug hook with (event character, source, line, function name); no events reach it
    // while it runs.
    void CallDebugHook(int event, int line, const FuncProto& function);

private:
    std::vector<Object*> FindUnreachable();
    void ChargeBudget(uint64_t units);
    void CallAt(const Value& function, size_t base, int nargs, Value& result);
    void EnterClosure(Closure* closure, size_t base, int nargs, int resultReg);
    void CallNative(NativeClosure* native, size_t base, int nargs, Value& result);
    void CollectErrorStack();
    void ReportUncaughtError();
    void Execute(size_t entryDepth, Value& result);
    bool Run(size_t entryDepth, Value& result);
    bool HandleError(size_t entryDepth);
    void PopFrame();
    void CloseOuters(size_t level);
    // Releases the values a finished call left from base up and puts the top back where it was.
    void DropCallArea(size_t base, size_t savedTop);
    Outer* FindOuter(size_t index);
    bool ForeachStep(Value* r, int a);
    bool ForeachByNexti(const Value& nexti, Value* r, int a);

    std::unique_ptr<StringTable> m_strings;
    ObjectLink m_containers;
    ValueStack m_stack;
    size_t m_top = 0;
    size_t m_apiBase = 0;
    NativeClosure* m_currentNative = nullptr;
    std::vector<Frame> m_frames;
    std::vector<Trap> m_traps;
    std::vector<Outer*> m_openOuters;  // ascending by stack index, each holding a reference
    int m_nativeNesting = 0;
    bool m_nativeOverflow = false;
    int64_t m_budget = -1;
    size_t m_lastCollectionScan = 0;
    Value m_root;
    Value m_consts;
    Value m_error;
    Value m_scriptErrorHandler;
    Value m_debugHook;
    bool m_inScriptErrorHandler = false;
    bool m_debugInfo = false;
    bool m_inDebugHook = false;
    bool m_errorStackCollected = false;
    std::vector<StackInfo> m_errorStack;
    Value m_defaultDelegates[TYPE_COUNT];
    Value m_metaNames[META_COUNT];
    Value m_constructorName;
    Thread* m_currentThread = nullptr;
    bool m_suspendRequested = false;
    Value m_suspendValue;
    std::function<void(const CompileError&)> m_compileHandler;
    std::function<void(VM&, const Value&, const std::vector<StackInfo>&)> m_runtimeHandler;
    std::function<void(std::string_view)> m_print;
    std::function<void(std::string_view)> m_errorPrint;
};

// Registers print, error, type, array, assert and the default delegates of the built-in types.
void RegisterBaseLibrary(VM& vm);
// Drops every reference an object holds, as when it is freed in a cycle.
void ClearReferences(Object* o);
// The io library (file class, stdin/stdout/stderr, loadfile, dofile): not registered by default, only by
// hosts whose scripts may touch the file system.
void RegisterIoLibrary(VM& vm);
// Blobs for hosts: a new instance of the blob class holding a copy of the bytes (null when `blobClass` is
// not the blob class or the bytes are too many), and the bytes of a blob instance (false for other values).
Value NewBlob(VM& vm, const Value& blobClass, std::string_view bytes);
bool BlobBytes(VM& vm, const Value& value, std::string_view& bytes);
// getenv, system, remove, rename and writeclosuretofile: for trusted command-line scripts only, never for
// resources.
void RegisterHostLibrary(VM& vm);

}  // namespace sq
