// Why devices do or do not connect: the connection log's feed, and the report for support. Neither holds a secret.

#include "common/Json.h"
#include "hub/certs/Messages.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/http/Answers.h"
#include "hub/portal/setup/Portal.h"
#include "hub/portal/status/HubSnapshot.h"
#include "hub/sc_transport/ConnectionEventLog.h"
#include "hub/update/UpdateService.h"
#include "platform/FileReading.h"

namespace CertPortal {
namespace {

using CertLayout::HubCertPaths;

// The number `after` goes straight to the log, so a page can ask for what came since the events it
// has; EventLines passes 0 instead. The sequence is written as a bare JSON number, the other
// fields as quoted strings.
std::string EventsJson(uint64_t after) {
  return JsonArrayOf(ConnectionEventsSince(after), [](const ScConnectionEvent& event) {
    return JsonObjectOf({
        {"sequence", std::to_string(event.sequence)},
        {"time", JsonString(event.time)},
        {"kind", JsonString(event.kind)},
        {"address", JsonString(event.address)},
        {"subject", JsonString(event.subject)},
        {"issuer", JsonString(event.issuer)},
        {"detail", JsonString(event.detail)},
        {"cause", JsonString(event.cause)},
        {"fix", JsonString(event.fix)},
    });
  });
}

// The text makes a promise about the whole report: whatever is added to SupportReport has to keep
// it.
std::string ReportPreamble() {
  return "BACnet/SC hub diagnostic report\n"
         "===============================\n"
         "This report contains NO secrets: no private keys, no passwords, no HTTP upload token and no\n"
         "feedback key. Certificates are public. It is safe to send to " +
         SupportEmailAddress() + ".\n\n";
}

// The URIs follow the colon on one line, each after a space; with no URI the line ends at the
// colon. The hook is called unchecked, as it is one of the two that must be set.
std::string IdentityLines(const Config& config) {
  std::string lines = config.productName + " v" + config.version + ", QVR BACnet Stack " + config.stackVersion + "\n";
  lines += "Device: " + DeviceText(config.deviceName, config.deviceInstance) + "\n";
  lines += "Hub URI(s) for devices:";
  for (const std::string& uri : config.hubUris()) lines += " " + uri;
  return lines + "\n";
}

// The password line has three outcomes, tried in order: "yes" when the hub has a password, "no"
// when it has none but a key file exists, and otherwise "no key yet" with the command that makes
// one. A pending key counts as a key, so a hub that still waits for its first certificate is not
// told to generate another.
std::string FolderLines(const HubCertPaths& paths, bool passwordProtectedKey, const std::string& hubOptions) {
  const std::string runHub = "run the hub with " + ToolArguments(hubOptions, "--generate-csr");
  const std::string request =
      IsRegularFile(paths.csr) ? CertLayout::DisplayPath(paths.folder, paths.csr) : "none (" + runHub + ")";
  std::string lines = "Certificate folder: " + paths.folder + " (" + CertLayout::KindName(paths) + ")\n";
  const bool hasKey = IsRegularFile(paths.key) || IsRegularFile(paths.pendingKey);
  lines += std::string("Hub key password-protected: ") +
           (passwordProtectedKey ? "yes"
            : hasKey             ? "no"
                                 : "no key yet (" + runHub + ")") +
           "\n";
  return lines + "Hub certificate request (CSR): " + request + "\n\n";
}

std::string Section(const std::string& title, const std::string& json) {
  return "--- " + title + " ---\n" + json + "\n\n";
}

// The hub's certificate and slot 1 get a section whether or not their files exist, so that a
// missing one shows in the report. Slot 2 is optional and is left out when it has no file.
std::string CertificateSections(const HubCertPaths& paths, const std::string& hubOptions) {
  const auto inspect = [&](const std::string& path, const char* label, bool asHub) {
    return CertInspect::InspectInstalledFile(path, label, asHub, paths, hubOptions);
  };
  std::string sections = Section("Hub certificate (" + CertLayout::DisplayPath(paths.folder, paths.opr) + ")",
                                 inspect(paths.opr, "hub", /*asHub=*/true));
  sections += Section("Issuer slot 1", inspect(paths.issuer1, "iss-1", /*asHub=*/false));
  if (IsRegularFile(paths.issuer2)) {
    // A repeated slot is named as such, so that a reader doesn't count two CAs where the hub
    // trusts one.
    const char* title =
        SlotTwoRepeatsSlotOne(paths) ? "Issuer slot 2 (the same certificate as slot 1)" : "Issuer slot 2";
    sections += Section(title, inspect(paths.issuer2, "iss-2", /*asHub=*/false));
  }
  return sections;
}

// Each event takes one line, its parts two spaces apart. The issuer is added only when known, and
// the fix is written only along with a cause: cause "A" and fix "B" end the line with "  A. B".
std::string EventLines() {
  std::string lines = "--- Recent BACnet/SC connection events (oldest first) ---\n";
  for (const ScConnectionEvent& event : ConnectionEventsSince(0)) {
    lines += event.time + "  " + event.kind + "  " + event.address + "  " + event.subject;
    if (!event.issuer.empty()) lines += " (issuer " + event.issuer + ")";
    lines += "  " + event.detail;
    if (!event.cause.empty()) lines += "  " + event.cause + ". " + event.fix;
    lines += "\n";
  }
  return lines;
}

}  // namespace

void Portal::Diagnostics(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const {
  const std::string events = EventsJson(GetQueryNumber(request, "after"));
  // The log explains a failed handshake by this too, while it lasts.
  const std::string unnamedHost = config_.unnamedDialledHost ? config_.unnamedDialledHost() : "";
  // The list of devices can run to megabytes: what comes before it is put in front of it, where it was written.
  std::string before;
  // The empty value leaves "connected" as a name still waiting for its value, which is the list
  // that ConnectedDevices gives. The list must therefore come directly after this text, and
  // "unnamedHost" only after the list. With no events and no devices, the members are "events"
  // with [], "connected" with [] and "unnamedHost" with its string.
  JsonAppendField(JsonAppendField(before, "events", events), "connected", "");
  std::string members = ConnectedDevices();
  members.insert(0, before);
  JsonAppendField(members, "unnamedHost", JsonString(unnamedHost));
  // insert returns the string itself, so both braces go onto the same buffer.
  members.insert(0, "{") += "}";
  SendJson(response, HttpStatus::kOk, std::move(members));
}

void Portal::SupportReport(const QVRSc::HttpRequest& request, QVRSc::HttpResponse& response) const {
  const HubCertPaths paths = config_.hubCertPaths();
  std::string report = ReportPreamble();
  report += IdentityLines(config_);
  // Only passwordProtectedKey is taken from the gate, so the key's other facts are left at their
  // defaults. FolderLines finds out for itself whether there is a key file.
  report += FolderLines(paths, keyPasswordRule_.GateFor(request).passwordProtectedKey, config_.hubOptions);
  // The sections below are the folder's files, which may not be those that the hub serves.
  if (const std::string served = config_.servedFiles ? config_.servedFiles() : ""; !served.empty()) {
    report += "Certificate files in use: " + served + "\n\n";
  }
  // Look comes before Get, as in SetupInfo: it gets the current paths and time that the kept texts
  // depend on. Both methods share fileFacts_, so the name "reportSections" must not be used there
  // for another text.
  fileFacts_.Look(paths, clock_());
  report += fileFacts_.Get("reportSections", [&] { return CertificateSections(paths, config_.hubOptions); });
  // The list of devices can run to megabytes: the report is written around it, where it was written.
  std::string devices = ConnectedDevices();
  // The first part of the report and the heading go in front of the list in one insertion, so that
  // the list is shifted only once.
  devices.insert(0, report + "--- Connected devices ---\n") += "\n\n";
  devices += EventLines();
  // The type and the caching rule are set with an empty body, and the finished text is then moved
  // in, which spares a copy of it.
  SendContent(response, kPlainTextType, {}, kNoStore);
  response.body = std::move(devices);
}

std::string Portal::ConnectedDevices() const {
  // The fallback is an empty JSON list and not an empty string, because Diagnostics puts the
  // result directly after the name "connected".
  return config_.connectedDevicesJson ? config_.connectedDevicesJson() : "[]";
}

}  // namespace CertPortal
