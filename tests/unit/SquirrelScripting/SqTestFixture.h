// Fixture for Squirrel binding tests: the shared test API (plus a few Squirrel cases) published in a VM.
#pragma once
#include <string>
#include <vector>
#include "../LuaScripting/LuaApiFixture.h"
#include "SquirrelScripting/SqScriptEnvironment.h"
#include "SquirrelScripting/SqScripting.h"

namespace SqApi {

using namespace Ferrox3D;
using LuaApi::CAnimal;
using LuaApi::CTestApi;
using LuaApi::Describe;

// Wraps the text in a memory stream and runs it. The name is the source name that error reports
// quote, such as "syntax.nut" in the form name.nut line [n].
inline bool RunSq(CSqScriptEnvironment* pEnv, const std::string& text, const char* name = "test.nut") {
    CMemoryStream stream(text.data(), text.size());
    return pEnv->DoFile(&stream, name);
}

// Classes whose natives misbehave, and a clone hook for Vec3, beside the shared test API.
struct tSquirrelCases {
    // Adds "Broken", whose constructor returns nothing, and "Twin", whose constructor returns the
    // already held object, to the global namespace. It also gives Vec3 a clone native. It must run
    // before DefineClasses, and SqApiTest's member order guarantees that.
    explicit tSquirrelCases(CTestApi& api) : m_Api(api) {
        ReflectedNamespace* g = api.m_Scripting.GetGlobal();
        g->NewClass("Broken")->RegisterConstructor("", &ReturnNothing, this);
        g->NewClass("Twin")->RegisterConstructor("", &ReturnHeld, this);
        api.m_pVec3->RegisterClone(&CloneVec3, api.m_pVec3);
    }
    // Reports success without setting any return value.
    static bool ReturnNothing(CNativeState*, int32_t, void*) { return true; }
    static bool ReturnHeld(CNativeState* s, int32_t, void* user) {
        s->ReturnObject(static_cast<tSquirrelCases*>(user)->m_Api.m_pHeld);
        return true;
    }
    // user is Vec3's reflected class, so the copy is tagged with it. After handing the copy to
    // ReturnObject, the native gives up the reference it got from new.
    static bool CloneVec3(CNativeState* s, int32_t, void* user) {
        auto* pThis = dynamic_cast<CObjectValue<CVector3D>*>(s->GetThisObject());
        // A this that is not a Vec3 value fails the call with this message.
        if (!pThis)
            return s->Error("not a Vec3");
        auto* copy = new CObjectValue<CVector3D>(pThis->m_Value);
        copy->SetReflectedClass(static_cast<ReflectedClass*>(user));
        s->ReturnObject(copy);
        copy->Release();
        return true;
    }
    CTestApi& m_Api;
};

class SqApiTest : public ::testing::Test {
protected:
    // m_Cases and m_Squirrel are built after m_Api, in declaration order. By the time
    // DefineClasses runs in the body, the extra classes are already in the tree.
    SqApiTest() : m_Cases(m_Api), m_Squirrel(&m_Api.m_Scripting) { EXPECT_TRUE(m_Squirrel.DefineClasses()); }
    ~SqApiTest() override {
        // Reset in the destructor body, before the environments are destroyed and before any
        // member is torn down.
        m_Api.m_pStored.Reset();
        for (CSqScriptEnvironment* env : m_Environments)
            env->Destroy();
    }

    // An environment that is destroyed (its creator reference given back) with the fixture.
    CSqScriptEnvironment* Environment(const char* name) {
        auto* env = static_cast<CSqScriptEnvironment*>(m_Squirrel.CreateEnvironment(name));
        m_Environments.push_back(env);
        return env;
    }
    // Each comparison adds 1 or 0, so this counts only lines logged as errors.
    size_t ErrorLines() const {
        size_t count = 0;
        for (const auto& line : m_Log.m_Lines)
            count += line.first == LOGTYPE_ERROR;
        return count;
    }

    CCapturedLog m_Log;
    CTestApi m_Api;
    tSquirrelCases m_Cases;
    CSqScripting m_Squirrel;
    std::vector<CSqScriptEnvironment*> m_Environments;
};

}  // namespace SqApi
