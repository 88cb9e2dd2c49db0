// CBaseServer::RefreshQuerySnapshot: what queries may see, copied from the live state once per pass.
#include <algorithm>
#include "Engine/ProductInfo.h"
#include "Engine/Utf8Cut.h"
#include "Multiplayer/NetMachine.h"
#include "Multiplayer/NetMachines.h"
#include "Server/BaseServer.h"
#include "Server/OmbraGameProtocolHandler.h"
#include "Server/Session/ServerSession.h"
#include "Server/UrboServer.h"

using namespace Ferrox3D;

namespace {

// A reply carries at most 254 bytes of a text; cutting here, on a character boundary, keeps
// every text a reply carries valid UTF-8.
constexpr size_t SNAPSHOT_TEXT_BYTES = QUERY_TEXT_LIMIT - 1;

std::string CutText(const std::string& text) {
    return text.substr(0, Utf8PrefixLength(text.data(), text.size(), SNAPSHOT_TEXT_BYTES));
}

uint8_t Saturated(size_t value) { return static_cast<uint8_t>(std::min<size_t>(value, 255)); }

}  // namespace

void CBaseServer::RefreshQuerySnapshot() {
    auto pSnapshot = std::make_shared<tQuerySnapshot>();
    pSnapshot->m_GameId = static_cast<uint8_t>(FindGameId(m_GameText));
    pSnapshot->m_Title = QUERY_PRODUCT_TITLE;
    pSnapshot->m_bPassword = !m_Password.empty();
    pSnapshot->m_ServerName = CutText(m_ServerName);
    pSnapshot->m_GameMode = CutText(m_GameMode);
    size_t playerCount = 0;
    GetSession().GetMachines().ForEach([&](CNetMachine* pClient) {
        if (pClient->IsConsole())
            return;
        ++playerCount;
        if (pSnapshot->m_Players.size() < QUERY_ENTRY_LIMIT)
            pSnapshot->m_Players.push_back({static_cast<uint8_t>(pClient->GetIndex()), CutText(pClient->GetName())});
    });
    pSnapshot->m_PlayerCount = Saturated(playerCount);
    // The limit byte cannot say more than 255; a larger limit is reported as 255, not its low bits.
    pSnapshot->m_PlayerLimit = Saturated(static_cast<size_t>(std::max(m_MaxPlayers, 0)));
    for (const auto& rule : m_Rules) {
        if (pSnapshot->m_Rules.size() >= QUERY_ENTRY_LIMIT)
            break;
        pSnapshot->m_Rules.emplace_back(CutText(rule.first), CutText(rule.second));
    }
    m_pQuery->SetSnapshot(std::move(pSnapshot));
}
