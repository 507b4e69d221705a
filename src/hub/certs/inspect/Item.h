#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/OpenSslHandles.h"

namespace CertInspect {

enum class Kind { certificate, csr, privateKey, encryptedPrivateKey, crl, pkcs12, cari, missing, unknown };

// `info` states a fact that is neither good nor bad.
enum class Status { pass, warn, fail, info };

struct Field {
  std::string name;
  std::string value;
};

struct Check {
  std::string name;
  Status status;
  std::string detail;  // What was found.
  std::string fix;     // What to do; may be empty.
};

// One object found in a file: what to show of it, and how it fared.
struct Item {
  Item(Kind itsKind, std::string itsLabel) : kind(itsKind), label(std::move(itsLabel)) {}

  void AddField(std::string name, std::string value);
  void AddCheck(std::string name, Status status, std::string detail, std::string fix);
  void Pass(std::string name, std::string detail);
  void Warn(std::string name, std::string detail, std::string fix);
  void Fail(std::string name, std::string detail, std::string fix);
  void Inform(std::string name, std::string detail, std::string fix = {});
  void AddKeyStrengthCheck(const EVP_PKEY* checkedKey);

  Kind kind;
  std::string label;
  std::vector<Field> fields;
  std::vector<Check> checks;

  // At most one is set. The cross checks need them.
  OpenSsl::X509Ptr certificate;
  OpenSsl::RequestPtr request;
  OpenSsl::KeyPtr key;
  OpenSsl::CrlPtr crl;
};

using ItemList = std::vector<Item>;

}  // namespace CertInspect
