#pragma once

#include <string>

/// The PEM files that make up the hub's TLS identity and trust, the same for the listener and the hub connector.
struct ScTlsFiles {
  std::string issuers;
  std::string certificate;
  std::string key;
  std::string revocationList;  ///< Need not exist.
  /// What the hub's certificate tools, run by hand, need to work on these files ("--config <file> --sc-cert-dir
  /// <folder>"); may be empty.
  std::string toolOptions = {};
  /// The folder's older layout ("older names (hub.crt, ...)"), which --migrate-certs moves to the current one and
  /// --generate-csr refuses; empty for the current one.
  std::string olderLayout = {};
  /// The URI that devices are told to dial, which a device that checks the hub's name holds against its certificate;
  /// may be empty.
  std::string dialledUri = {};
};
