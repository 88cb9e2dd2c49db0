// CRConLogger: one RCON_LOG per message.
#include "Server/RCon/RConLogger.h"
#include "Server/RCon/RConServer.h"

void CRConLogger::Log(Ferrox3D::eLogType level, const char* text) { m_Server.Log(m_Connection, level, text); }
