// The per-client warning budget.
#include "Server/Session/ClientWarnings.h"
#include <cstdarg>
#include <cstdio>
#include "Engine/Limits.h"
#include "Engine/Log.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/PlayerMessages.h"

using namespace Ferrox3D;

// Every call spends one unit of the budget in m_WarningCount until the budget runs out, and
// vsnprintf cuts the formatted text at 511 characters.
void WarnAboutClient(CNetMachine& client, const char* format, ...) {
    // Once the budget is spent the call returns before any formatting, so a flooding client costs
    // almost nothing.
    if (client.m_WarningCount >= WARNINGS_PER_CLIENT)
        return;
    ++client.m_WarningCount;
    char line[512];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    // With a budget of 3, the first and second warnings log plainly, and the third carries the
    // note.
    if (client.m_WarningCount < WARNINGS_PER_CLIENT)
        LogWarn("%s", line);
    else
        LogWarn("%s (further warnings about %s are not logged)", line, EchoedName(client.GetName()).c_str());
}
