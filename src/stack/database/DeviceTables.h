#pragma once

#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {

// The tables of a device that have classes of their own. They stand apart so that only their users include them.
struct DeviceTables {
  DABTable addressBindings;
};

}  // namespace QVRBACnetStack
