#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ScListenFailure;
struct ScTransportStats;

/// The answer to the console key "m".
void PrintHealthSnapshot(const ScTransportStats& stats, std::chrono::seconds uptime, uint16_t maxHubConnections);

/// Names the cause that the last start attempt found: the port, or the certificates. `noCertificateYet`: the hub's
/// certificate file is missing, as it is until the CA's response is installed.
void WarnNotListening(const std::string& certDir, const ScListenFailure& failure, bool noCertificateYet);
