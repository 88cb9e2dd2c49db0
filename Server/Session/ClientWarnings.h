// Log lines caused by a client's messages, bounded per client so no client can flood the log.
#pragma once

class CNetMachine;

// Logs the warning while the client's budget (WARNINGS_PER_CLIENT lines) lasts; the last line it
// may cause says that further ones are not logged. Texts from the peer must already be cut short
// and printable (EchoedName).
void WarnAboutClient(CNetMachine& client, const char* format, ...) __attribute__((format(printf, 2, 3)));
