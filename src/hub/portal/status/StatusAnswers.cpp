#include "hub/portal/status/StatusAnswers.h"

#include <algorithm>

#include "common/Json.h"
#include "common/TimeText.h"

namespace {

using std::to_string;

std::string CheckJson(const CheckItem& item) {
  return JsonObjectOf({
      {"id", JsonString(item.id)},
      {"name", JsonString(item.name)},
      {"status", JsonString(CheckStateName(item.state))},
      {"word", JsonString(CheckStateWord(item.state))},
      {"detail", JsonString(item.detail)},
      {"fix", JsonString(item.fix)},
      {"fixLink", JsonString(item.fixLink)},
      {"fixLinkText", JsonString(item.fixLinkText)},
      {"followsFrom", JsonString(item.followsFrom)},
  });
}

std::string SummaryJson(const HealthModel& model) {
  return JsonObjectOf({
      {"pass", to_string(model.passCount)},
      {"warn", to_string(model.warnCount)},
      {"fail", to_string(model.failCount)},
      {"following", to_string(model.followingCount)},
  });
}

std::string StatusRowsJson(const std::vector<StatusRow>& rows) {
  return JsonArrayOf(rows, [](const StatusRow& row) {
    return JsonObjectOf({
        {"key", JsonString(row.key)},
        {"label", JsonString(row.label)},
        {"value", JsonString(row.value)},
        {"mono", JsonBool(row.mono)},
        {"pill", JsonString(row.pill)},
        {"note", JsonString(row.note)},
    });
  });
}

std::string DeviceMembers(const ScPeerInfo& device) {
  std::string members;
  JsonAppendField(members, "address", JsonString(device.address));
  JsonAppendField(members, "subject", JsonString(device.certificateSubject));
  JsonAppendField(members, "vmac", JsonString(device.vmac));
  JsonAppendField(members, "uuid", JsonString(device.uuid));
  JsonAppendField(members, "accepted", JsonBool(device.accepted));
  return members;
}

std::string TimedDevicesJson(const HubSnapshot& hub) {
  return JsonArrayOf(hub.devices, [&hub](const ScPeerInfo& device) {
    std::string members = DeviceMembers(device);
    JsonAppendField(members, "since", JsonString(ConnectedSinceText(device)));
    JsonAppendField(members, "duration", JsonString(ConnectedForText(device, hub.now)));
    return JsonObject(members);
  });
}

std::string AreaStateJson(const AreaState& state) {
  return JsonObjectOf({{"tone", JsonString(state.tone)}, {"text", JsonString(state.text)}});
}

const char* UpdateStateName(UpdateState state) {
  switch (state) {
    case UpdateState::off:
      return "off";
    case UpdateState::checking:
      return "checking";
    case UpdateState::upToDate:
      return "up-to-date";
    case UpdateState::available:
      return "available";
    default:
      return "failed";
  }
}

}  // namespace

std::string StatusJson(const HealthModel& model) {
  const HubSnapshot& hub = model.hub;
  return JsonObjectOf({
      {"version", JsonString(hub.identity.version)},
      {"healthy", JsonBool(model.healthy)},
      {"uptimeSeconds", to_string(hub.uptimeSeconds)},
      {"summary", SummaryJson(model)},
      {"checks", JsonArrayOf(model.checks, CheckJson)},
      {"system", StatusRowsJson(model.system)},
      {"traffic", StatusRowsJson(model.traffic)},
      {"tiles", StatusRowsJson(model.tiles)},
      {"trafficNote", JsonString(model.trafficNote)},
      {"devices", TimedDevicesJson(hub)},
      {"hubUri", JsonString(hub.hubUri)},
      {"update", UpdateStatusJson(hub.update, hub.identity.version)},
      {"hubCertificateOk", JsonBool(model.hubCertificateOk)},
      {"areaState",
       JsonObjectOf({{"status", AreaStateJson(model.statusArea)}, {"devices", AreaStateJson(model.devicesArea)}})},
  });
}

// A hub that listens but admits no device, as when devices refuse its certificate or it refuses the devices of every
// CA it trusts, is not healthy; one that still admits the devices of one CA is, and the checklist names the other.
std::string HealthJson(const HubSnapshot& hub, const CertificateCheck& certificates, bool& healthy) {
  const std::vector<CheckItem> checks = HealthChecklist(hub, certificates);
  const CheckItem* refusal = LockoutCause(checks);
  healthy = hub.listening && !refusal;
  const auto revocation = std::ranges::find(checks, "revocation", &CheckItem::id);
  return JsonObjectOf({
      {"status", JsonString(healthy ? "ok" : "degraded")},
      {"version", JsonString(hub.identity.version)},
      {"uptime_seconds", to_string(hub.uptimeSeconds)},
      {"sc_hub_function_listening", JsonBool(hub.listening)},
      {"sc_hub_connections_current", to_string(hub.stats.openConnections)},
      {"staged_certificate_changes", JsonBool(hub.stagedChanges)},
      {"tls_keylog", JsonBool(hub.keyLogOn)},
      {"revocation_list", JsonString(revocation != checks.end() ? revocation->detail : kNoRevocationList)},
      {"problem", JsonString(refusal ? refusal->name + ": " + refusal->detail : "")},
  });
}

std::string MetricsJson(const HubSnapshot& hub) {
  const ScTransportStats& stats = hub.stats;
  return JsonObjectOf({
      {"uptime_seconds", to_string(hub.uptimeSeconds)},
      {"uptime", JsonString(UptimeText(hub.uptimeSeconds))},
      {"sc_hub_connections_current", to_string(stats.openConnections)},
      {"sc_hub_connections_max", to_string(hub.connectionsMax)},
      {"sc_total_connects", to_string(stats.connects)},
      {"sc_total_disconnects", to_string(stats.disconnects)},
      {"sc_rate_limit_rejections", to_string(stats.rateLimited)},
      {"sc_rx_messages", to_string(stats.framesReceived)},
      {"sc_rx_bytes", to_string(stats.octetsReceived)},
      {"sc_tx_messages", to_string(stats.framesSent)},
      {"sc_tx_bytes", to_string(stats.octetsSent)},
      {"sc_tx_queue_overflows", to_string(stats.transmitQueueOverflows)},
  });
}

std::string UpdateStatusJson(const UpdateStatus& update, const std::string& currentVersion) {
  return JsonObjectOf({
      {"state", JsonString(UpdateStateName(update.state))},
      {"checking", JsonBool(update.checking)},
      {"current", JsonString(currentVersion)},
      {"latest", JsonString(update.latestVersion)},
      {"url", JsonString(update.downloadUrl)},
      {"checkedAt", JsonString(update.checkedAt)},
      {"error", JsonString(update.error)},
      {"reached", JsonBool(update.reached)},
  });
}

std::string ConnectedDevicesJson(const std::vector<ScPeerInfo>& devices) {
  return JsonArrayOf(devices, [](const ScPeerInfo& device) { return JsonObject(DeviceMembers(device)); });
}

std::vector<std::string> HubUris(const std::string& defaultHubUri, uint16_t scPort) {
  const std::string localUri = "wss://127.0.0.1:" + to_string(scPort) + "/";
  if (localUri == defaultHubUri) return {defaultHubUri};
  return {defaultHubUri, localUri};
}
