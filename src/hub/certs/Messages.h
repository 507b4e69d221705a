#pragma once

#include <string>
#include <string_view>

// Gives the reason for a refusal and refuses, in one line.
inline bool Fail(std::string& message, std::string reason) {
  message = std::move(reason);
  return false;
}

inline std::string Quoted(std::string_view text) { return '"' + std::string(text) + '"'; }
