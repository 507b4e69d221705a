#include "stack/enums/EngineeringUnits.h"

namespace QVRBACnetStack {

template const EnumNameMap& NameMapOf(EngineeringUnits);

}  // namespace QVRBACnetStack
