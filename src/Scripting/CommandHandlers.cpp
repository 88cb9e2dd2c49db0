// The command table: registration by name key, deferred deletion, Trigger and the command-line entries.
#include "Scripting/CommandHandlers.h"
#include <cstring>
#include "Engine/ArgumentArray.h"
#include "Engine/CRC32.h"
#include "Engine/Limits.h"
#include "Engine/PrintableText.h"

namespace Ferrox3D {

void CScriptCommandHandler::Execute(const char* command, const char* parameters, CBaseObject* pClient) {
    // Room for the command, the parameters and the optional client.
    CArgumentArray arguments(3);
    arguments.AddString(command);
    // Missing parameters become a null argument, unlike the empty string that ConsoleCommandOnly
    // passes for a bare command.
    if (parameters)
        arguments.AddString(parameters);
    else
        arguments.AddNull();
    // The client argument is added only when the table asks for it; otherwise the function gets
    // two arguments.
    if (GetTable() && GetTable()->GetPassClient()) {
        if (pClient)
            arguments.AddObject(pClient);
        else
            arguments.AddNull();
    }
    m_pFunction->Invoke(&arguments, nullptr);
}

CCommandHandlers::~CCommandHandlers() { m_Handlers.clear(); }

CCommandHandler* CCommandHandlers::GetLive(uint32_t key) const {
    auto found = m_Handlers.find(key);
    // A key with no list gives null.
    return found == m_Handlers.end() ? nullptr : found->second.Find(Any);
}

// A list stays while its handler runs, even when that handler removed itself.
void CCommandHandlers::EraseIfEmpty(uint32_t key) {
    auto found = m_Handlers.find(key);
    // A list that a walk is still running over is kept; Trigger calls this again after its walk.
    if (found != m_Handlers.end() && found->second.IsEmpty() && !found->second.IsWalking())
        m_Handlers.erase(found);
}

bool CCommandHandlers::Insert(CCommandHandler* pHandler, CResource* pResource, const char* name) {
    // Ownership is taken at once, so the handler is deleted on every failure path, including a
    // taken name.
    std::unique_ptr<CCommandHandler> pOwned(pHandler);
    uint32_t key = NameKey(name);
    // Names are compared only by their key, so two names with the same key count as one command.
    if (GetLive(key))
        return false;
    pHandler->m_pTable = this;
    pHandler->m_pResource = pResource;
    pHandler->m_Key = key;
    pHandler->m_Name = name;
    m_Handlers[key].Add(std::move(pOwned));
    return true;
}

bool CCommandHandlers::AddCommandHandler(CCommandHandler* pHandler, const char* name) {
    return Insert(pHandler, nullptr, name);
}

bool CCommandHandlers::AddScriptHandler(CResource* pResource, const char* name, CFunction* pFunction,
                                        bool bReplace) {
    uint32_t key = NameKey(name);
    if (CCommandHandler* pLive = GetLive(key)) {
        // Built-in handlers have no resource, so they are never replaced.
        if (!bReplace || !pResource || pLive->GetResource() != pResource)
            return false;
        // The old handler leaves the list before Insert, so Insert's check finds the name free.
        m_Handlers[key].Remove(pLive);
    }
    return Insert(new CScriptCommandHandler(pFunction), pResource, name);
}

bool CCommandHandlers::RemoveCommandHandler(const char* name, CResource* pResource) {
    uint32_t key = NameKey(name);
    CCommandHandler* pLive = GetLive(key);
    // A null resource removes any handler, built-ins included; a given resource removes only its
    // own.
    if (!pLive || (pResource && pLive->GetResource() != pResource))
        return false;
    m_Handlers[key].Remove(pLive);
    EraseIfEmpty(key);
    return true;
}

size_t CCommandHandlers::RemoveHandlers(CResource* pResource) {
    if (!pResource)
        return 0;  // the built-in handlers have no resource and stay
    size_t removed = 0;
    // The first pass removes from every list; the second drops lists left empty that no walk is
    // using.
    for (auto& entry : m_Handlers)
        removed += entry.second.RemoveIf(
            [pResource](const CCommandHandler& handler) { return handler.GetResource() == pResource; });
    for (auto it = m_Handlers.begin(); it != m_Handlers.end();)
        it = it->second.IsEmpty() && !it->second.IsWalking() ? m_Handlers.erase(it) : std::next(it);
    return removed;
}

CCommandHandler* CCommandHandlers::GetCommandHandler(const char* name) const { return GetLive(NameKey(name)); }

void CCommandHandlers::SetUnhandledCommandHandler(CCommandHandler* pHandler) {
    // The previous unhandled handler goes first; a null pointer just clears it.
    m_Unhandled.RemoveIf(Any);
    if (pHandler) {
        pHandler->m_pTable = this;
        m_Unhandled.Add(std::unique_ptr<CCommandHandler>(pHandler));
    }
}

bool CCommandHandlers::Trigger(const char* command, const char* parameters, CBaseObject* pClient,
                               bool bPrivileged) {
    uint32_t key = NameKey(command);
    auto found = m_Handlers.find(key);
    CCommandHandler* pHandler = found == m_Handlers.end() ? nullptr : found->second.Find(Any);
    if (!pHandler)
        return false;
    // A refused restricted handler returns false, so the console callers go on to the unhandled
    // handler.
    if (pHandler->IsRestricted() && !bPrivileged)
        return false;
    std::string cleaned;
    if (parameters) {
        // strnlen stops at COMMAND_PARAMETERS_MAX, so longer text is cut there; trailing CR and LF
        // are then stripped, for example "bob\r\n" becomes "bob".
        cleaned.assign(parameters, strnlen(parameters, COMMAND_PARAMETERS_MAX));
        while (!cleaned.empty() && (cleaned.back() == '\r' || cleaned.back() == '\n'))
            cleaned.pop_back();
    }
    // A handler replaced or removed while it runs (by itself, too) lives until it returns.
    found->second.Walk([&](CCommandHandler& handler) {
        // Only the handler looked up above runs; any other entry in the list is passed over.
        if (&handler != pHandler)
            return false;
        // Null parameters stay null instead of becoming an empty string.
        handler.Execute(command, parameters ? cleaned.c_str() : nullptr, pClient);
        return true;
    });
    // The list may now be empty, because the handler could have removed itself.
    EraseIfEmpty(key);
    return true;
}

void CCommandHandlers::RunUnhandled(const char* command, const char* parameters, CBaseObject* pClient,
                                    bool bPrivileged) {
    m_Unhandled.Walk([&](CCommandHandler& handler) {
        if (handler.IsRestricted() && !bPrivileged)
            return false;
        // The unhandled handler gets the parameters as given, without the trimming Trigger does.
        handler.Execute(command, parameters, pClient);
        return true;
    });
}

bool CCommandHandlers::ConsoleCommandOnly(const char* line, CBaseObject* pClient, bool bPrivileged) {
    size_t length = strlen(line);
    // The command ends at the first space, CR or LF. For "kick bob" the separator is 4, the
    // command "kick" and the parameters "bob".
    size_t separator = strcspn(line, " \r\n");
    std::string command(line, separator);
    if (separator == length) {
        // A bare command gives Trigger an empty string but gives the unhandled handler null.
        if (Trigger(command.c_str(), "", pClient, bPrivileged))
            return true;
        RunUnhandled(command.c_str(), nullptr, pClient, bPrivileged);
        return false;
    }
    // Exactly one separator character is skipped: "kick  bob" yields " bob", and "kick\r\n" yields
    // "\n", which Trigger strips to "".
    const char* parameters = line + separator + 1;
    // The whole parameter text is measured: a long one is refused, never cut and run.
    size_t parametersLength = length - separator - 1;
    if (parametersLength > COMMAND_PARAMETERS_MAX) {
        m_pLogger->LogFormatted(LOGTYPE_WARN, "'%s' was not run: its parameters are %zu bytes long (at most %zu)",
                                MakePrintable(command).c_str(), parametersLength, COMMAND_PARAMETERS_MAX);
        return false;
    }
    if (Trigger(command.c_str(), parameters, pClient, bPrivileged))
        return true;
    RunUnhandled(command.c_str(), parameters, pClient, bPrivileged);
    return false;
}

bool CCommandHandlers::ConsoleCommand(const char* line, bool bPrivileged) {
    size_t length = strlen(line);
    // Empty and over-long lines are refused before anything runs.
    if (length == 0 || length > CONSOLE_LINE_MAX)
        return false;
    if (line[0] != '/') {
        // A line without a leading slash is chat: the whole line goes to "say".
        if (Trigger("say", line, nullptr, bPrivileged))
            return true;
        RunUnhandled("say", line, nullptr, bPrivileged);
        return false;
    }
    // A lone "/" runs nothing.
    if (length < 2)
        return false;
    // The slash is stripped, and console commands have no client.
    return ConsoleCommandOnly(line + 1, nullptr, bPrivileged);
}

}  // namespace Ferrox3D
