#include "hub/certs/inspect/Inspection.h"

#include <openssl/err.h>

#include <algorithm>

#include "common/Json.h"
#include "common/Text.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/cari/CariZip.h"
#include "hub/certs/inspect/CertificateChecks.h"
#include "hub/certs/inspect/CrossChecks.h"
#include "hub/certs/inspect/FilePlace.h"
#include "hub/certs/inspect/Recognition.h"
#include "hub/certs/tools/CariResponse.h"
#include "platform/Files.h"

namespace CertInspect {
namespace {

constexpr std::string_view kZipMark = "PK\x03\x04";

// Longer than any path that CARI allows. A zip's may have 65535 octets, which every item and match check would repeat.
constexpr size_t kMaxPathInLabel = 512;
// CARI sets errors.txt no limit. A 16 kB zip can hold 16 MiB of control characters, which JSON spells in six each.
constexpr size_t kMaxNoteInField = 64 * 1024;

// What the names in a CARI tree say about it.
struct CariSurvey {
  bool isValid = false;
  bool isResponse = false;
  std::vector<std::string> problems;
  std::vector<Cari::CsrEntry> requests;
};

CariSurvey Survey(const Cari::Tree& tree) {
  CariSurvey survey;
  survey.isValid = Cari::Validate(tree, /*asResponse=*/true, survey.problems);
  survey.isResponse = std::ranges::any_of(tree.files, [](const auto& file) {
    return file.first.find("/opr-") != std::string::npos || file.first.starts_with("cert1/issuer/");
  });
  survey.requests = Cari::Inventory(tree);
  return survey;
}

std::string CariJson(const Cari::Tree& tree, const CariSurvey& survey) {
  std::string entries;
  for (const std::string& folder : tree.folders) JsonAppend(entries, JsonString(folder + "/"));
  for (const auto& [path, content] : tree.files) {
    JsonAppend(entries, JsonString(path + " (" + std::to_string(content.size()) + " bytes)"));
  }
  return JsonObjectOf({{"valid", JsonBool(survey.isValid)},
                       {"response", JsonBool(survey.isResponse)},
                       {"csrCount", std::to_string(survey.requests.size())},
                       {"files", JsonArray(entries)},
                       {"problems", JsonArrayOf(survey.problems, JsonString)}});
}

std::string PortContentsText(const Cari::Tree& tree, const Cari::CsrEntry& entry) {
  std::string text = "csr-" + entry.name + ".pem";
  if (tree.files.contains(entry.oprPath)) text += " + opr-" + entry.name + ".pem";
  if (!entry.keyPath.empty()) text += " + key-" + entry.name + ".pem";
  if (entry.isHubPort) text += " (hub port)";
  if (entry.hasRouter) text += " (router)";
  return text;
}

// The Mac's own files are named, so that no one takes them for a fault of the CA's or looks for them on the hub.
void NoteMacFiles(Item& item, const Cari::Tree& tree) {
  constexpr size_t kNamed = 3;
  std::vector<std::string_view> mac;
  for (const auto& [path, content] : tree.files) {
    if (Cari::IsMacOwn(path)) mac.push_back(path);
  }
  if (mac.empty()) return;
  std::string named;
  for (size_t index = 0; index < std::min(mac.size(), kNamed); ++index) {
    if (index != 0) named += ", ";
    named += LogSafeText(mac[index], kMaxPathInLabel);
  }
  if (mac.size() > kNamed) named += Format(" and %zu more", mac.size() - kNamed);
  item.Inform("The Mac's own files",
              named +
                  ": macOS adds these to a zip that it makes (__MACOSX/, ._<name> and .DS_Store keep Finder's "
                  "attributes and folder settings). They are no part of CARI, and the hub leaves them alone");
}

void FillCariItem(Item& item, const Cari::Tree& tree, const CariSurvey& survey) {
  item.AddField("Devices / CSRs", std::to_string(survey.requests.size()) + " CSR(s)");
  for (const Cari::CsrEntry& entry : survey.requests) {
    item.AddField(entry.deviceFolderName + "/" + entry.portFolderName, PortContentsText(tree, entry));
  }
  for (const char* name : {"errors.txt", "request-notes.txt", "response-notes.txt"}) {
    const auto file = tree.files.find(std::string("cert1/") + name);
    if (file == tree.files.end()) continue;
    const std::string& note = file->second;
    std::string shown = note.substr(0, kMaxNoteInField);
    if (note.size() > kMaxNoteInField) shown.append("...");
    item.AddField(name, shown);
  }

  if (const Cari::RootProblem root = Cari::FindRootProblem(tree); !root.problem.empty()) {
    item.Fail("CARI layout", root.problem, root.fix);
  } else if (survey.isValid) {
    item.Pass("CARI layout", "every file and folder has a name Annex AA.2 allows");
  } else if (survey.isResponse) {
    // The install takes the certificate and its issuers wherever the names let it find them.
    item.Warn("CARI layout", survey.problems.front(),
              "The hub can still take it; a device may not. Ask the CA to keep to the names of Annex AA.2.");
  } else {
    item.Fail("CARI layout", survey.problems.front(),
              "Fix the names in the zip (see all problems below) and make it again.");
  }
  NoteMacFiles(item, tree);
  // A CA may leave the request out of its response: the install looks only for the certificate and its issuers.
  if (survey.requests.empty() && !survey.isResponse) {
    item.Fail("Has CSRs", "no csr-<name>.pem in any port folder",
              "Each device-<instance>/port-<id>/ folder needs a csr-<name>.pem.");
  }
}

// A request zip left over from a key that was moved away again would have the CA sign a key that the hub no longer
// holds, and the response would be refused after the wait for it.
void CheckRequestIsForHubKey(Item& item, const Cari::Tree& tree, const CariSurvey& survey,
                             const CertLayout::HubCertPaths& paths, const HubFacts& hub) {
  constexpr const char* kName = kForHubKeyCheck;
  if (survey.isResponse || paths.kind != CertLayout::LayoutKind::cari || !PathExists(paths.key)) return;
  const CertTool::HubKeys keys = CertTool::LoadHubKeys(paths);
  for (const Cari::CsrEntry& entry : survey.requests) {
    if (!entry.isHubPort || entry.deviceInstance != paths.deviceInstance) continue;
    const OpenSsl::RequestPtr request = CertStore::ParseRequest(tree.files.at(entry.csrPath));
    if (!request) continue;  // its own item says what is wrong with it
    const EVP_PKEY* publicKey = X509_REQ_get0_pubkey(request.get());
    const bool matches = CertStore::SameKey(publicKey, keys.current.get()) ||
                         CertStore::SameKey(publicKey, keys.pending.get()) ||
                         CertStore::SameKey(publicKey, keys.request.get());
    ERR_clear_error();
    if (matches) {
      item.Pass(kName, entry.csrPath + " is the request of this hub's key");
      continue;
    }
    item.Fail(kName,
              entry.csrPath + " is not a request of this hub's key (" +
                  CertLayout::DisplayPath(paths.folder, paths.key) +
                  "): it was made for another key, perhaps one that was moved away since, and a certificate signed "
                  "from it would not fit",
              "Make the request zip again from the hub's own request: Vornholt-BACnet-SC-Hub " +
                  ToolArguments(hub.hubOptions, "--generate-csr") +
                  " keeps key-hub.pem and csr-hub.pem and writes hub-cari-request.zip anew.");
  }
}

bool IsPemPath(std::string_view path) {
  const std::string_view fileName = Cari::FileName(path);
  return fileName.ends_with(".pem") && fileName != ".pem" && !Cari::IsMacOwn(path);
}

Inspection InspectZip(std::string_view zip, const std::string& label, const CertLayout::HubCertPaths& paths,
                      const HubFacts& hub) {
  Findings findings;
  Item& cariItem = findings.Add(Kind::cari, label);
  Cari::Tree tree;
  if (std::string error; !Cari::ReadZip(zip, tree, error)) {
    cariItem.Fail(kReadableZipCheck, error, "A CARI file is a plain zip (stored or deflate) of a cert1/ folder.");
    return {findings.Finish(label), "a zip file that can't be read as CARI", "{}"};
  }

  const CariSurvey survey = Survey(tree);
  FillCariItem(cariItem, tree, survey);
  CheckRequestIsForHubKey(cariItem, tree, survey, paths, hub);
  for (const auto& [path, content] : tree.files) {
    if (IsPemPath(path)) InspectBytes(findings, content, LogSafeText(path, kMaxPathInLabel));
  }
  HubTrust trust(paths, hub);
  trust.ConsiderResponse(paths, zip);
  CrossCheckItems(findings, trust, /*asHub=*/false);
  return {findings.Finish(label),
          Format("a CARI %s (ANSI/ASHRAE 135-2024 Annex AA.2)", survey.isResponse ? "response" : "request"),
          CariJson(tree, survey), survey.isResponse};
}

std::string DetectedText(const ItemList& items) {
  // A .pfx is one file, whatever it holds: its items follow the one that says whether it opened.
  if (!items.empty() && items.front().kind == Kind::pkcs12) return "a PKCS#12 / .pfx file";
  if (items.size() != 1) return std::to_string(items.size()) + " items";
  switch (items.front().kind) {
    case Kind::certificate:
      return IsCa(items.front()) ? "a CA (issuer) certificate" : "a certificate";
    case Kind::csr:
      return "a certificate signing request (CSR)";
    case Kind::privateKey:
      return "a private key";
    case Kind::encryptedPrivateKey:
      return "a password-protected private key";
    case Kind::crl:
      return "a certificate revocation list";
    default:
      return "an unrecognised file";
  }
}

}  // namespace

Inspection InspectFile(std::string_view octets, const std::string& name, const CertLayout::HubCertPaths& paths,
                       const HubFacts& hub) {
  const std::string label = name.empty() ? "the file" : name;
  if (octets.starts_with(kZipMark)) return InspectZip(octets, label, paths, hub);

  Findings findings;
  InspectBytes(findings, octets, label);
  CrossCheckItems(findings, HubTrust(paths, hub), /*asHub=*/false);
  Inspection inspection;
  inspection.items = findings.Finish(label);
  inspection.detected = DetectedText(inspection.items);
  return inspection;
}

}  // namespace CertInspect
