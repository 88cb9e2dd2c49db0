// The "sdl" and "platform" namespaces: platform name, modifier state and the millisecond ticks.
#include "Engine/Clock.h"
#include "Engine/NativeState.h"
#include "Scripting/Library/ScriptLibrary.h"

namespace Ferrox3D {

namespace {

// Milliseconds since the first read. They are a 64-bit value, so they do not wrap after 24.8
// days as an int32 would; every language sees them as a plain number.
int64_t TicksSinceFirstRead() {
    static const uint64_t s_First = GetClockTicks();
    uint64_t elapsed = GetClockTicks() - s_First, frequency = GetClockFrequency();
    return static_cast<int64_t>(elapsed / frequency * 1000 + elapsed % frequency * 1000 / frequency);
}

bool Ticks(CNativeState* pState, int32_t, void*) {
    pState->ReturnNumber(TicksSinceFirstRead());
    return true;
}

bool PlatformName(CNativeState* pState, int32_t, void*) {
    pState->ReturnString("Linux");
    return true;
}

bool ModifierState(CNativeState* pState, int32_t, void*) {
    pState->ReturnNumber(int32_t(0));
    return true;
}

}  // namespace

void RegisterPlatformNamespaces(ReflectedNamespace* pGlobal) {
    ReflectedNamespace* pSdl = pGlobal->AddNamespace("sdl");
    pSdl->AddProperty(nullptr, "platform", ARGUMENT_STRING, PlatformName);
    pSdl->RegisterFunction("getModState", "", ModifierState);
    pSdl->AddProperty(nullptr, "ticks", ARGUMENT_LONGINTEGER, Ticks);

    ReflectedNamespace* pPlatform = pGlobal->AddNamespace("platform");
    pPlatform->AddProperty(nullptr, "name", ARGUMENT_STRING, PlatformName);
    pPlatform->AddProperty(nullptr, "modState", ARGUMENT_INTEGER, ModifierState);
    pPlatform->AddProperty(nullptr, "ticks", ARGUMENT_LONGINTEGER, Ticks);
}

}  // namespace Ferrox3D
