/*
 * Turns a hub snapshot and a certificate check into the finished texts, rows, counts and flags of
 * the status page. BuildHealthModel obtains the checklist first, then hands it and the snapshot to
 * the helpers in the anonymous namespace, which only read them and return new values. Single
 * checks are looked up by their string ids, so an id renamed in the checklist has to be renamed
 * here too, or the lookup misses without an error.
 */
#include "hub/portal/status/HealthModel.h"

#include <algorithm>

#include "common/TimeText.h"
#include "platform/FileReading.h"

namespace {

using std::to_string;

bool IsCertificateFailure(const CheckItem& item) {
  // A warning does not count: a certificate check that only warns leaves hubCertificateOk true.
  return item.state == CheckState::fail && (item.id == "certificates" || item.id == "chain" || item.id == "expiry");
}

// An item that fails or warns only because another failed is counted under that one, so one cause counts once.
uint32_t CountChecks(const std::vector<CheckItem>& checks, CheckState state) {
  return static_cast<uint32_t>(std::ranges::count_if(
      checks, [state](const CheckItem& item) { return item.state == state && CountsOnItsOwn(item); }));
}

// Each cause is named once, in the order in which the first item following it appears: two items
// that follow "chain" add one name.
std::vector<std::string> NamesFollowed(const std::vector<CheckItem>& checks) {
  std::vector<std::string> names;
  for (const CheckItem& item : checks) {
    if (CountsOnItsOwn(item)) continue;
    const auto cause = std::ranges::find(checks, item.followsFrom, &CheckItem::id);
    // A cause that is not in the list is shown by its bare id, so the reader still gets a hint.
    // Both branches are lvalues that outlive the loop body, so nothing is copied here.
    const std::string& name = cause == checks.end() ? item.followsFrom : cause->name;
    if (std::ranges::find(names, name) == names.end()) names.push_back(name);
  }
  return names;
}

// Dereferences hub.devices without a test, so the snapshot must carry a device list, even if an
// empty one.
size_t AcceptedCount(const HubSnapshot& hub) { return std::ranges::count_if(*hub.devices, &ScPeerInfo::accepted); }

// The hub's own flag is tested first, then the "listening" check, which can fail although the
// socket listens. With 3 accepted peers and a maximum of 10 the text ends in "3 of 10 devices";
// the noun follows the maximum, not the count.
AreaState StatusAreaState(const HubSnapshot& hub, const std::vector<CheckItem>& checks) {
  if (!hub.listening) return {"warn", "Not listening · devices can't connect"};
  const auto listening = std::ranges::find(checks, "listening", &CheckItem::id);
  if (listening != checks.end() && listening->state == CheckState::fail) {
    return {"warn", "Listening, but devices can't connect"};
  }
  // What a device dials, as "Add a device" gives it: the listening address may be 0.0.0.0, which no device can dial.
  return {"ok", "Devices dial " + hub.hubUri + " · " + to_string(AcceptedCount(hub)) + " of " +
                    to_string(hub.connectionsMax) + (hub.connectionsMax == 1 ? " device" : " devices")};
}

AreaState DevicesAreaState(const HubSnapshot& hub) {
  const size_t accepted = AcceptedCount(hub);
  if (accepted == 0) return {"idle", "None connected"};
  return {"ok", to_string(accepted) + " connected · at most " + to_string(hub.connectionsMax)};
}

// Makes the same two tests as model.healthy in BuildHealthModel, so the row and the flag agree;
// change both together.
StatusRow HealthRow(const HubSnapshot& hub, const std::vector<CheckItem>& checks) {
  if (!hub.listening) {
    return {"health", "Health", "Degraded", false, "fail", "The BACnet/SC hub function is not listening."};
  }
  // The pointer refers to an element of checks, so it is used only while that list is unchanged;
  // the texts are copied into the row.
  if (const CheckItem* refusal = LockoutCause(checks)) {
    return {"health", "Health", "Degraded", false, "fail", "\"" + refusal->name + "\" fails: " + refusal->detail};
  }
  return {"health", "Health", "OK", false, "pass"};
}

// A hub that cannot even dial, as one without certificates, is not said to be dialling.
std::string ConnectorText(const HubSnapshot& hub) {
  if (hub.connectorUri.empty()) return "Off";
  if (hub.connectorRefusal.empty()) return "Dialing " + hub.connectorUri;
  return "Can't dial " + hub.connectorUri + ": " + hub.connectorRefusal;
}

// The rows are filled by position: key, label, value, mono, pill, note. An empty pill or note
// means that the row has none. The revocation row falls back to kNoRevocationList when the file
// has no stamp, and its note names just the first unread list, however many there are.
std::vector<StatusRow> SystemRows(const HubSnapshot& hub, const std::vector<CheckItem>& checks) {
  const std::string& revocationList = hub.certPaths.issuerCrl;
  return {
      HealthRow(hub, checks),
      {"device", "Device", DeviceText(hub.identity.deviceName, hub.identity.deviceInstance)},
      {"listener", "Hub function (listener)",
       hub.listening ? "Listening on " + hub.listenUri + " (devices dial " + hub.hubUri + ")" : "Not listening"},
      {"connections", "Hub connections (current / max)",
       to_string(hub.stats.openConnections) + " / " + to_string(hub.connectionsMax)},
      {"connector", "Hub connector", ConnectorText(hub)},
      {"datalink", "Data link", "BACnet/SC only (Network Port " + to_string(hub.networkPortInstance) + ")"},
      {"certdir", "Certificate folder", hub.certDir + " (" + CertLayout::KindName(hub.certPaths) + ")", true},
      {"crl", "Certificate revocation list", FileStamp(revocationList).empty() ? kNoRevocationList : revocationList,
       false, hub.unreadRevocationLists.empty() ? "" : "warn",
       hub.unreadRevocationLists.empty()
           ? ""
           : hub.unreadRevocationLists.front().path + " is not read (see \"Revocation lists current\")"},
      {"staged", "Staged certificate changes",
       hub.stagedChanges ? "Yes, applied on ReinitializeDevice ACTIVATE_CHANGES" : "None"},
      {"keylog", "TLS key log (--sc-keylog-file)",
       hub.keyLogOn ? "On. Session secrets are written to " + hub.keyLogPath : "Off"},
      {"uptime", "Uptime", UptimeText(hub.uptimeSeconds)},
  };
}

std::string VolumeText(uint64_t messages, uint64_t bytes) {
  return to_string(messages) + " messages, " + to_string(bytes) + " bytes";
}

std::vector<StatusRow> TrafficRows(const ScTransportStats& stats) {
  return {
      {"connects", "Connects (total)", to_string(stats.connects)},
      {"disconnects", "Disconnects (total)", to_string(stats.disconnects)},
      {"ratelimit", "Rate-limit rejections", to_string(stats.rateLimited)},
      {"rx", "RX", VolumeText(stats.framesReceived, stats.octetsReceived)},
      {"tx", "TX", VolumeText(stats.framesSent, stats.octetsSent)},
      {"txfull", "Closed with a full transmit queue", to_string(stats.transmitQueueOverflows)},
  };
}

// The icon travels in the note field, after the pill, which is why the arguments change order
// here.
StatusRow Tile(const char* key, const char* label, uint64_t count, const char* icon, const char* pill = "") {
  return {key, label, to_string(count), true, pill, icon};
}

std::vector<StatusRow> TrafficTiles(const ScTransportStats& stats) {
  return {
      Tile("connects", "Connects", stats.connects, "plug"),
      Tile("disconnects", "Disconnects", stats.disconnects, "unplug"),
      Tile("rx", "Messages in", stats.framesReceived, "arrow-down"),
      Tile("tx", "Messages out", stats.framesSent, "arrow-up"),
      Tile("ratelimit", "Rate-limited", stats.rateLimited, "ban", stats.rateLimited > 0 ? "warn" : ""),
  };
}

std::string TrafficNote(const ScTransportStats& stats) {
  return to_string(stats.octetsReceived) + " bytes in · " + to_string(stats.octetsSent) + " bytes out · " +
         to_string(stats.transmitQueueOverflows) + " closed with a full transmit queue";
}

}  // namespace

// Takes the snapshot by value, so a caller that is done with its copy can move it in.
HealthModel BuildHealthModel(HubSnapshot snapshot, const CertificateCheck& certificates) {
  HealthModel model;
  model.hub = std::move(snapshot);
  // From here on the code reads model.hub, since the parameter has been moved from.
  const HubSnapshot& hub = model.hub;
  model.checks = HealthChecklist(hub, certificates);
  // A failed check alone does not clear this flag: the hub has to be not listening, or the check
  // has to be one that LockoutCause picks.
  model.healthy = hub.listening && !LockoutCause(model.checks);
  // Checks of files replaced by hand judge what a restart would bring: the certificate in use still serves.
  model.hubCertificateOk = std::ranges::none_of(model.checks, IsCertificateFailure) ||
                           std::ranges::find(model.checks, "served", &CheckItem::id) != model.checks.end();
  // The three counts and followingCount split the list with the same predicate, so they add up to
  // its size. If one check fails, two others fail because of it and five pass, the result is 5
  // passed, 0 warnings, 1 failed and 2 following.
  model.passCount = CountChecks(model.checks, CheckState::pass);
  model.warnCount = CountChecks(model.checks, CheckState::warn);
  model.failCount = CountChecks(model.checks, CheckState::fail);
  model.followingCount = static_cast<uint32_t>(
      std::ranges::count_if(model.checks, [](const CheckItem& item) { return !CountsOnItsOwn(item); }));
  model.followedNames = NamesFollowed(model.checks);

  model.system = SystemRows(hub, model.checks);
  model.traffic = TrafficRows(hub.stats);
  model.tiles = TrafficTiles(hub.stats);
  model.trafficNote = TrafficNote(hub.stats);
  model.statusArea = StatusAreaState(hub, model.checks);
  model.devicesArea = DevicesAreaState(hub);
  return model;
}
