// One language's engine and an environment on the small test API with the event functions published;
// "OnEngine" is an event type the engine raises with three arguments.
#pragma once
#include <cstdint>
#include "LuaScripting/LuaApiFixture.h"
#include "Scripting/EventHandlers.h"
#include "Scripting/EventType.h"

namespace LuaApi {

// Publishes the event API into the tree before the language's classes are made.
struct tEventApi {
    explicit tEventApi(CScripting* pScripting) { m_Events.RegisterFunctions(pScripting); }
    CEventHandlers m_Events;
};

template <typename TScripting, typename TEnvironment>
class CScriptEventFixture : public ::testing::Test {
protected:
    CScriptEventFixture() : m_EventApi(&m_Api.m_Scripting), m_Language(&m_Api.m_Scripting) {
        EXPECT_TRUE(m_Language.DefineClasses());
        m_pEngineEvent = m_EventApi.m_Events.CreateEventType("OnEngine", "raised by the engine", 3, false);
        m_pEnvironment = static_cast<TEnvironment*>(m_Language.CreateEnvironment("events"));
        m_pEnvironment->SetResource(reinterpret_cast<CResource*>(uintptr_t(0x10)));
    }
    ~CScriptEventFixture() override {
        m_EventApi.m_Events.RemoveHandlers();
        m_pEnvironment->Destroy();
    }

    CCapturedLog m_Log;
    CTestApi m_Api;
    tEventApi m_EventApi;
    TScripting m_Language;
    CEventType* m_pEngineEvent = nullptr;
    TEnvironment* m_pEnvironment = nullptr;
};

}  // namespace LuaApi
