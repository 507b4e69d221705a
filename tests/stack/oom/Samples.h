#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/BACnetObjectBase.h"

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

// A fresh value of a sample's class; null for a PDU, and for a code that no class has.
std::unique_ptr<BACnetObjectBase> Make(Family family, unsigned code);
const char* NameOf(Family family);

// The marks that a value and each value that it shows carry beside its octets, in the order of its tree.
std::string MarksOf(const IRenderable& value);

// Fault_Parameters of each fault type, and NONE.
extern const std::vector<std::string_view> kFaultParameterSamples;

}  // namespace QVRBACnetStack::OutOfMemorySweep
