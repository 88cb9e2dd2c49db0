// The version report: product facts and the versions of the script engines and the transport.
#include "Server/VersionReport.h"
#include <enet/enet.h>
#include <jsapi.h>
#include <lua.h>
#include <cstdio>
#include "Engine/ProductInfo.h"

// Each library's version is read differently: the ENet version comes from the library linked at
// run time, while LUA_RELEASE is the text of the Lua header compiled in.
std::string VersionReport() {
    char text[512];
    ENetVersion enet = enet_linked_version();
    // A report longer than the 512-byte buffer is cut short by snprintf but stays terminated.
    snprintf(text, sizeof(text),
             "%s %s (%s %d.%d.%d, network protocol %u)\n"
             "SpiderMonkey: %s\n"
             "Lua: %s\n"
             "ENet: %u.%u.%u\n",
             SERVER_PRODUCT_NAME, SERVER_VERSION_TEXT, ENGINE_NAME, ENGINE_VERSION.m_Major, ENGINE_VERSION.m_Minor,
             ENGINE_VERSION.m_Patch, NETWORK_PROTOCOL_VERSION, JS_GetImplementationVersion(), LUA_RELEASE,
             ENET_VERSION_GET_MAJOR(enet), ENET_VERSION_GET_MINOR(enet), ENET_VERSION_GET_PATCH(enet));
    return text;
}
