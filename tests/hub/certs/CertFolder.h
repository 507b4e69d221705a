#pragma once

#include <map>
#include <string>

#include "hub/certs/CertLayout.h"
#include "hub/certs/Stage.h"
#include "hub/support/TemporaryFolder.h"
#include "hub/support/TestPki.h"

// The store deals in PEM texts, so these two give the test PKI's objects in that form.
struct TestKey {
  std::string Pem(const std::string& password = "") const { return identity.KeyPem(password); }

  TestPki::Identity identity = TestPki::NewKey();
};

class TestCa {
 public:
  // A root, or an intermediate when it has a parent.
  explicit TestCa(const std::string& name = "Test CA", const TestCa* parent = nullptr, TestKey key = {})
      : key_(std::move(key)),
        identity_(
            TestPki::Certify(key_.identity, parent ? &parent->identity_ : nullptr, {.name = name, .isCa = true})) {}

  const TestKey& Key() const { return key_; }
  std::string Pem() const { return identity_.CertificatePem(); }
  std::string Issue(const TestKey& key, const TestPki::Options& options = {}) const {
    return TestPki::Certify(key.identity, &identity_, options).CertificatePem();
  }

 private:
  TestKey key_;
  TestPki::Identity identity_;
};

// The CA that this test program's hub takes for a public demo CA.
const TestCa& DemoCa();

// A certificate folder with a working set installed (key, certificate, first issuer), and a stage on it.
struct CertFolder {
  static constexpr uint32_t kDeviceInstance = 7;

  // The check's processor time stands still unless a test gives it a clock, so that a slow build (the sanitizers')
  // never reaches its limit.
  explicit CertFolder(CertStore::StageClocks clocks = {.processor = [] { return std::chrono::microseconds(0); }});

  // Takes one of `paths`.
  void Write(const std::string& path, std::string_view content) const;
  void StageFile(uint32_t file, std::string_view content);

  // Every file's content, by path.
  std::map<std::string, std::string> Snapshot() const;

  TemporaryFolder root;
  CertLayout::HubCertPaths paths = CertLayout::DefaultCariPaths(root.Path(), kDeviceInstance);
  TestCa ca;
  TestKey key;
  std::string certificate = ca.Issue(key);
  CertStore::Stage stage;
};

std::string RequestPemFor(const TestKey& key);

// The binary form of a PEM block, as a file saved in DER holds it.
std::string DerOf(std::string_view pem);
