#pragma once

#include <chrono>
#include <cstdint>
#include <string>

struct ScTransportStats;

/// The answer to the console key "m".
void PrintHealthSnapshot(const ScTransportStats& stats, std::chrono::seconds uptime, uint16_t maxHubConnections);

void WarnNotListening(const std::string& certDir);
