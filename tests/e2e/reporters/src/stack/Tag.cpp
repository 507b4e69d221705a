/*
 * Refuses to decode or encode through free helpers, each logging under a name fixed in its own
 * body: CheckHeader reports Tag::Decode even when Encode calls it.
 */
#include "stack/Log.h"

namespace QVRBACnetStack {

class Tag {
 public:
  bool Decode();
  bool Encode();
};

static bool DecodeLength() { return Log().Named("QVRBACnetStack::Tag::Decode").Error("bad length"); }

static bool CheckHeader() { return Log().Named("QVRBACnetStack::Tag::Decode").Error("bad header"); }

static bool CheckRoom() { return Log().Named("QVRBACnetStack::Tag::Decode").Error("no room"); }

static bool ReadClass() { return Log().Named("QVRBACnetStack::Tag::Decode").Error("bad class"); }

bool Flush() { return Log().Named("QVRBACnetStack::Tag::Flush").Error("nothing to flush"); }

bool Tag::Decode() {
  const auto refuse = [] { return Log().Named("QVRBACnetStack::Tag::Decode").Error("bad value"); };
  // Error returns false and each helper passes that on, so the chain stops at the first call.
  return DecodeLength() && CheckHeader() && ReadClass() && refuse();
}

bool Tag::Encode() { return CheckHeader() && CheckRoom() && Flush() && Log().Error("#7: cannot encode"); }

}  // namespace QVRBACnetStack
