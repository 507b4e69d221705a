#pragma once

#include <string>
#include <string_view>

// Gives the reason for a refusal and refuses, in one line.
inline bool Fail(std::string& message, std::string reason) {
  message = std::move(reason);
  return false;
}

inline std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }

// The arguments that run one of the hub's tools on the running hub's folder: `hubOptions` are those the hub itself
// was started with that tell where its folder is ("--config <file>"), and may be empty.
inline std::string ToolArguments(std::string_view hubOptions, std::string_view tool) {
  return hubOptions.empty() ? std::string(tool) : std::string(hubOptions) + " " + std::string(tool);
}

// The two ways to install a CA's response, and which of them needs a restart, with the commands for the running hub's
// folder. It follows "install it " or "install its response ".
inline std::string InstallResponseWays(std::string_view hubOptions) {
  return "on the hub's web page (Hub certificate, step 4), which needs no restart, or with Vornholt-BACnet-SC-Hub " +
         ToolArguments(hubOptions, "--import-cari") + " <response.zip> and then restart the hub";
}
