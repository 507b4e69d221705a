#pragma once

// The hub's state as JSON, for the status page and for monitoring tools.

#include <cstdint>
#include <string>
#include <vector>

#include "hub/portal/status/DeviceTexts.h"
#include "hub/portal/status/HealthModel.h"

// What the answers write of a connected device: its members, with when it connected last.
struct DeviceJson {
  std::string members;
  size_t sinceAt = 0;  // where the member that says when it connected begins
};

// Kept from one answer to the next.
class DeviceJsonTexts : public DeviceTexts<DeviceJson> {
 public:
  DeviceJsonTexts();
};

// GET /api/status
std::string StatusJson(const HealthModel& model, DeviceJsonTexts& devices);
std::string StatusJson(const HealthModel& model);

// GET /health. The hub is healthy while devices can connect.
std::string HealthJson(const HubSnapshot& hub, const CertificateCheck& certificates, bool& healthy);

// GET /metrics
std::string MetricsJson(const HubSnapshot& hub);

std::string UpdateStatusJson(const UpdateStatus& update, const std::string& currentVersion);
std::string ConnectedDevicesJson(const ScPeerList& devices, DeviceJsonTexts& texts);

// The URIs that devices can dial: the one for the network first, then the one for this computer.
std::vector<std::string> HubUris(const std::string& defaultHubUri, uint16_t scPort);
