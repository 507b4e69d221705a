#pragma once

#include <string_view>
#include <vector>

namespace QVRBACnetStack::OutOfMemorySweep {

// The factory that makes a class from its code.
enum class Family {
  value,  // by datatype code
  unconfirmedRequest,
  confirmedRequest,
  acknowledgement,
  error,  // by service choice
  pdu,    // by PDU type
};

struct Sample {
  Family family;
  unsigned code;
  std::string_view hex;
  // What a second sample of a class shows.
  std::string_view what = {};
};

extern const std::vector<Sample> kSamples;

}  // namespace QVRBACnetStack::OutOfMemorySweep
