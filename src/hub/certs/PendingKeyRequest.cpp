/*
 * Generates a P-256 key pair and a signing request that copies the subject of the installed
 * operational certificate, then saves both. OrderKeyRequest comes first: it checks the stage and
 * copies the file map and password into an order. MakeKeyRequest works from that order alone and
 * has both PEM texts ready in memory before it locks the folder, settles an earlier change and
 * calls Save.
 */
#include "hub/certs/PendingKeyRequest.h"

#include <openssl/err.h>
#include <openssl/pem.h>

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
  // The chain stops at the first call that fails. Signing comes last because the signature covers
  // the version, subject, public key and extensions set before it. X509_REQ_sign returns the
  // signature's length, hence the test for more than 0.
  const bool made = request && X509_REQ_set_version(request.get(), X509_REQ_VERSION_1) == 1 &&
                    X509_REQ_set_subject_name(request.get(), X509_get_subject_name(current)) == 1 &&
                    X509_REQ_set_pubkey(request.get(), key) == 1 &&
                    CertTool::AddHubExtensions(request.get(), subjectAltName) &&
                    X509_REQ_sign(request.get(), key, EVP_sha256()) > 0;
  return made ? RequestPem(request.get()) : "";
}

// The new key is locked as the old one is.
std::string MakeKeyPem(EVP_PKEY* key, const std::string& password) {
  if (password.empty()) return PrivateKeyPem(key);
  const OpenSsl::BioPtr bio = OpenSsl::WritingBio();
  const bool written = bio && PEM_write_bio_PKCS8PrivateKey(bio.get(), key, EVP_aes_256_cbc(), password.c_str(),
                                                            static_cast<int>(password.size()), nullptr, nullptr) == 1;
  return written ? OpenSsl::BioText(bio.get()) : "";
}

// The key goes first: a request must never be offered whose key was not saved.
bool Save(const std::string& keyPath, const std::string& keyPem, const std::string& requestPath,
          const std::string& requestPem, std::string& message) {
  // Both temporary files are written before the key file is replaced, so a failed write leaves the
  // earlier pending key and request in place.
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

bool OrderKeyRequest(const Stage& stage, KeyRequestOrder& order, std::string& message) {
  const FileMap& map = stage.Map();
  if (stage.HasStagedChanges()) return Fail(message, "certificate writes are staged - activate or discard them first");
  if (stage.InstalledPath(map.csrFile).empty() || map.pendingKeyPath.empty())
    return Fail(message, "no Certificate Signing Request file configured");
  if (map.subjectAltName.empty()) {
    return Fail(message,
                "no usable hub URI for the request's subjectAltName (see the start-up log about --cert-hub-uri)");
  }
  // A null password becomes an empty string, which MakeKeyPem takes as the sign to write the key
  // unencrypted.
  const char* password = HubKeyPassword();
  order = {map, password ? password : ""};
  return true;
}

KeyRequestResult MakeKeyRequest(const KeyRequestOrder& order) {
  KeyRequestResult result;
  // Nothing is staged here: the request takes the subject of the installed certificate.
  Stage installed;
  installed.SetFileMap(order.map);
  const FileMap& map = installed.Map();
  CertificateList current;
  std::string reason;
  if (!ParsePemCertificates(installed.ReadFileText(map.operationalFile), current, reason) || current.empty()) {
    Fail(result.message,
         "could not read the current operational certificate for its subject" + (reason.empty() ? "" : ": " + reason));
    return result;
  }

  const OpenSsl::KeyPtr key = CertTool::GenerateP256Key();
  const std::string requestPem = key ? MakeRequestPem(current.front().get(), key.get(), map.subjectAltName) : "";
  const std::string keyPem = key ? MakeKeyPem(key.get(), order.keyPassword) : "";
  // OpenSSL keeps its error queue per thread; emptying it keeps a failure here from being taken
  // for one of a later call.
  ERR_clear_error();
  if (requestPem.empty() || keyPem.empty()) {
    Fail(result.message, "OpenSSL could not generate the key pair or the request");
    return result;
  }
  FileLock lock;
  // The order matters: nothing is saved unless the folder is locked and an earlier change is
  // settled. The lock object stays in scope until the return, past the last file replacement.
  result.made = CertStore::LockFolderForCommit(map, lock, result.message) &&
                SettleEarlierChange(map, result.message, result.notes) &&
                Save(map.pendingKeyPath, keyPem, installed.InstalledPath(map.csrFile), requestPem, result.message);
  return result;
}

}  // namespace CertStore
