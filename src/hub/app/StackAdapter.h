#pragma once

#include <string>

/// The hub's check that the stack it is linked with is the one it was written for.
namespace StackAdapter {

/// Whether the stack can be used. The first call decides, and reports a version that differs.
bool Load();

/// Why `Load` failed; empty when it did not.
const std::string& LastError();

/// "major.minor.patch.build" of the stack's API.
std::string VersionText();

}  // namespace StackAdapter
