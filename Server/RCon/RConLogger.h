// The log sink that sends the command table's messages to one remote console connection.
#pragma once
#include <cstdint>
#include "Engine/Logger.h"

class CRConServer;

class CRConLogger : public Ferrox3D::Logger {
public:
    CRConLogger(CRConServer& server, uint32_t connection) : m_Server(server), m_Connection(connection) {}
    void Log(Ferrox3D::eLogType level, const char* text) override;

private:
    CRConServer& m_Server;
    uint32_t m_Connection;
};
