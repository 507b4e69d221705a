#include "stack/api/ApiVersion.h"

uint32_t BACnetStack_GetAPIMajorVersion() { return 6; }
uint32_t BACnetStack_GetAPIMinorVersion() { return 1; }
uint32_t BACnetStack_GetAPIPatchVersion() { return 1; }
uint32_t BACnetStack_GetAPIBuildVersion() { return 0; }
