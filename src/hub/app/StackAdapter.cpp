/*
 * Compares the API version of the linked stack with the one expected here: another major version
 * makes the stack unusable, another minor one only brings a warning on stderr.
 */
#include "hub/app/StackAdapter.h"

#include <cstdio>

#include "common/Text.h"
#include "stack/api/ApiVersion.h"

namespace StackAdapter {
namespace {

constexpr uint32_t kExpectedMajor = 6;
constexpr uint32_t kExpectedMinor = 1;

// Set only for a wrong major version; a differing minor one leaves it empty and Load succeeds.
std::string lastError;

bool CheckVersion() {
  if (const uint32_t major = BACnetStack_GetAPIMajorVersion(); major != kExpectedMajor) {
    lastError = Format("stack API major version %u != adapter expected %u", major, kExpectedMajor);
    std::fprintf(stderr, "Error: QVR BACnet Stack %s\n", lastError.c_str());
    return false;
  }
  if (const uint32_t minor = BACnetStack_GetAPIMinorVersion(); minor != kExpectedMinor) {
    std::fprintf(stderr, "Warning: QVR BACnet Stack API minor version %u != adapter expected %u\n", minor,
                 kExpectedMinor);
  }
  return true;
}

}  // namespace

bool Load() {
  // The static's initializer runs once, so later calls repeat the answer without printing again.
  static const bool usable = CheckVersion();
  return usable;
}

const std::string& LastError() { return lastError; }

std::string VersionText() {
  return Format("%u.%u.%u.%u", BACnetStack_GetAPIMajorVersion(), BACnetStack_GetAPIMinorVersion(),
                BACnetStack_GetAPIPatchVersion(), BACnetStack_GetAPIBuildVersion());
}

}  // namespace StackAdapter
