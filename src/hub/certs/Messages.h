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
