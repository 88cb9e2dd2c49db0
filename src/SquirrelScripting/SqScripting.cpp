// The shared Squirrel VM, the environments of the resources that run in it and the error reports.
#include "SquirrelScripting/SqScripting.h"
#include <string>
#include "Engine/Log.h"
#include "SquirrelScripting/SqClasses.h"
#include "SquirrelScripting/SqEnvironmentTable.h"
#include "SquirrelScripting/SqObjects.h"
#include "SquirrelScripting/SqScriptEnvironment.h"

using namespace Ferrox3D;

namespace {

// Slots of the standard library that reach the file system or the process.
const char* const UNSAFE_SLOTS[] = {"file", "system", "remove", "rename", "loadfile", "dofile", "writeclosuretofile"};

// Installed as the file class constructor, so creating a file from a script throws this message.
int RefuseFiles(sq::VM& vm) { return vm.Throw("files cannot be opened by resources"); }

int Dummy(sq::VM&) { return 0; }

}  // namespace

// Installs the log handlers and the I/O library, adds dummy, strips the unsafe slots, then takes
// the resulting root and constants as the shared tables that environments copy from.
CSqScripting::CSqScripting(CScripting* pScripting)
    : m_pScripting(pScripting), m_pVM(std::make_shared<CSqVM>()), m_LanguageId(Ferrox3D::GetLanguageId("Squirrel")) {
    sq::VM& vm = *m_pVM;
    // Set before any handler can run and cleared again in the destructor.
    m_pVM->m_pOwner = this;
    vm.SetPrintHandler([](std::string_view text) { Log("%.*s", static_cast<int>(text.size()), text.data()); });
    vm.SetErrorPrintHandler(
        [](std::string_view text) { LogError("%.*s", static_cast<int>(text.size()), text.data()); });
    vm.SetCompileErrorHandler([](const sq::CompileError& error) {
        LogError("sqvm: '%s' (Ln:%d Col:%d) : %s.", error.source.c_str(), error.line, error.column,
                 error.message.c_str());
    });
    // The VM calls this only for errors that end its outermost call. Nested failures are reported
    // by Call.
    vm.SetRuntimeErrorHandler([](sq::VM& vm, const sq::Value& error, const std::vector<sq::StackInfo>& stack) {
        if (CSqScripting* self = CSqScripting::Get(vm))
            self->ReportRuntimeError(error, stack);
    });
    sq::RegisterIoLibrary(vm);
    sq::Value dummy;
    // dummy is added only when the libraries did not define it.
    if (!sq::VM::RawGet(vm.Root(), vm.MakeString("dummy"), dummy))  // does nothing; scripts may expect it
        sq::VM::RawSet(vm.Root(), vm.MakeString("dummy"), vm.NewNative(Dummy, "dummy"));
    // Stripping happens before the root is captured, so the shared root never holds the unsafe
    // slots.
    RemoveUnsafeSlots();
    m_SharedRoot = vm.Root();
    m_SharedConsts = vm.Consts();
    // Cached so byte values can become blobs of this class.
    sq::VM::RawGet(m_SharedRoot, vm.MakeString("blob"), m_BlobClass);
    vm.CollectGarbage();
}

// The standard streams stay, but their class (reachable through getclass()) opens no files.
void CSqScripting::RemoveUnsafeSlots() {
    sq::VM& vm = *m_pVM;
    sq::Value fileClass;
    // The file class stays reachable, so its constructor is replaced rather than the class being
    // removed.
    if (sq::VM::RawGet(vm.Root(), vm.MakeString("file"), fileClass))
        vm.AddMember(fileClass, vm.MakeString("constructor"), vm.NewNative(RefuseFiles, "constructor"));
    for (const char* name : UNSAFE_SLOTS)
        vm.DeleteSlot(vm.Root(), vm.MakeString(name));
}

// Clearing the owner makes later callbacks find no scripting object. The held values are dropped
// before collecting so they can be freed.
CSqScripting::~CSqScripting() {
    m_Executing.clear();
    m_pVM->m_pOwner = nullptr;
    m_SharedRoot = sq::Value();
    m_SharedConsts = sq::Value();
    m_BlobClass = sq::Value();
    m_pVM->CollectGarbage();
}

// Each environment gets its own root built from the listed shared slots, plus a clone of the
// shared constants, so constants one resource defines stay out of the others. The name argument is
// unused.
CScriptEnvironment* CSqScripting::CreateEnvironment(const char*) {
    sq::VM& vm = *m_pVM;
    sq::Value root = SqEnvironmentTable::Build(*this);
    if (root.IsNull())
        return nullptr;
    sq::Table* consts = m_SharedConsts.As<sq::Table>()->Clone();
    vm.Track(consts);
    return new CSqScriptEnvironment(this, tSquirrelStrongReference(m_pVM, root),
                                    tSquirrelStrongReference(m_pVM, sq::Value(consts)));
}

bool CSqScripting::DefineClasses() {
    // The flag is reset even when defining fails, since the result is kept in ok first.
    m_bDefiningClasses = true;
    bool ok = SqClasses::DefineNamespace(*this, m_pScripting->GetGlobal());
    m_bDefiningClasses = false;
    return ok;
}

void CSqScripting::CollectGarbage() { m_pVM->CollectGarbage(); }

bool CSqScripting::Compile(CSqScriptEnvironment* pEnvironment, std::string_view source, const char* sourceName,
                           sq::Value& closure) {
    // Compilation runs with the environment's root and constants installed, and the previous ones
    // are restored afterward.
    PushScriptEnvironment(pEnvironment);
    bool ok = m_pVM->Compile(source, sourceName ? sourceName : "", closure);
    PopScriptEnvironment();
    return ok;
}

bool CSqScripting::Call(CSqScriptEnvironment* pEnvironment, const sq::Value& function,
                        const std::vector<sq::Value>& args, sq::Value* pResult) {
    // The VM reports only errors that end its outermost call; one that ends a call made from inside
    // a script (a handler run by a native) is reported here.
    bool nested = !m_Executing.empty();
    PushScriptEnvironment(pEnvironment);
    bool ok = m_pVM->Call(function, args, pResult);
    PopScriptEnvironment();
    if (!ok && nested)
        ReportRuntimeError(m_pVM->LastError(), m_pVM->ErrorStack());
    return ok;
}

// Copies the VM's current error handler and debug hook into the environment, so hooks a script
// sets last between its calls. Destroyed environments are skipped because Destroy cleared these
// references.
void CSqScripting::SaveHooks(CSqScriptEnvironment* pEnvironment) {
    if (!pEnvironment || pEnvironment->IsDestroyed())
        return;
    pEnvironment->m_ErrorHandler.Set(m_pVM, m_pVM->ScriptErrorHandler());
    pEnvironment->m_DebugHook.Set(m_pVM, m_pVM->DebugHook());
}

void CSqScripting::InstallHooks(CSqScriptEnvironment* pEnvironment) {
    m_pVM->SetScriptErrorHandler(pEnvironment->m_ErrorHandler.Get());
    m_pVM->SetDebugHook(pEnvironment->m_DebugHook.Get());
}

// Saves the hooks of the environment being left, records the VM state to restore, then installs
// the new environment's root, constants and hooks. A null environment or an empty root leaves the
// VM state unchanged.
void CSqScripting::PushScriptEnvironment(CSqScriptEnvironment* pEnvironment) {
    sq::VM& vm = *m_pVM;
    SaveHooks(GetScriptEnvironment());
    m_Executing.push_back(
        tExecuting{pEnvironment, vm.Root(), vm.Consts(), vm.ScriptErrorHandler(), vm.DebugHook()});
    if (pEnvironment && !pEnvironment->GetRoot().IsNull()) {
        vm.SetRoot(pEnvironment->GetRoot());
        vm.SetConsts(pEnvironment->GetConsts());
        InstallHooks(pEnvironment);
    }
}

void CSqScripting::PopScriptEnvironment() {
    // An unbalanced pop fails the assertion and changes nothing.
    if (!F_ASSERT(!m_Executing.empty()))
        return;
    tExecuting& top = m_Executing.back();
    // The hooks the departing environment set during the call are saved before the previous ones
    // are restored.
    SaveHooks(top.m_pEnvironment);
    m_pVM->SetRoot(top.m_PreviousRoot);
    m_pVM->SetConsts(top.m_PreviousConsts);
    m_pVM->SetScriptErrorHandler(top.m_PreviousErrorHandler);
    m_pVM->SetDebugHook(top.m_PreviousDebugHook);
    m_Executing.pop_back();
    if (CSqScriptEnvironment* pBelow = GetScriptEnvironment())
        if (!pBelow->IsDestroyed())
            InstallHooks(pBelow);  // what it set before the call it made is current
}

// Entries without an environment are skipped. Example: a stack of [A, null] gives A.
CSqScriptEnvironment* CSqScripting::GetScriptEnvironment() const {
    for (auto it = m_Executing.rbegin(); it != m_Executing.rend(); ++it)
        if (it->m_pEnvironment)
            return it->m_pEnvironment.Get();
    return nullptr;
}

sq::Value CSqScripting::ObjectValue(CBaseObject* pObject, ReflectedClass* pClass) {
    if (!pObject)
        return sq::Value();
    // An explicit class overrides the object's own. EngineFunction passes the function class here.
    tSquirrelType* pType = SqClasses::GetSqType(*this, pClass ? pClass : pObject->GetReflectedClass());
    if (!pType)
        return sq::Value();
    return SqObjects::Push(*this, pObject, pType->m_Class.Get());
}

// Error values that are not strings are shown as tostring gives them.
void CSqScripting::ReportRuntimeError(const sq::Value& error, const std::vector<sq::StackInfo>& stack) {
    // String errors are used as they are, without quoting.
    std::string text = error.type() == sq::Type::String ? std::string(error.As<sq::String>()->View())
                                                         : m_pVM->ToString(error);
    LogError("sqvm: %s.", text.c_str());
    LogError("Stack Dump:");
    // Frames are printed in the order the stack vector holds them, numbered from 0.
    for (size_t level = 0; level < stack.size(); ++level) {
        const sq::StackInfo& frame = stack[level];
        LogError("[%d]: function [%s()] %s line [%d]", static_cast<int>(level),
                 frame.function.empty() ? "unknown_function" : frame.function.c_str(),
                 frame.source.empty() ? "unknown_source_file" : frame.source.c_str(), frame.line);
    }
}
