#pragma once

#include <cstdint>

// The version of the stack's API. A host built for another major version must not use this stack.
extern "C" {
uint32_t BACnetStack_GetAPIMajorVersion();
uint32_t BACnetStack_GetAPIMinorVersion();
uint32_t BACnetStack_GetAPIPatchVersion();
uint32_t BACnetStack_GetAPIBuildVersion();
}
