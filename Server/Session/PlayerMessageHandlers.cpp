// What a client's chat, commands, network events and keys do once their readers accepted them;
// chat and network events sent to clients.
#include "Server/Session/PlayerMessageHandlers.h"
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Engine/PrintableText.h"
#include "Multiplayer/NetMachine.h"
#include "Server/BaseServer.h"
#include "Server/ScriptAPI/ServerScripting.h"
#include "Server/Session/ClientWarnings.h"
#include "Server/Session/ServerSession.h"

using namespace Ferrox3D;

// UserChat raises OnPlayerChat and, unless a handler prevents it, logs the line and broadcasts it.
void HandleChat(const tMessageSource& source, tChatMessage& message) {
    source.m_Server.UserChat(source.m_pClient, message.m_Text.data(), message.m_Text.size());
}

// The reader has checked every limit, so OnPlayerCommand only ever sees a command that could run.
void HandleCommand(const tMessageSource& source, tCommandMessage& message) {
    // Script handlers may remove the client, so this reference keeps the record alive until the
    // command has run or been skipped.
    Strong<CNetMachine> pClient(source.m_pClient);
    CServerScripting& scripting = source.m_Server.GetScripting();
    if (!scripting.RaisePlayerCommand(pClient, message.m_Command, message.m_Parameters))
        return;
    if (pClient->GetIndex() < 0)
        return;  // a handler sent it away
    // The administrator flag goes along, so the command registry can decide what this client may
    // run.
    scripting.GetCommands().Trigger(message.m_Command.c_str(), message.m_Parameters.c_str(), pClient,
                                    pClient->m_bAdministrator);
}

void HandleNetworkEvent(const tMessageSource& source, tNetworkEventMessage& message) {
    // Network handlers may remove the client, so the reference holds the record through Dispatch
    // and the warning.
    Strong<CNetMachine> pClient(source.m_pClient);
    CNetworkHandlers& handlers = source.m_Server.GetScripting().GetNetworkHandlers();
    if (handlers.Dispatch(pClient, message.m_Name.c_str(), message.m_pArguments) == 0)
        WarnAboutClient(*pClient, "Network event %s not bound serverside", EchoedName(message.m_Name).c_str());
}

void HandleKeyEvent(const tMessageSource& source, tKeyEventMessage& message) {
    Strong<CNetMachine> pClient(source.m_pClient);
    // Key binds get the whole message record, and a reference keeps the client alive while they
    // run.
    source.m_Server.GetScripting().GetKeyBinds().Dispatch(message, pClient);
}

void CBaseServer::UserChat(CNetMachine* pClient, const char* text, size_t length) {
    Strong<CNetMachine> keep(pClient);
    std::string body(text, length);
    // A prevented chat is neither logged nor broadcast.
    if (!m_pScripting->RaisePlayerChat(pClient, body))
        return;
    std::string line = pClient->GetName() + ": " + body;
    // Only the log line is made printable; every client receives the raw "name: text" line.
    Log("%s", MakePrintable(line).c_str());
    SendChat(nullptr, line.data(), line.size(), CHAT_COLOUR_PLAYER);
}

void CBaseServer::SendChat(CNetMachine* pClient, const char* text, size_t length, uint32_t colour) {
    // A console target receives nothing, and a null client sends to everyone.
    if (pClient && pClient->IsConsole())
        return;
    Packet packet(PACKET_CHAT);
    WriteChatMessage(packet, text, length, colour);
    if (pClient)
        pClient->SendPacket(&packet);
    else
        GetSession().SendToEveryone(packet);
}

void CBaseServer::SendChatExcept(CNetMachine* pClient, const char* text, size_t length, uint32_t colour) {
    Packet packet(PACKET_CHAT);
    WriteChatMessage(packet, text, length, colour);
    // Sends to every slot except the given client and the console.
    GetSession().GetMachines().ForEach([&](CNetMachine* pOther) {
        if (pOther != pClient && !pOther->IsConsole())
            pOther->SendPacket(&packet);
    });
}

bool CBaseServer::SendNetworkEvent(CNetMachine* pClient, const char* name, const CArgumentArray& arguments) {
    Packet packet(PACKET_NETWORK_EVENT);
    if (!WriteNetworkEventMessage(packet, name, arguments))
        return false;
    // False only for values that cannot be written; nobody there to receive it is not a failure.
    if (!pClient)
        GetSession().SendToEveryone(packet);
    else if (!pClient->IsConsole())
        pClient->SendPacket(&packet);
    return true;
}
