#pragma once

#include <typeinfo>

#include "stack/encoding/Failure.h"

namespace QVRBACnetStack {

class BACnetDataLink;
class BACnetDBDevice;
class BACnetNetworkParameters;
struct BACnetStackCallbacks;

// One received message as one local device sees it: what every processor is given beside the message itself.
struct ServiceContext {
  const BACnetStackCallbacks& callbacks;
  BACnetDBDevice& device;
  BACnetDataLink& link;
  BACnetNetworkParameters& parameters;  // the sender, and so the way back
  BACnetStackErrorContainer& error;     // what is recorded here answers a confirmed request
  uint8_t invokeId = 0;
};

// A place in a processor's helper functions, which the log names as the processor's `Process`:
//
//   using Here = InProcessOf<BACnetFooProcessor>;
//   return Abort({context.error, Here()}, AbortReason::other, "...");
template <class Processor>
struct InProcessOf : LogSite {
  explicit InProcessOf(const char* file = __builtin_FILE(), unsigned line = __builtin_LINE())
      : LogSite(AsMethodOf(typeid(Processor), "Process", file, line)) {}
};

}  // namespace QVRBACnetStack
