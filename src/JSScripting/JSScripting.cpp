// Context lifetime, the environment stack and checkpoints of the JavaScript language.
#include "JSScripting/JSScripting.h"
#include "Engine/Assert.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "JSScripting/JSEngine.h"
#include "JSScripting/JSErrorReport.h"
#include "JSScripting/JSJobQueue.h"
#include "JSScripting/JSReferenceable.h"
#include "JSScripting/JSRejectionTracker.h"
#include "JSScripting/JSPersistentValue.h"
#include "JSScripting/JSScriptEnvironment.h"
#include "JSScripting/JSScriptingClass.h"
#include <algorithm>
#include <js/PropertyAndElement.h>
#include <js/CallAndConstruct.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/SliceBudget.h>
#include <js/Initialization.h>
#include <js/Realm.h>
#include <js/Stack.h>
#include <pthread.h>

namespace {
// Class of the host global. DefineClasses enters this global's realm to build the reflected
// classes.
const JSClass s_HostGlobalClass = {"host", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps};

// JavaScript may use at most half of this thread's stack, and never more than the configured quota.
size_t NativeStackQuota() {
    size_t stackSize = 0;
    pthread_attr_t attributes;
    // If the attributes cannot be read, stackSize stays 0 and the fallback below applies.
    if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
        pthread_attr_getstacksize(&attributes, &stackSize);
        pthread_attr_destroy(&attributes);
    }
    if (stackSize == 0)
        stackSize = 2 * Ferrox3D::JS_NATIVE_STACK_QUOTA;
    return std::min(Ferrox3D::JS_NATIVE_STACK_QUOTA, stackSize / 2);
}
}  // namespace

CJSScripting::CJSScripting(Ferrox3D::CScripting* pScripting)
    : m_pScripting(pScripting), m_LanguageId(Ferrox3D::GetLanguageId("SpiderMonkey")) {}

CJSScripting::~CJSScripting() { DestroyContext(); }

// The private pointer is set to this in InitialiseContext, so any context created here maps back
// to its CJSScripting.
CJSScripting* CJSScripting::FromContext(JSContext* cx) { return static_cast<CJSScripting*>(JS_GetContextPrivate(cx)); }

void CJSScripting::SetEchoedError(JS::HandleValue error) {
    // The root is created on the first echoed error and reset in DestroyContext while the context
    // still exists.
    if (!m_pEchoedError)
        m_pEchoedError = std::make_unique<JS::PersistentRootedValue>(m_cx);
    m_pEchoedError->set(error);
}

bool CJSScripting::TakeEchoedError(JS::HandleValue error) {
    // Undefined never matches, because a taken echo leaves undefined in the slot.
    if (!m_pEchoedError || m_pEchoedError->get() != error.get() || error.isUndefined())
        return false;
    m_pEchoedError->setUndefined();
    return true;
}

JSObject* CJSScripting::GetHostGlobal() const { return m_pHostGlobal ? m_pHostGlobal->get() : nullptr; }

CJSScriptEnvironment* CJSScripting::CreateEnvironment(const char* pszResourceName) {
    if (!InitialiseContext())
        return nullptr;
    return CJSScriptEnvironment::Create(*this, pszResourceName);
}

bool CJSScripting::InitialiseContext() {
    if (m_cx)
        return true;
    // After a failed attempt m_bInitFailed stays true, so later calls fail at once instead of
    // retrying.
    if (m_bInitFailed || !EnsureJSEngine())
        return false;
    // Set before the work and cleared only at the end, so every early return below leaves it set.
    m_bInitFailed = true;
    m_cx = JS_NewContext(Ferrox3D::JS_HEAP_LIMIT);
    if (!F_ASSERT(m_cx != nullptr))
        return false;
    JS_SetContextPrivate(m_cx, this);
    JS_SetGCParameter(m_cx, JSGC_MAX_NURSERY_BYTES, Ferrox3D::JS_NURSERY_LIMIT);
    // Whole collections only: weak pointers are cleared and wrappers finalised in one go, with no
    // script running in between.
    JS_SetGCParameter(m_cx, JSGC_INCREMENTAL_GC_ENABLED, 0);
    JS_SetNativeStackQuota(m_cx, NativeStackQuota());
    // Jobs run through RunJob, which enters each job's realm and environment.
    m_pJobQueue = std::make_unique<CJSJobQueue>(m_cx, [this](JS::HandleObject job) { RunJob(job); });
    JS::SetJobQueue(m_cx, m_pJobQueue.get());
    m_pRejections = std::make_unique<CJSRejectionTracker>(m_cx);
    // After marking, each live wrapper record updates its weak pointer through OnWeakPointers.
    JS_AddWeakPointerZonesCallback(m_cx, &CJSScripting::OnWeakPointers, this);
    JS::SetDestroyRealmCallback(m_cx, &CJSScripting::OnRealmDestroyed);
    m_pRootClass = std::make_unique<CJSScriptingClass>(nullptr, "Referenceable");
    // On any failure a pending exception is logged and the partly built context is torn down by
    // DestroyContext, which runs because m_cx is already set.
    if (!JS::InitSelfHostedCode(m_cx) || !CreateHostGlobal() || !m_pRootClass->Initialise(*this, nullptr) ||
        (m_bDefineRequested && !DefineClasses())) {
        if (JS_IsExceptionPending(m_cx))
            ReportPendingException(m_cx);
        DestroyContext();
        return false;
    }
    m_bInitFailed = false;
    return true;
}

bool CJSScripting::CreateHostGlobal() {
    JS::RealmOptions options;
    JS::RootedObject global(m_cx,
                            JS_NewGlobalObject(m_cx, &s_HostGlobalClass, nullptr, JS::DontFireOnNewGlobalHook, options));
    if (!global)
        return false;
    JSAutoRealm realm(m_cx, global);
    if (!JS::InitRealmStandardClasses(m_cx))
        return false;
    // Rooted persistently, so the host global survives every collection until DestroyContext
    // resets it.
    m_pHostGlobal = std::make_unique<JS::PersistentRootedObject>(m_cx, global);
    JS_FireOnNewGlobalObject(m_cx, global);
    return true;
}

void CJSScripting::DestroyContext() {
    if (!m_cx)
        return;
    // Environments let go of their globals before the final collection below.
    for (CJSScriptEnvironment* pEnvironment : m_Environments)
        pEnvironment->DropGlobal();
    m_pJobQueue->Clear();
    m_pRejections->Clear();
    m_pEchoedError.reset();
    // The collection runs after the job queue, the rejections and the echo root are cleared, so
    // values they held can be reclaimed. The finalised records and dead realms it produces are
    // released right after.
    JS_GC(m_cx);
    ReleaseCollected();
    ReleaseDeadEnvironments();
    // Records of engine objects still alive are detached here, while the context still exists.
    DetachEngineState();
    m_pRootClass.reset();
    m_pHostGlobal.reset();
    m_pRejections.reset();
    m_pJobQueue->Shutdown();
    // Callbacks are removed first, so realms destroyed with the context never reach
    // OnRealmDestroyed.
    JS_RemoveWeakPointerZonesCallback(m_cx, &CJSScripting::OnWeakPointers);
    JS::SetDestroyRealmCallback(m_cx, nullptr);
    JS_DestroyContext(m_cx);
    m_cx = nullptr;
    m_pJobQueue.reset();
    // The realms are gone with the context; so are their references to the environments.
    std::vector<CJSScriptEnvironment*> environments(m_Environments.begin(), m_Environments.end());
    m_Environments.clear();
    m_DeadEnvironments.clear();
    for (CJSScriptEnvironment* pEnvironment : environments)
        pEnvironment->Release();
    // Bindings and JSClass storage go last, because the function objects and wrappers that pointed
    // at them died with the context.
    m_Bindings.clear();
    m_JSClasses.clear();
}

// Engine objects may outlive the context: they lose their wrappers and roots, not their lives.
void CJSScripting::DetachEngineState() {
    // The loop relies on Obliterate or ClearJSScriptReference taking the first record out of
    // m_Records.
    while (!m_Records.empty()) {
        Ferrox3D::CBaseObject* pObject = (*m_Records.begin())->GetObject();
        // An object with no references left is destroyed; one still referenced elsewhere only
        // loses its wrapper.
        if (pObject->GetRefCount() == 0)
            pObject->Obliterate();
        else
            pObject->ClearJSScriptReference();
    }
    while (!m_PersistentValues.empty()) {
        CJSPersistentValue* pValue = *m_PersistentValues.begin();
        // Erased before Drop, so the value is already unregistered when Drop runs.
        m_PersistentValues.erase(m_PersistentValues.begin());
        pValue->Drop();
    }
    // Copied and cleared first, so each Detach runs while m_Classes is already empty.
    std::vector<CJSScriptingClass*> classes(m_Classes.begin(), m_Classes.end());
    m_Classes.clear();
    for (CJSScriptingClass* pClass : classes)
        pClass->Detach();
}

bool CJSScripting::DefineClasses() {
    if (!m_cx) {
        // Without a context the request is only remembered; InitialiseContext carries it out.
        m_bDefineRequested = true;
        return true;
    }
    JSAutoRealm realm(m_cx, GetHostGlobal());
    if (DefineNamespaceClasses(*m_pScripting->GetGlobal()))
        return true;
    ReportPendingException(m_cx);
    return false;
}

bool CJSScripting::DefineNamespaceClasses(Ferrox3D::ReflectedNamespace& ns) {
    for (const auto& pClass : ns.GetClasses()) {
        if (!GetClass(pClass.get()))
            return false;
    }
    for (const auto& pChild : ns.GetNamespaces()) {
        if (!DefineNamespaceClasses(*pChild))
            return false;
    }
    return true;
}

CJSScriptingClass* CJSScripting::GetClass(Ferrox3D::ReflectedClass* pClass) {
    if (!pClass || !m_cx)
        return nullptr;
    void** ppSlot = pClass->GetUserData().GetUserData(m_LanguageId);
    auto* pScriptClass = ppSlot ? static_cast<CJSScriptingClass*>(*ppSlot) : nullptr;
    // Already built for this CJSScripting instance.
    if (pScriptClass && pScriptClass->GetScripting() == this)
        return pScriptClass;
    if (pScriptClass && pScriptClass->IsInitialised())
        return nullptr;  // published by another live JavaScript language
    // The recursion builds the base chain first; a class without a base gets the Referenceable
    // root as its parent.
    CJSScriptingClass* pParent = pClass->GetBase() ? GetClass(pClass->GetBase()) : m_pRootClass.get();
    if (!pParent) {
        JS_ReportErrorASCII(m_cx, "no parent prototype");
        return nullptr;
    }
    if (!pScriptClass) {
        ppSlot = pClass->GetUserData().AddUserData(m_LanguageId, &CJSScriptingClass::Release);
        if (!ppSlot)
            return nullptr;
        pScriptClass = new CJSScriptingClass(pClass, pClass->GetName());
        *ppSlot = pScriptClass;
    }
    // An existing class object that is not initialised, such as one left detached by an earlier
    // context, is initialised again under this one.
    return pScriptClass->Initialise(*this, pParent) ? pScriptClass : nullptr;
}

const JSClass* CJSScripting::NewJSClass(const char* pszName) {
    // The returned JSClass and its name point into this storage, so they stay valid only while the
    // element does.
    m_JSClasses.push_back({pszName, {}});
    tJSClassStorage& storage = m_JSClasses.back();
    storage.jsClass = {storage.name.c_str(),
                       JSCLASS_HAS_RESERVED_SLOTS(CJSReferenceable::SLOT_COUNT) | JSCLASS_FOREGROUND_FINALIZE,
                       &CJSReferenceable::s_WrapperOps};
    return &storage.jsClass;
}

const tJSNativeBinding* CJSScripting::GetBinding(const Ferrox3D::ScriptFunction* pFunction, void* pUser,
                                                 const Ferrox3D::ReflectedClass* pThisClass) {
    // Keyed only by the function, so a later call with a different pUser or pThisClass returns the
    // first binding.
    std::unique_ptr<tJSNativeBinding>& pBinding = m_Bindings[pFunction];
    if (!pBinding)
        pBinding.reset(new tJSNativeBinding{pFunction, pUser, pThisClass});
    return pBinding.get();
}

bool CJSScripting::PublishApi(JS::HandleObject global) {
    return DefineConstants(global) && DefineNamespace(*m_pScripting->GetGlobal(), global);
}

// The define registry's constants: read-only integers, signed or unsigned as each was defined.
bool CJSScripting::DefineConstants(JS::HandleObject global) {
    for (const Ferrox3D::CDefineHandlers::IntDefine& define : m_pScripting->GetDefineHandlers()->GetDefines()) {
        // Signed and unsigned defines go in through different overloads, so the same bit pattern
        // can appear as a large positive or a negative number.
        bool bDefined = define.isUnsigned
                            ? JS_DefineProperty(m_cx, global, define.name.c_str(), define.value, JSPROP_READONLY)
                            : JS_DefineProperty(m_cx, global, define.name.c_str(), define.GetSigned(), JSPROP_READONLY);
        if (!bDefined)
            return false;
    }
    return true;
}

// Classes as constructors, functions, accessor properties, then child namespaces as plain objects.
bool CJSScripting::DefineNamespace(Ferrox3D::ReflectedNamespace& ns, JS::HandleObject target) {
    JS::RootedObject object(m_cx);
    for (const auto& pClass : ns.GetClasses()) {
        CJSScriptingClass* pScriptClass = GetClass(pClass.get());
        // A class that cannot be built makes the whole namespace fail.
        object = pScriptClass ? pScriptClass->GetConstructor() : nullptr;
        if (!object || !JS_DefineProperty(m_cx, target, pClass->GetName(), object, 0))
            return false;
    }
    if (!DefineReflectedFunctions(*this, target, ns.GetFunctions(), nullptr) ||
        !DefineReflectedProperties(*this, target, ns.GetProperties(), nullptr))
        return false;
    for (const auto& pChild : ns.GetNamespaces()) {
        object = JS_NewPlainObject(m_cx);
        // The alias names the same object, not a copy.
        if (!object || !JS_DefineProperty(m_cx, target, pChild->GetName(), object, 0) ||
            (pChild->GetAlias() && !JS_DefineProperty(m_cx, target, pChild->GetAlias(), object, 0)) ||
            !DefineNamespace(*pChild, object))
            return false;
    }
    return true;
}

void CJSScripting::CollectGarbage() {
    if (!m_cx)
        return;
    m_WrappersSinceCollection = 0;
    JS_GC(m_cx);
    // Finalised records and dead environments are released only when no script call is on the
    // stack; otherwise the next Checkpoint releases them.
    if (m_EnvironmentStack.empty()) {
        ReleaseCollected();
        ReleaseDeadEnvironments();
    }
}

void CJSScripting::Checkpoint() {
    // Skipped during any call and while a checkpoint already runs. A job's CJSCallScope ends in
    // Checkpoint, and the m_bInCheckpoint guard turns that inner call into nothing.
    if (!m_cx || !m_EnvironmentStack.empty() || m_bInCheckpoint)
        return;
    m_bInCheckpoint = true;
    // Repeats while jobs remain after unhandled rejections are reported.
    do {
        m_pJobQueue->runJobs(m_cx);
        m_pRejections->ReportUnhandled(m_cx);
    } while (!m_pJobQueue->empty());
    StepCollection();
    ReleaseCollected();
    ReleaseDeadEnvironments();
    m_bInCheckpoint = false;
}

void CJSScripting::StepCollection() {
    // Each step spends at most COLLECTION_SLICE_MS of collector time.
    js::SliceBudget budget{js::TimeBudget(COLLECTION_SLICE_MS)};
    if (JS::IsIncrementalGCInProgress(m_cx)) {
        JS::IncrementalGCSlice(m_cx, JS::GCReason::API, budget);
    } else if (m_WrappersSinceCollection >= WRAPPERS_PER_COLLECTION) {
        m_WrappersSinceCollection = 0;
        JS::PrepareForFullGC(m_cx);
        JS::StartIncrementalGC(m_cx, JS::GCOptions::Normal, JS::GCReason::API, budget);
    } else {
        JS_MaybeGC(m_cx);
    }
}

void CJSScripting::RunJob(JS::HandleObject job) {
    // The scope enters the job's realm and pushes its environment until RunJob returns.
    CJSCallScope scope(*this, CJSScriptEnvironment::FromObject(job), job);
    JS::RootedValue result(m_cx);
    if (!JS::Call(m_cx, JS::UndefinedHandleValue, job, JS::HandleValueArray::empty(), &result))
        ReportPendingException(m_cx);
}

void CJSScripting::PushScriptEnvironment(CJSScriptEnvironment* pEnvironment) {
    m_EnvironmentStack.push_back(pEnvironment);
}

void CJSScripting::PopScriptEnvironment() {
    if (F_ASSERT(!m_EnvironmentStack.empty()))
        m_EnvironmentStack.pop_back();
}

void CJSScripting::AddEnvironment(CJSScriptEnvironment* pEnvironment) { m_Environments.insert(pEnvironment); }

void CJSScripting::AddRecord(CJSReferenceable* pRecord) {
    m_Records.insert(pRecord);
    // This count drives StepCollection's choice to start a full collection.
    ++m_WrappersSinceCollection;
}

void CJSScripting::RemoveRecord(CJSReferenceable* pRecord) {
    m_Records.erase(pRecord);
    // A record already queued by QueueFinalised is taken out of m_Collected too, so
    // ReleaseCollected never reaches it.
    if (pRecord->IsCollected())
        m_Collected.erase(std::remove(m_Collected.begin(), m_Collected.end(), pRecord), m_Collected.end());
}

void CJSScripting::QueueFinalised(CJSReferenceable* pRecord) { m_Collected.push_back(pRecord); }

// One record at a time: releasing one object may destroy others whose records are queued too.
void CJSScripting::ReleaseCollected() {
    while (!m_Collected.empty()) {
        // Popped before release, so records removed or queued during the release leave the vector
        // consistent.
        CJSReferenceable* pRecord = m_Collected.back();
        m_Collected.pop_back();
        pRecord->ReleaseAfterCollection();
    }
}

void CJSScripting::ReleaseDeadEnvironments() {
    while (!m_DeadEnvironments.empty()) {
        CJSScriptEnvironment* pEnvironment = m_DeadEnvironments.back();
        m_DeadEnvironments.pop_back();
        // Erased before Release, so m_Environments never holds a released environment.
        m_Environments.erase(pEnvironment);
        pEnvironment->Release();
    }
}

void CJSScripting::OnWeakPointers(JSTracer* trc, void* data) {
    for (CJSReferenceable* pRecord : static_cast<CJSScripting*>(data)->m_Records) {
        // Finalised records have no wrapper left to update.
        if (!pRecord->IsCollected())
            pRecord->UpdateWeakPointer(trc);
    }
}

// Runs inside the collection: the environment is only queued, and released afterwards.
void CJSScripting::OnRealmDestroyed(JS::GCContext*, JS::Realm* pRealm) {
    if (CJSScriptEnvironment* pEnvironment = CJSScriptEnvironment::FromRealm(pRealm))
        pEnvironment->GetScripting().m_DeadEnvironments.push_back(pEnvironment);
}

CJSCallScope::CJSCallScope(CJSScripting& scripting, CJSScriptEnvironment* pEnvironment, JSObject* pTarget)
    : m_Scripting(scripting), m_cx(scripting.GetContext()), m_pOldRealm(JS::EnterRealm(m_cx, pTarget)) {
    m_Scripting.PushScriptEnvironment(pEnvironment);
}

CJSCallScope::~CJSCallScope() {
    // Popping first lets the stack become empty, so the outermost scope's Checkpoint runs; a
    // nested scope's checkpoint does nothing while an outer entry is still on the stack.
    m_Scripting.PopScriptEnvironment();
    JS::LeaveRealm(m_cx, m_pOldRealm);
    m_Scripting.Checkpoint();
}
