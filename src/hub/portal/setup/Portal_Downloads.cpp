// What the page shows about the hub's certificates, and the files that it offers to save.

#include "common/Base64.h"
#include "common/CertText.h"
#include "common/Json.h"
#include "common/Text.h"
#include "hub/certs/FileAccessAdvice.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/inspect/CertInspect.h"
#include "hub/certs/tools/HubRequest.h"
#include "hub/http/Answers.h"
#include "hub/portal/setup/Portal.h"
#include "platform/FileReading.h"

namespace CertPortal {
namespace {

using CertLayout::HubCertPaths;
using QVRSc::HttpRequest;
using QVRSc::HttpResponse;

std::string PathJson(const HubCertPaths& paths, const std::string& path) {
  return JsonString(CertLayout::DisplayPath(paths.folder, path));
}

// Two members describe the connection and come from the request: whether it is from this computer
// and whether it came over HTTPS. The others are the rule's judgement, passed on as it is.
std::string GateJson(const KeyPasswordGate& gate, const HttpRequest& request) {
  return JsonObjectOf({
      {"passwordProtectedKey", JsonBool(gate.passwordProtectedKey)},
      {"allowedWithoutPassword", JsonBool(gate.allowedWithoutPassword)},
      {"youAreLoopback", JsonBool(request.loopback)},
      {"tls", JsonBool(request.https)},
      {"keyPresent", JsonBool(gate.keyPresent)},
      {"explanation", JsonString(gate.explanation)},
      {"keyDenied", JsonBool(gate.keyDenied)},
  });
}

// The pending key counts too: a hub whose new key waits for its certificate does have a key.
bool HasKey(const HubCertPaths& paths) { return IsRegularFile(paths.key) || IsRegularFile(paths.pendingKey); }

bool KeyIsEncrypted(const HubCertPaths& paths) { return IsEncryptedKeyText(ReadWholeFile(paths.key)); }

std::string HubCertificateJson(const HubCertPaths& paths, const std::string& hubOptions) {
  return JsonObjectOf({
      {"present", JsonBool(IsRegularFile(paths.opr))},
      {"path", PathJson(paths, paths.opr)},
      {"items", CertInspect::InspectInstalledFile(paths.opr, "Hub certificate (opr-hub.pem)", /*asHub=*/true, paths,
                                                  hubOptions)},
  });
}

// The url must stay the path under which Portal::Routes lists HubRequest, since the page downloads
// from it.
std::string HubRequestJson(const HubCertPaths& paths) {
  return JsonObjectOf({
      {"present", JsonBool(IsRegularFile(paths.csr))},
      {"path", PathJson(paths, paths.csr)},
      {"url", JsonString("/api/hub/request")},
  });
}

// The caller must pass the path that belongs to `slot`: the number makes only the label, "Issuer
// slot 2 (iss-2.pem)" for 2, and decides whether "sameAsSlot1" is there. Slot 1 never has that
// member.
std::string IssuerJson(const HubCertPaths& paths, int slot, const std::string& path, const std::string& hubOptions) {
  const std::string label = Format("Issuer slot %d (iss-%d.pem)", slot, slot);
  std::string members;
  JsonAppendField(members, "slot", std::to_string(slot));
  JsonAppendField(members, "present", JsonBool(IsRegularFile(path)));
  JsonAppendField(members, "path", PathJson(paths, path));
  JsonAppendField(members, "items", CertInspect::InspectInstalledFile(path, label, /*asHub=*/false, paths, hubOptions));
  // A response with one issuer fills both slots: the hub then trusts one CA, not two.
  if (slot == 2) JsonAppendField(members, "sameAsSlot1", JsonBool(SlotTwoRepeatsSlotOne(paths)));
  return JsonObject(members);
}

// Slot 1 is listed even without a file, with "present" false, so the array has one or two entries
// and is never empty.
std::string IssuersJson(const HubCertPaths& paths, const std::string& hubOptions) {
  std::string issuers = IssuerJson(paths, 1, paths.issuer1, hubOptions);
  if (IsRegularFile(paths.issuer2)) JsonAppend(issuers, IssuerJson(paths, 2, paths.issuer2, hubOptions));
  return JsonArray(issuers);
}

// The name belongs to the certificate, which the link owns: it must not be freed, and is used only
// while the link lives.
std::string LinkJson(const CertStore::ChainLink& link) {
  return JsonObjectOf({{"subject", JsonString(NameText(X509_get_subject_name(link.certificate.get())))},
                       {"file", JsonString(link.file)}});
}

// What a device must trust to verify the hub: the root that the hub's certificate leads to, which the hub may not
// hold, and the CAs between them, which the hub sends with its own certificate.
std::string DeviceTrustJson(const HubCertPaths& paths) {
  // The chain owns the certificates, so it has to stay in scope as long as `top` is used. Suppose
  // the hub's certificate leads to one intermediate CA whose root the hub lacks: "levels" then has
  // that CA alone, "reachesRoot" is false, and "missingRoot" is the issuer named in the CA's
  // certificate.
  const CertStore::HubChain chain = CertStore::ChainAboveHub(paths);
  std::string levels;
  for (const CertStore::ChainLink& link : chain.links) JsonAppend(levels, LinkJson(link));
  // Null when not even the hub's direct issuer was found. "missingRoot" is then empty and
  // "heldRoot" null, as there is no last link to tell what lies above it.
  const X509* top = chain.links.empty() ? nullptr : chain.links.back().certificate.get();
  return JsonObjectOf({
      {"levels", JsonArray(levels)},
      {"reachesRoot", JsonBool(chain.ReachesRoot())},
      // The CA above the last one that the hub's certificate leads to, when that is no root.
      {"missingRoot", JsonString(top && !chain.ReachesRoot() ? NameText(X509_get_issuer_name(top)) : "")},
      // A root that the hub holds all the same: the missing CA then most likely lies between it and the last link.
      {"heldRoot",
       top && !chain.ReachesRoot() && !chain.otherRoots.empty() ? LinkJson(chain.otherRoots.front()) : "null"},
  });
}

// An incomplete chain gives an empty text and not its topmost CA, because an intermediate must not
// be offered under the name "ca-root". IssuerDownload turns the empty text into a 404.
std::string RootPem(const HubCertPaths& paths) {
  const CertStore::HubChain chain = CertStore::ChainAboveHub(paths);
  return chain.ReachesRoot() ? CertStore::CertificatePem(chain.links.back().certificate.get()) : std::string();
}

// Empty when the text holds no certificate block.
std::string FirstCertificateAsDer(std::string_view pem) {
  constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
  const size_t begin = pem.find(kBegin);
  const size_t end = pem.find("-----END CERTIFICATE-----");
  // Both markers must be there, with the end after the whole begin marker, which is 27 characters
  // long. Without the last test, an end marker that comes first would make the second substr below
  // start past its text, and that throws.
  if (begin == std::string_view::npos || end == std::string_view::npos || end < begin + kBegin.size()) return {};

  // Cutting at the end marker first lets the second cut count from the start of the text: with the
  // begin marker at 0 and the end marker at 92, characters 27 to 91 remain.
  std::string base64(pem.substr(0, end).substr(begin + kBegin.size()));
  // PEM breaks its base64 into lines, so line ends and spaces are taken out to give the decoder
  // one unbroken run.
  std::erase_if(base64, [](char character) { return character == '\r' || character == '\n' || character == ' '; });
  return Base64Decode(base64);
}

// The name comes from the URL and is only compared with this list, never joined to a folder:
// "../other.pem" matches nothing and gives an empty result. The .cer names give the same
// certificates as DER, and for slot 1 only the first one in the file. A name added here also needs
// an ending that IssuerDownload gives the right content type.
std::string IssuerFile(const HubCertPaths& paths, const std::string& name) {
  if (name == "iss-1.pem") return ReadWholeFile(paths.issuer1);
  if (name == "iss-2.pem") return ReadWholeFile(paths.issuer2);
  if (name == "iss-1.cer") return FirstCertificateAsDer(ReadWholeFile(paths.issuer1));
  if (name == "ca-root.pem") return RootPem(paths);
  if (name == "ca-root.cer") return FirstCertificateAsDer(RootPem(paths));
  return {};
}

// The name goes between quotes without escaping, so callers may pass only names that they have
// recognised: IssuerDownload calls this after its lookup has found content, and HubRequest's name
// is a constant.
void AddFileName(HttpResponse& response, const std::string& name) {
  response.headers.emplace_back("content-disposition", "attachment; filename=\"" + name + "\"");
}

void SendAttachment(const std::string& name, std::string_view contentType, std::string_view body,
                    HttpResponse& response) {
  AddFileName(response, name);
  SendContent(response, contentType, body, kNoStore);
}

// null when the hub took the adapter that it was given, or was given none.
std::string PassedOverAdapterJson(const Config& config) {
  // This is the bare JSON word null, which the page can tell from an object; it must not go
  // through JsonString.
  if (config.passedOverAdapter.empty()) return "null";
  return JsonObjectOf(
      {{"setting", JsonString(config.passedOverAdapter)}, {"reason", JsonString(config.passedOverAdapterReason)}});
}

}  // namespace

// A missing slot 2 is no repeat: it ends the test before either file is read. The certificates are
// compared, not the paths. Both the support report and the setup page take their answer from here.
bool SlotTwoRepeatsSlotOne(const HubCertPaths& paths) {
  return IsRegularFile(paths.issuer2) &&
         CertStore::SameCertificates(ReadWholeFile(paths.issuer2), ReadWholeFile(paths.issuer1));
}

// Only the gate is the request's own: the rest is kept for a moment, as clients may ask as often as they like.
void Portal::SetupInfo(const HttpRequest& request, HttpResponse& response) const {
  const HubCertPaths paths = config_.hubCertPaths();
  // Look goes before the first Get, with the paths that the lambdas below use as well, so that all
  // kept values are of the same folder.
  fileFacts_.Look(paths, clock_());
  // The name is the key under which a text is kept, and `make` is there to produce it when none
  // is. Two different values must therefore never share a name, and nothing that depends on the
  // request may go through here, since the next client would be given it.
  const auto kept = [this](const char* name, const std::function<std::string()>& make) -> const std::string& {
    return fileFacts_.Get(name, make);
  };
  // Only strings can be kept, so a yes or no is stored as its JSON text and turned back into a
  // bool by comparing it with the text for true. The same goes for the two below.
  const bool hasKey = kept("hasKey", [&] { return JsonBool(HasKey(paths)); }) == JsonBool(true);
  const bool keyEncrypted = kept("keyEncrypted", [&] { return JsonBool(KeyIsEncrypted(paths)); }) == JsonBool(true);
  // Only whether there is advice matters here: its presence means that the hub's user may not read
  // the key. The gate needs this apart from `keyEncrypted`, because a key that can't be read
  // doesn't show whether it has a password.
  const bool keyDenied = kept("keyDenied", [&] {
                           return JsonBool(AdviseOnReadDenial(paths.key, /*secret=*/true).has_value());
                         }) == JsonBool(true);
  // The optional hooks are tested before each call, because calling an empty std::function throws.
  // A hub that sets none of them gets empty strings here, which the members use for "nothing to
  // tell".
  const std::string info = JsonObjectOf({
      {"app", JsonString(config_.productName)},
      {"version", JsonString(config_.version)},
      {"stack", JsonString(config_.stackVersion)},
      {"deviceName", JsonString(config_.deviceName)},
      {"deviceInstance", std::to_string(config_.deviceInstance)},
      {"scPort", std::to_string(config_.scPort)},
      {"hubUris", kept("hubUris", [this] { return JsonArrayOf(config_.hubUris(), JsonString); })},
      {"passedOverAdapter", PassedOverAdapterJson(config_)},
      {"unnamedHost", JsonString(config_.unnamedDialledHost ? config_.unnamedDialledHost() : std::string())},
      {"certDir", JsonString(paths.folder)},
      {"layout", JsonString(CertLayout::KindName(paths))},
      {"hubPortFolder", JsonString(paths.portFolder)},
      {"gate", GateJson(keyPasswordRule_.GateFor(request, hasKey, keyEncrypted, keyDenied), request)},
      {"hubCertificate", kept("hubCertificate", [&] { return HubCertificateJson(paths, config_.hubOptions); })},
      {"certificateForOtherKey",
       kept("certificateForOtherKey",
            [this] {
              // This one is kept, unlike the two hooks that follow, so a change in its answer may
              // show a moment late.
              return JsonString(config_.certificateForOtherKey ? config_.certificateForOtherKey() : std::string());
            })},
      // Not kept: the hub reads its files anew at a reload, though the files stay as they are.
      {"servedFiles", JsonString(config_.servedFiles ? config_.servedFiles() : std::string())},
      {"tlsRefusal", JsonString(config_.tlsRefusal ? config_.tlsRefusal() : std::string())},
      {"hubRequest", kept("hubRequest", [&] { return HubRequestJson(paths); })},
      {"issuers", kept("issuers", [&] { return IssuersJson(paths, config_.hubOptions); })},
      {"deviceTrust", kept("deviceTrust", [&] { return DeviceTrustJson(paths); })},
      {"generateCsrArguments", JsonString(ToolArguments(config_.hubOptions, "--generate-csr"))},
  });
  SendJson(response, HttpStatus::kOk, info);
}

void Portal::IssuerDownload(const std::string& name, HttpResponse& response) const {
  std::string content = IssuerFile(config_.hubCertPaths(), name);
  // An empty content covers several cases with one 404: a name that is not on the list, a root
  // that the hub's chain does not reach, and a text with no certificate block to convert.
  if (content.empty()) {
    return SendError(response, HttpStatus::kNotFound, name + " is not there", "The hub has no such issuer file.");
  }
  response.status = HttpStatus::kOk;
  // The ending decides the type, in step with IssuerFile: .cer names carry DER, the others PEM
  // text.
  response.contentType = name.ends_with(".cer") ? "application/pkix-cert" : "application/x-pem-file";
  response.body = std::move(content);
  AddFileName(response, name);
  AddNoSniff(response);
}

void Portal::HubRequest(HttpResponse& response) const {
  std::string zip;
  std::string error;
  // Each failure to build the zip is answered as a missing request, with the command that makes
  // one. The builder's own reason goes along as `error`, so that a different cause can still be
  // seen.
  if (!CertTool::BuildCariRequest(config_.hubCertPaths(), zip, error, config_.hubOptions)) {
    return SendError(response, HttpStatus::kNotFound, "the hub has no certificate request yet",
                     "Run the hub once with " + ToolArguments(config_.hubOptions, "--generate-csr") +
                         " (see the manual), then reload this page.",
                     error);
  }
  SendAttachment(CertTool::kRequestZipName, "application/zip", zip, response);
}

}  // namespace CertPortal
