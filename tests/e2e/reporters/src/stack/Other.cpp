/*
 * Logs an error from a free function under another class's method name.
 */
#include "stack/Log.h"

namespace QVRBACnetStack {

class Other {
 public:
  bool Run();
};

static bool Stray() { return Log().Named("QVRBACnetStack::Tag::Decode").Error("stray"); }

bool Other::Run() { return Stray(); }

}  // namespace QVRBACnetStack
