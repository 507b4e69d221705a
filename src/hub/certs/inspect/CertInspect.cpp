#include "hub/certs/inspect/CertInspect.h"

#include <algorithm>

#include "common/Json.h"
#include "common/Text.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Validation.h"
#include "hub/certs/inspect/CertificateChecks.h"
#include "hub/certs/inspect/CrossChecks.h"
#include "hub/certs/inspect/Inspection.h"
#include "hub/certs/inspect/Recognition.h"
#include "hub/certs/inspect/Report.h"
#include "hub/certs/tools/CariResponse.h"
#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/IssuerChange.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertInspect {

namespace {

// What --import-cari would make of a CA's response, so that the report never passes what the import refuses.
Check ImportCheck(const CertLayout::HubCertPaths& paths, std::string_view zip) {
  constexpr char kName[] = "Installs on this hub";
  if (std::string reason; !CertTool::WouldImportCari(paths, zip, reason)) {
    return {kName, Status::fail, "--import-cari would refuse it: " + reason, CertTool::ResponseRefusalFix(reason)};
  }
  // The install asks before it stops trusting an issuer, and so does this check.
  CertTool::ResponseFiles files;
  std::string ignored;
  if (CertTool::CheckResponse(paths, zip, files, ignored)) {
    if (const CertTool::IssuerChange change = CertTool::JudgeIssuerChange(paths, files); change.DropsIssuers()) {
      return {kName, Status::warn, CertTool::IssuerChangeWarning(change),
              "Install it only if those devices are to get certificates from the new CA: --import-cari asks first "
              "on a terminal, and installs it from a script only with --replace-issuers; the page asks before it "
              "installs."};
    }
  }
  return {kName, Status::pass, "--import-cari would install it", ""};
}

// A certificate for one of the hub's keys is the hub's own: dropped where the response zip goes, it is most likely what
// a CA handed back without the zip.
const char* HubKeyOfItems(const ItemList& items, const CertLayout::HubCertPaths& paths) {
  for (const Item& item : items) {
    if (item.kind != Kind::certificate || !item.certificate || IsCa(item)) continue;
    if (const char* key = CertTool::HubKeyOf(paths, item.certificate.get())) return key;
  }
  return nullptr;
}

// Only CA certificates: dropped where the response zip goes, most likely the CA's half of what a CA handed back alone.
bool HoldsOnlyIssuers(const ItemList& items) {
  return !items.empty() && std::ranges::all_of(items, [](const Item& item) { return IsCa(item); });
}

// For a missing issuer slot, the other slot where it holds a CA's certificate; empty otherwise.
std::string OtherIssuerWithCa(const std::string& path, const CertLayout::HubCertPaths& paths) {
  const std::string& other = path == paths.issuer1 ? paths.issuer2 : path == paths.issuer2 ? paths.issuer1 : path;
  if (other == path) return {};
  const CertStore::CertificateList certificates = CertStore::FindPemCertificates(ReadWholeFile(other));
  const bool holdsCa = std::ranges::any_of(
      certificates, [](const OpenSsl::X509Ptr& certificate) { return X509_check_ca(certificate.get()) != 0; });
  return holdsCa ? other : std::string();
}

}  // namespace

std::string InspectFileReport(std::string_view octets, const std::string& path, const CertLayout::HubCertPaths& paths,
                              bool& failed, const HubFacts& hub) {
  Inspection inspection = InspectFile(octets, path, paths, hub);
  if (inspection.cariResponse) inspection.items.front().checks.push_back(ImportCheck(paths, octets));
  // Without the hub's folder nothing could be held against the hub, which a pass would hide.
  if (!hub.missingFolder.empty() && !inspection.items.empty()) {
    inspection.items.front().checks.push_back({"Hub's certificate folder", Status::fail,
                                               hub.missingFolder + ", so nothing was checked against the hub",
                                               hub.missingFolderFix});
  }
  failed = CountProblems(inspection.items) > 0;
  return (path.empty() ? "The file" : path) + " is " + inspection.detected + ". " + SummaryLine(inspection.items) +
         "\n" + ItemsToText(inspection.items);
}

FilePlace WhereFileGoes(std::string_view octets, const CertLayout::HubCertPaths& paths) {
  const Inspection inspection = InspectFile(octets, {}, paths);
  return WhereItGoes(octets, inspection.items, inspection.cariResponse, paths);
}

std::string InspectUploadJson(std::string_view octets, const std::string& name, const CertLayout::HubCertPaths& paths,
                              const InstallCheck& installCheck, bool forInstall, const HubFacts& hub) {
  if (octets.empty()) {
    return R"({"detected":"nothing","summary":"the upload was empty - choose a file or paste its text","items":[]})";
  }
  Inspection inspection = InspectFile(octets, name, paths, hub);
  std::string members;
  if (!inspection.cariJson.empty()) JsonAppendField(members, "cari", inspection.cariJson);
  const bool isZip = !inspection.items.empty() && inspection.items.front().kind == Kind::cari;
  if (installCheck && isZip && (forInstall || inspection.cariResponse)) {
    Check check = installCheck(octets);
    JsonAppendField(members, "install", CheckToJson(check));
    inspection.items.front().checks.push_back(std::move(check));
  }
  if (forInstall && !isZip) {
    if (const char* key = HubKeyOfItems(inspection.items, paths)) {
      JsonAppendField(members, "hubKey", JsonString(key));
    } else if (HoldsOnlyIssuers(inspection.items)) {
      JsonAppendField(members, "issuer", JsonBool(true));
    }
  }
  if (forInstall) {
    if (const FilePlace place = WhereItGoes(octets, inspection.items, inspection.cariResponse, paths);
        !place.what.empty()) {
      JsonAppendField(members, "elsewhere",
                      JsonObjectOf({{"what", JsonString(place.what)}, {"where", JsonString(place.where)}}));
    }
  }
  JsonAppendField(members, "detected", JsonString(inspection.detected));
  JsonAppendField(members, "summary", JsonString(SummaryLine(inspection.items)));
  JsonAppendField(members, "items", ItemsToJson(inspection.items));
  return JsonObject(members);
}

std::string InspectInstalledFile(const std::string& path, const std::string& label, bool asHub,
                                 const CertLayout::HubCertPaths& paths, const std::string& hubOptions) {
  Findings findings;
  if (const std::string octets = ReadWholeFile(path); !octets.empty()) {
    InspectBytes(findings, octets, label);
    CrossCheckItems(
        findings,
        HubTrust(paths, {.dialledUri = {}, .hubOptions = hubOptions, .missingFolder = {}, .missingFolderFix = {}}),
        asHub);
  } else if (const std::optional<FileAccessAdvice> denied = AdviseOnReadDenial(path, /*secret=*/false)) {
    // A file that is there is kept: a new key and certificate in its place would be a new identity.
    findings.Add(Kind::missing, label).Fail("Readable", denied->Cause("\"" + label + "\"", path), denied->fix + ".");
  } else if (const std::string other = OtherIssuerWithCa(path, paths); !other.empty()) {
    // The hub trusts the CA in the other slot alone: with one CA, both slots hold it.
    findings.Add(Kind::missing, label)
        .Warn("Present",
              "\"" + path + "\" is missing or empty; the hub trusts the CA in " +
                  CertLayout::DisplayPath(paths.folder, other) + " alone",
              "Where the site has one CA, both issuer slots hold it: cp " + ShellWord(AbsolutePath(other)) + " " +
                  ShellWord(AbsolutePath(path)) +
                  ", then restart the hub. Nothing needs signing. Where it has two, put the other CA's certificate "
                  "there.");
  } else {
    findings.Add(Kind::missing, label)
        .Fail("Present", "\"" + path + "\" is missing or empty",
              "Run Vornholt-BACnet-SC-Hub " + ToolArguments(hubOptions, "--generate-csr") +
                  ", have your Certificate Authority sign the request, then install its response " +
                  InstallResponseWays(hubOptions) + ".");
  }
  return ItemsToJson(findings.Finish(label));
}

}  // namespace CertInspect
