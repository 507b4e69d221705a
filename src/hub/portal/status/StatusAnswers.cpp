/*
 * Turns the hub's snapshot and the health model made from it into the JSON of the status, health,
 * metrics, update and device-list answers. Nothing here keeps state of its own: the texts written
 * for devices live in the DeviceJsonTexts that the caller passes in, and what changes with the
 * clock is added to them for each answer. The status answer and the plain device list share one
 * writer, which takes from those texts either everything or just the part before the connection
 * time. The health answer runs the checklist itself, while the status answer takes a model already
 * worked out.
 */
#include "hub/portal/status/StatusAnswers.h"

#include <algorithm>

#include "common/Json.h"
#include "common/TimeText.h"

namespace {

using std::to_string;

// The state goes out twice, as a name and as a word. Texts that are empty are still written, so
// every check has the same members.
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

// The system, traffic and tiles lists all pass through here, so a member added to a row appears in
// all three.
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

// Holds only what can be written from the device's own record. The time it has been connected
// depends on the moment of the answer, so TimedDevicesJson adds that later.
DeviceJson MakeDeviceJson(const ScPeerInfo& device) {
  DeviceJson json;
  std::string& members = json.members;
  JsonAppendField(members, "address", JsonString(device.address));
  JsonAppendField(members, "subject", JsonString(device.certificateSubject));
  JsonAppendField(members, "vmac", JsonString(device.vmac));
  JsonAppendField(members, "uuid", JsonString(device.uuid));
  JsonAppendField(members, "accepted", JsonBool(device.accepted));
  // The order of the members matters from here on: ConnectedDevicesJson cuts the text at this
  // offset, so it leaves out the connection time and the drop counts after it. A member meant for
  // both answers has to be appended above this line.
  json.sinceAt = members.size();
  JsonAppendField(members, "since", JsonString(ConnectedSinceText(device)));
  // Only for a device that reads more slowly than it is sent: thousands of others would only lengthen the answer.
  if (device.broadcastsDropped != 0) JsonAppendField(members, "broadcastsDropped", to_string(device.broadcastsDropped));
  if (device.unicastsDropped != 0) JsonAppendField(members, "unicastsDropped", to_string(device.unicastsDropped));
  return json;
}

// With thousands of devices joined their list runs to megabytes: it is written once into room kept for it and for
// what `more` adds to each device, and for the answer around it.
constexpr size_t kRoomAround = 64 << 10;
// An estimate for reserving room, not a limit: if `more` adds longer text, the string grows, at
// the cost of another allocation and copy.
constexpr size_t kRoomForMore = 48;

// Each device's object: `members` of its texts, then what `more` adds.
std::string DevicesJson(const ScPeerList& devices, DeviceJsonTexts& texts, auto members, auto more) {
  const std::vector<const DeviceJson*>& made = texts.Of(devices);
  // For 1000 devices with 200 octets of members each this comes to 65536 + 1000 * (200 + 48) =
  // 313536 octets, reserved at once.
  size_t size = kRoomAround;
  for (const DeviceJson* json : made) size += json->members.size() + kRoomForMore;
  std::string array;
  array.reserve(size);
  array += '[';
  for (size_t index = 0; index < made.size(); ++index) {
    // The text and the peer record are paired by index, so `made` has to keep the order and length
    // of `devices`.
    array.append(index == 0 ? "{" : ",{").append(members(*made[index]));
    more(array, (*devices)[index]);
    array += '}';
  }
  array += ']';
  return array;
}

std::string TimedDevicesJson(const HubSnapshot& hub, DeviceJsonTexts& texts) {
  return DevicesJson(
      hub.devices, texts, [](const DeviceJson& json) { return std::string_view(json.members); },
      [&hub](std::string& json, const ScPeerInfo& device) {
        // Every duration is measured to the snapshot's one `now`, so the devices of an answer
        // agree with each other and with its other figures.
        JsonAppendField(json, "duration", JsonString(ConnectedForText(device, hub.now)));
      });
}

// The members of an object, put in braces where they are.
std::string InBraces(std::string members) {
  members.insert(members.begin(), '{');
  members += '}';
  return members;
}

std::string AreaStateJson(const AreaState& state) {
  return JsonObjectOf({{"tone", JsonString(state.tone)}, {"text", JsonString(state.text)}});
}

// Any state without a case of its own is reported as "failed", so a new UpdateState needs a case
// here.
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

DeviceJsonTexts::DeviceJsonTexts() : DeviceTexts(MakeDeviceJson) {}

// For a caller that keeps no texts between answers: each device's members are written afresh and
// dropped afterwards.
std::string StatusJson(const HealthModel& model) {
  DeviceJsonTexts devices;
  return StatusJson(model, devices);
}

std::string StatusJson(const HealthModel& model, DeviceJsonTexts& devices) {
  const HubSnapshot& hub = model.hub;
  // The string starts as the bare device array, with room reserved for the rest, so that the
  // largest part is not copied into a second string.
  std::string members = TimedDevicesJson(hub, devices);
  // The list of devices stays where it was written, and the members before it go in front of it.
  std::string before;
  JsonAppendField(before, "version", JsonString(hub.identity.version));
  JsonAppendField(before, "healthy", JsonBool(model.healthy));
  JsonAppendField(before, "uptimeSeconds", to_string(hub.uptimeSeconds));
  JsonAppendField(before, "summary", SummaryJson(model));
  JsonAppendField(before, "checks", JsonArrayOf(model.checks, CheckJson));
  JsonAppendField(before, "system", StatusRowsJson(model.system));
  JsonAppendField(before, "traffic", StatusRowsJson(model.traffic));
  JsonAppendField(before, "tiles", StatusRowsJson(model.tiles));
  JsonAppendField(before, "trafficNote", JsonString(model.trafficNote));
  // The empty value leaves the name waiting for its array, which follows once `before` is
  // inserted. This therefore has to stay the last member added to `before`; later members are
  // appended behind the array.
  JsonAppendField(before, "devices", "");
  members.insert(0, before);
  JsonAppendField(members, "hubUri", JsonString(hub.hubUri));
  JsonAppendField(members, "update", UpdateStatusJson(hub.update, hub.identity.version));
  JsonAppendField(members, "hubCertificateOk", JsonBool(model.hubCertificateOk));
  JsonAppendField(
      members, "areaState",
      JsonObjectOf({{"status", AreaStateJson(model.statusArea)}, {"devices", AreaStateJson(model.devicesArea)}}));
  return InBraces(std::move(members));
}

// A hub that listens but admits no device, as when devices refuse its certificate or it refuses the devices of every
// CA it trusts, is not healthy; one that still admits the devices of one CA is, and the checklist names the other.
std::string HealthJson(const HubSnapshot& hub, const CertificateCheck& certificates, bool& healthy) {
  // `healthy` is set for the caller as well as written as the status, so both come from the same
  // checklist run.
  const std::vector<CheckItem> checks = HealthChecklist(hub, certificates);
  const CheckItem* refusal = LockoutCause(checks);
  healthy = hub.listening && !refusal;
  const auto revocation = std::ranges::find(checks, "revocation", &CheckItem::id);
  // Files replaced by hand are not what the hub serves until it restarts: a monitor is told, though the hub is well.
  const auto served = std::ranges::find(checks, "served", &CheckItem::id);
  // Only one problem is named, and a lockout goes before files that are not yet served. With the
  // hub listening, no lockout and a "served" item in the list, the status is "ok" and the problem
  // still holds that item's name and detail.
  const std::string problem = refusal                  ? refusal->name + ": " + refusal->detail
                              : served != checks.end() ? served->name + ": " + served->detail
                                                       : std::string();
  return JsonObjectOf({
      {"status", JsonString(healthy ? "ok" : "degraded")},
      {"version", JsonString(hub.identity.version)},
      {"uptime_seconds", to_string(hub.uptimeSeconds)},
      {"sc_hub_function_listening", JsonBool(hub.listening)},
      {"sc_hub_connections_current", to_string(hub.stats.openConnections)},
      {"staged_certificate_changes", JsonBool(hub.stagedChanges)},
      {"tls_keylog", JsonBool(hub.keyLogOn)},
      {"revocation_list", JsonString(revocation != checks.end() ? revocation->detail : kNoRevocationList)},
      {"problem", JsonString(problem)},
  });
}

// Needs only the snapshot, with no checklist or device list, so its cost does not grow with the
// number of devices. The uptime is given as a number and as text, both from the same seconds.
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
      {"sc_tx_broadcasts_dropped", to_string(stats.broadcastsDropped)},
      {"sc_tx_unicasts_dropped", to_string(stats.unicastsDropped)},
  });
}

// Also nested in the status answer as "update". The running version is passed in because the
// UpdateStatus fields used here cover the latest one only.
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

// The cut at `sinceAt` is a view into the kept text, so nothing is copied until it is appended to
// the array. The empty second function adds no duration.
std::string ConnectedDevicesJson(const ScPeerList& devices, DeviceJsonTexts& texts) {
  return DevicesJson(
      devices, texts, [](const DeviceJson& json) { return std::string_view(json.members).substr(0, json.sinceAt); },
      [](std::string&, const ScPeerInfo&) {});
}

std::vector<std::string> HubUris(const std::string& defaultHubUri, uint16_t scPort) {
  const std::string localUri = "wss://127.0.0.1:" + to_string(scPort) + "/";
  if (localUri == defaultHubUri) return {defaultHubUri};
  return {defaultHubUri, localUri};
}
