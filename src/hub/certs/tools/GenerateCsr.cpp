/*
 * Makes a hub's private key and certificate signing request, or keeps the ones it finds, and packs
 * the request into a zip for a CA. GenerateCsr detects the layout, locks the folder, and lets the
 * key file's existence choose between KeepKeyAndRequest and CreateKeyAndRequest; both lead to
 * WriteRequestZip. The steps hand over through the files that HubCertPaths names, not through
 * memory, so the request has to be on disk before the zip is built. Each step returns false on
 * failure, which ends the run.
 */
#include <cstdio>

#include "common/Text.h"
#include "hub/certs/CertificateNames.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/tools/CertTools.h"
#include "hub/certs/tools/HubRequest.h"
#include "hub/certs/tools/ToolOutput.h"
#include "platform/FileReading.h"

namespace CertTool {
namespace {

using CertLayout::DisplayPath;
using CertLayout::HubCertPaths;
using CertLayout::JoinPath;

// Both texts are held in memory until both are complete, so a failure in making either one leaves
// no half of the pair on disk.
struct KeyAndRequest {
  std::string keyPem;
  std::string requestPem;
};

// Fills `sanText` for a new request; for a kept request the call serves only to reject a URI that
// can't be used. The hint about the expected form is added to whatever reason SubjectAltNames
// gives.
bool UsableNames(const std::string& hubUri, std::string& sanText) {
  std::string error;
  return SubjectAltNames(hubUri, sanText, error) ||
         PrintError("%s. Give --cert-hub-uri wss://<IPv4 address, [IPv6 address] or host name>:<port>/.",
                    error.c_str());
}

// `commonName` arrives already cut; `nameWasCut` only decides whether the note is printed. `made`
// is assigned only once the request exists.
bool MakeKeyAndRequest(const std::string& commonName, bool nameWasCut, const std::string& hubUri, KeyAndRequest& made) {
  const OpenSsl::KeyPtr key = GenerateP256Key();
  if (!key) return ReportError("could not generate an ECDSA P-256 key");

  std::string sanText;
  std::string error;
  if (!UsableNames(hubUri, sanText)) return false;
  if (nameWasCut) {
    std::printf(
        "Note: the device name is longer than the 64 characters a certificate's CN holds; the request uses \"%s\".\n",
        commonName.c_str());
  }
  const OpenSsl::RequestPtr request = MakeCsr(key.get(), commonName, sanText, error);
  if (!request) return ReportError(error);

  made = {CertStore::PrivateKeyPem(key.get()), CertStore::RequestPem(request.get())};
  // An empty text means that the conversion failed, so neither may reach the disk.
  if (made.keyPem.empty() || made.requestPem.empty())
    return ReportError("could not write the key or the request as PEM");
  return true;
}

bool CreateKeyAndRequest(const HubCertPaths& paths, const std::string& deviceName, const std::string& hubUri) {
  // Any difference from the device name counts as a cut: a name of 70 characters comes back as 64,
  // differs, and brings up the note.
  const std::string commonName(CommonName(deviceName));
  KeyAndRequest made;
  if (!MakeKeyAndRequest(commonName, commonName != deviceName, hubUri, made)) return false;

  const std::string marker = JoinPath(JoinPath(paths.folder, paths.portFolder), CertLayout::kHubMarker);
  if (const std::error_code error = FileOperations::Disk().CreateFolders(marker)) {
    return PrintError("could not create \"%s\" (%s).", marker.c_str(), error.message().c_str());
  }
  // The key goes first and readable by its owner only; if that fails, the request is not written.
  // A key without a request makes the next run stop in KeepKeyAndRequest.
  if (!WriteToolFile(paths.key, made.keyPem, FileAccess::ownerOnly) || !WriteToolFile(paths.csr, made.requestPem)) {
    return false;
  }
  std::printf("Made a new private key and certificate signing request for this hub (CN=%s):\n", commonName.c_str());
  std::printf("  %s   the private key - KEEP PRIVATE\n", DisplayPath(paths.folder, paths.key).c_str());
  std::printf("  %s   the request\n", DisplayPath(paths.folder, paths.csr).c_str());
  return true;
}

// A --cert-hub-uri that the kept request does not name would be lost without a word: the CA would sign the old names.
bool RequestNamesTheHubUri(const HubCertPaths& paths, const std::string& hubUri, const std::string& hubOptions) {
  // The names themselves are not needed here, only the check that the URI is usable.
  if (std::string sanText; !UsableNames(hubUri, sanText)) return false;
  const OpenSsl::RequestPtr request = CertStore::ParseRequest(ReadWholeFile(paths.csr));
  if (!request) return true;  // the request zip's own check names that fault
  const CertificateNames names = NamesOf(request.get());
  const std::string host = UnnamedDialledHost(hubUri, names);
  // Empty means that the request already covers the host of the URI.
  if (host.empty()) return true;
  return PrintError(
      "this hub already has a key and a certificate signing request, \"%s\", and keeps them; that request does not "
      "name %s (it names %s), so --cert-hub-uri %s was not used and no request zip was written. For a request that "
      "names it, move key-hub.pem and csr-hub.pem away and run Vornholt-BACnet-SC-Hub %s --cert-hub-uri %s again: "
      "the manual says how in section 3, \"A request with other names\".",
      DisplayPath(paths.folder, paths.csr).c_str(), host.c_str(), names.ListText().c_str(), hubUri.c_str(),
      ToolArguments(hubOptions, "--generate-csr").c_str(), ShellWord(hubUri).c_str());
}

// A key is never overwritten: a certificate for it may be on its way from the CA.
bool KeepKeyAndRequest(const HubCertPaths& paths, const std::string& hubUri, bool hubUriGiven,
                       const std::string& hubOptions) {
  // The caller has found the key, so only the request can be absent, and then there is nothing to
  // pack.
  if (!PathExists(paths.csr)) {
    return PrintError(
        "\"%s\" exists but there is no certificate signing request next to it. Not overwriting the key. To start "
        "again, move the key away and run Vornholt-BACnet-SC-Hub %s again.",
        paths.key.c_str(), ToolArguments(hubOptions, "--generate-csr").c_str());
  }
  // A URI that the operator did not give is not compared, so a plain second run packs the kept
  // request whatever names it holds.
  if (hubUriGiven && !RequestNamesTheHubUri(paths, hubUri, hubOptions)) return false;
  std::printf("This hub already has a key and a certificate signing request; using them:\n  %s\n",
              DisplayPath(paths.folder, paths.csr).c_str());
  return true;
}

bool WriteRequestZip(const HubCertPaths& paths, const std::string& hubOptions) {
  std::string zip;
  std::string error;
  // The error goes through "%s" because it may contain a percent sign, as in a path.
  if (!BuildCariRequest(paths, zip, error, hubOptions)) return PrintError("%s", error.c_str());
  const std::string zipPath = JoinPath(paths.folder, kRequestZipName);
  if (!WriteToolFile(zipPath, zip)) return false;
  std::printf(
      "\nWrote the CARI request: %s\n"
      "Next:\n"
      "  1. Send it to the Certificate Authority (CA) that signs your devices' certificates: any CA that\n"
      "     signs a certificate signing request. For one made with openssl, see the manual,\n"
      "     \"A CA of your own, made with openssl\" (in section 3).\n"
      "  2. Install the CA's response zip on the hub's web page (Hub certificate, step 4), which needs no\n"
      "     restart, or with this command, and then restart the hub:\n"
      "       Vornholt-BACnet-SC-Hub %s <response.zip>\n",
      zipPath.c_str(), ToolArguments(hubOptions, "--import-cari").c_str());
  return true;
}

}  // namespace

// Running it again is harmless to an existing pair: key and request stay, and the zip is written
// from them again.
bool GenerateCsr(const std::string& certDir, uint32_t deviceInstance, const std::string& deviceName,
                 const std::string& hubUri, const std::string& hubOptions, bool hubUriGiven) {
  const HubCertPaths paths = CertLayout::Detect(certDir, deviceInstance);
  if (paths.kind != CertLayout::LayoutKind::cari) {
    return PrintError("\"%s\" uses an older certificate layout. Run --migrate-certs first.", certDir.c_str());
  }
  // A folder that is not there yet has no lock file; nobody else writes into it either.
  FileLock lock;
  // Taken before the look for a key, so that two runs can't both find none and each write their
  // own.
  if (!LockFolderForTool(paths, lock)) return false;
  const bool ready = PathExists(paths.key) ? KeepKeyAndRequest(paths, hubUri, hubUriGiven, hubOptions)
                                           : CreateKeyAndRequest(paths, deviceName, hubUri);
  if (!ready) return false;
  // An existing readme is kept, even when `hubOptions` differ now. The result is ignored on
  // purpose of the zip: a readme that can't be written does not stop the request.
  if (!PathExists(paths.readme)) WriteToolFile(paths.readme, CertLayout::ReadmeText(hubOptions));
  return WriteRequestZip(paths, hubOptions);
}

}  // namespace CertTool
