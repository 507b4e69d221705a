#pragma once

#include <string>

/// The PEM files that make up the hub's TLS identity and trust, the same for the listener and the hub connector.
struct ScTlsFiles {
  std::string issuers;
  std::string certificate;
  std::string key;
  std::string revocationList;  ///< Need not exist.
};
