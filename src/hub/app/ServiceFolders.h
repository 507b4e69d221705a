#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct HubSettings;

/// Where a hub run by the service manager reads and writes, worked out as the service will see it: relative paths
/// lie in the folder of the configuration file, or of the program when there is none.
struct ServiceFolders {
  std::string program;
  std::string config;  ///< Empty: none.
  std::string certFolder;
  std::string logFile;                ///< Empty: no log file.
  std::vector<std::string> tlsFiles;  ///< The web server's own certificate and key, when it has them.
  std::vector<uint16_t> ports;

  static ServiceFolders Resolve(const std::string& program, const std::string& config, const HubSettings& file);

  /// The folders that the service's user will own and may write: nothing else may be in them.
  std::vector<std::string> Writable() const;

  /// The files outside those folders that the service reads.
  std::vector<std::string> Read() const;

  /// A path that the service's user must be able to reach before the install changes anything: what it may not
  /// enter now it will not enter as the service either.
  struct Access {
    std::string path;
    int mode;          ///< As access(2) takes it.
    const char* verb;  ///< What the user could then not do with it: "run", "reach" or "read".
  };
  std::vector<Access> Needed() const;

  bool BindsPrivilegedPort() const;

  /// Why a service could not run safely with these folders; empty when it can.
  std::string Refusal() const;
};
