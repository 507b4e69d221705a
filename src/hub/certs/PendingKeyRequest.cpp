#include "hub/certs/PendingKeyRequest.h"

#include <openssl/err.h>
#include <openssl/pem.h>

#include <cstring>

#include "hub/certs/AtomicFile.h"
#include "hub/certs/Commit.h"
#include "hub/certs/HubKeyPassword.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "hub/certs/tools/HubRequest.h"

namespace CertStore {
namespace {

// Empty when OpenSSL fails.
std::string MakeRequestPem(X509* current, EVP_PKEY* key, const std::string& subjectAltName) {
  const OpenSsl::RequestPtr request(X509_REQ_new());
  const bool made = request && X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) == 1 &&
                    X509_REQ_set_subject_name(request.get(), X509_get_subject_name(current)) == 1 &&
                    X509_REQ_set_pubkey(request.get(), key) == 1 &&
                    CertTool::AddHubExtensions(request.get(), subjectAltName) &&
                    X509_REQ_sign(request.get(), key, EVP_sha256()) > 0;
  return made ? RequestPem(request.get()) : "";
}

// The new key is locked as the old one is.
std::string MakeKeyPem(EVP_PKEY* key) {
  const char* password = HubKeyPassword();
  if (!password || !*password) return PrivateKeyPem(key);
  const OpenSsl::BioPtr bio = OpenSsl::WritingBio();
  const bool written =
      bio && PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), password,
                                           static_cast<int>(std::strlen(password)), nullptr, nullptr) == 1;
  return written ? OpenSsl::BioText(bio.get()) : "";
}

// The key goes first: a request must never be offered whose key was not saved.
bool Save(const std::string& keyPath, const std::string& keyPem, const std::string& requestPath,
          const std::string& requestPem, std::string& message) {
  const bool keySaved = WriteTempFile(keyPath, keyPem, FileAccess::ownerOnly, message) &&
                        WriteTempFile(requestPath, requestPem, FileAccess::usual, message) &&
                        ReplaceFile(keyPath, message);
  if (keySaved && ReplaceFile(requestPath, message)) return true;
  FileOperations::Disk().Remove(TempPath(keyPath));
  FileOperations::Disk().Remove(TempPath(requestPath));
  // The earlier pending key is gone now, so a request that was made for it can never be activated.
  if (keySaved) message += " - the new pending key is in place, so the request there is not for it: generate it again";
  return false;
}

}  // namespace

bool GenerateCsrFile(const Stage& stage, std::string& message) {
  const FileMap& map = stage.Map();
  const std::string requestPath = stage.InstalledPath(map.csrFile);
  if (stage.HasStagedChanges()) return Fail(message, "certificate writes are staged - activate or discard them first");
  if (requestPath.empty() || map.pendingKeyPath.empty())
    return Fail(message, "no Certificate Signing Request file configured");
  if (map.subjectAltName.empty()) {
    return Fail(message,
                "no usable hub URI for the request's subjectAltName (see the start-up log about --cert-hub-uri)");
  }

  CertificateList current;
  std::string reason;
  if (!ParsePemCertificates(stage.ReadFileText(map.operationalFile), current, reason) || current.empty()) {
    return Fail(message, "could not read the current operational certificate for its subject" +
                             (reason.empty() ? "" : ": " + reason));
  }

  const OpenSsl::KeyPtr key = CertTool::GenerateP256Key();
  const std::string requestPem = key ? MakeRequestPem(current.front().get(), key.get(), map.subjectAltName) : "";
  const std::string keyPem = key ? MakeKeyPem(key.get()) : "";
  ERR_clear_error();
  if (requestPem.empty() || keyPem.empty())
    return Fail(message, "OpenSSL could not generate the key pair or the request");
  FileLock lock;
  return CertStore::LockFolderForCommit(map, lock, message) && SettleEarlierChange(map, message) &&
         Save(map.pendingKeyPath, keyPem, requestPath, requestPem, message);
}

}  // namespace CertStore
