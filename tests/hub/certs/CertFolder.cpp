/*
 * Gives each test a temporary certificate folder in which key, certificate and first issuer fit
 * together, with a stage on it. The constructor installs that set before the stage gets its file
 * map; tests then overwrite files with Write, stage contents with StageFile, or compare Snapshots.
 */
#include "CertFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "common/Base64.h"
#include "hub/certs/DemoIssuers.h"
#include "hub/certs/Pem.h"
#include "hub/certs/tools/HubRequest.h"
#include "platform/FileReading.h"

// One CA for the whole run: the digest returned below and the certificates that tests take from
// here must stem from the same key.
const TestCa& DemoCa() {
  static const TestCa ca("Demo CA");
  return ca;
}

// The linker takes this in place of the library's table.
std::vector<std::string> CertTool::DemoIssuerDigests() {
  return {PublicKeyDigest(CertStore::ParseCertificate(DemoCa().Pem()).get())};
}

CertFolder::CertFolder(CertStore::StageClocks clocks) : stage(std::move(clocks)) {
  Write(paths.key, key.Pem());
  Write(paths.opr, certificate);
  Write(paths.issuer1, ca.Pem());
  stage.SetFileMap(CertStore::BuildCertFileMap(paths));
}

void CertFolder::Write(const std::string& path, std::string_view content) const {
  // The path must begin with the root's own, which is cut off here together with one separator.
  root.Write(path.substr(root.Path().size() + 1), content);
}

void CertFolder::StageFile(uint32_t file, std::string_view content) {
  CertStore::StageError error{};
  ASSERT_TRUE(stage.StageWholeFile(file, content, error));
}

std::map<std::string, std::string> CertFolder::Snapshot() const {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root.Path())) {
    if (entry.is_regular_file()) files[entry.path()] = ReadWholeFile(entry.path());
  }
  return files;
}

std::string RequestPemFor(const TestKey& key) {
  std::string error;
  return CertStore::RequestPem(CertTool::MakeCsr(key.identity.key.get(), "Test Hub", "DNS:localhost", error).get());
}

std::string DerOf(std::string_view pem) {
  // Expects a single block with nothing before its BEGIN line, since everything up to the first
  // newline is dropped.
  const size_t begin = pem.find('\n') + 1;
  std::string base64(pem.substr(begin, pem.find("-----END") - begin));
  std::erase(base64, '\n');
  return Base64Decode(base64);
}
