#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ScListenFailure;
struct ScTransportStats;

/// The answer to the console key "m".
void PrintHealthSnapshot(const ScTransportStats& stats, std::chrono::seconds uptime, uint16_t maxHubConnections);

/// Names the cause that the last start attempt found: the port, or the certificates.
void WarnNotListening(const std::string& certDir, const ScListenFailure& failure);
