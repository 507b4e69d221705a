#pragma once

#include <map>

#include "stack/objects/BACnetStackCommandHistory.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {

// The tables of a device that have classes of their own. They stand apart so that only their users include them.
struct DeviceTables {
  DABTable addressBindings;
  // Of the commandable objects whose state keeps none, from the first recorded command on.
  std::map<BACnetObjectIdentifier, BACnetStackCommandHistory> commandHistories;
};

}  // namespace QVRBACnetStack
