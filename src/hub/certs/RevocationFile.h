#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

// What the revocation-list file holds, for telling the operator when a list runs out. The transport reads the file
// on its own, each time it sets up TLS.
namespace CertStore {

struct RevocationListDates {
  std::string issuer;                                               // on one line: "CN=Site CA"
  std::optional<std::chrono::system_clock::time_point> nextUpdate;  // none: the list never runs out
};

struct RevocationFile {
  bool present = false;  // there is a file, so the hub checks revocation
  // One for each CA, the one of its lists that runs longest; empty for a file that holds no list: the hub does not
  // listen then.
  std::vector<RevocationListDates> lists;

  // The list whose next update comes first; null when none has one.
  const RevocationListDates* Soonest() const;
};

RevocationFile ReadRevocationFile(const std::string& path);

}  // namespace CertStore
