/*
 * Describes the running hub in two forms: JSON for the About page and plain text for a feedback
 * message. Both take the hub's identity from a snapshot and add the build, platform and operating
 * system, which they ask for themselves. The text form also sums up the health checklist.
 */
#include "hub/portal/about/AboutData.h"

#include "common/Json.h"
#include "common/TimeText.h"
#include "hub/portal/status/StatusAnswers.h"
#include "hub/update/UpdateService.h"
#include "platform/OsVersion.h"

namespace {

std::string AboutRow(std::string_view key, std::string_view label, std::string_view value) {
  return JsonObjectOf({{"key", JsonString(key)}, {"label", JsonString(label)}, {"value", JsonString(value)}});
}

}  // namespace

std::string AboutJson(const HubSnapshot& hub) {
  const HubIdentity& identity = hub.identity;
  // Asked for once, because the text appears both in a row and in a field of its own.
  const std::string system = OsVersionText();

  // The rows repeat the single fields with labels, in the order in which they are added, so a new
  // value may need both.
  std::string rows;
  JsonAppend(rows, AboutRow("product", "Product", identity.productName + " " + identity.version));
  JsonAppend(rows, AboutRow("stack", "QVR BACnet Stack", identity.stackVersion));
  JsonAppend(rows, AboutRow("common", "Common helper (common/)", identity.commonVersion));
  JsonAppend(rows, AboutRow("build", "Build", BuildCommitId() + " (" + UpdatePlatformPath() + ")"));
  JsonAppend(rows, AboutRow("os", "Operating system", system));
  JsonAppend(rows, AboutRow("device", "Device", DeviceText(identity.deviceName, identity.deviceInstance)));

  return JsonObjectOf({
      {"app", JsonString(identity.productName)},
      {"version", JsonString(identity.version)},
      {"stack", JsonString(identity.stackVersion)},
      {"common", JsonString(identity.commonVersion)},
      {"commit", JsonString(BuildCommitId())},
      {"platform", JsonString(UpdatePlatformPath())},
      {"os", JsonString(system)},
      {"rows", JsonArray(rows)},
      {"update", UpdateStatusJson(hub.update, identity.version)},
  });
}

// Unlike AboutJson it leaves out the device's name and instance, and of the certificate paths it
// gives only the kind of layout. A new line must be just as sparing.
std::string VersionReportText(const HealthModel& model) {
  const HubSnapshot& hub = model.hub;
  std::string report;
  const auto addLine = [&report](const char* label, const std::string& value) { report += label + value + "\n"; };

  addLine("Product: ", hub.identity.productName + " " + hub.identity.version + " (" + UpdatePlatformPath() + ")");
  addLine("Build: ", BuildCommitId());
  addLine("Operating system: ", OsVersionText());
  addLine("QVR BACnet Stack: ", hub.identity.stackVersion);
  addLine("Uptime: ", UptimeText(hub.uptimeSeconds));
  addLine("BACnet/SC hub listening: ", hub.listening ? "yes" : "no");
  addLine("Connections: ", std::to_string(hub.stats.openConnections) + " of " + std::to_string(hub.connectionsMax));
  addLine("Certificate folder layout: ", CertLayout::KindName(hub.certPaths));
  addLine("HTTPS for the web pages: ", hub.httpsOn ? "on" : "off");

  std::string states;
  // Each entry brings its own leading space, which is why the label below ends at the colon.
  for (const CheckItem& item : model.checks) states += " " + item.id + "=" + CheckStateName(item.state);
  addLine("Health checklist:", states);
  return report;
}
