#pragma once

#include <vector>

#include "stack/application/ServiceContext.h"
#include "stack/types/properties/BACnetReadAccessResult.h"

namespace QVRBACnetStack {

// The room for the results of one ReadPropertyMultiple. They are measured as they come, so that a request whose answer
// could never be sent is given up before all of it has been read.
class ReadResultBudget {
 public:
  ReadResultBudget(const ServiceContext& context, uint16_t maxApduLengthAccepted);

  // The octets of the objects that are finished and encoded. Both checks record the abort when they fail.
  bool CheckEncoded(size_t encodedLength);
  // The object that is being read; only the results that it has gained since the last call are measured.
  bool CheckGrowing(const BACnetReadAccessResult& object);

 private:
  enum class Fit : uint8_t { fits, tooLong, notEncodable };

  Fit EncodedLengthWithin(const BACnetReadResult& result, size_t limit, size_t& length);
  bool RefuseAsTooLarge() const;

  BACnetStackErrorContainer& error_;
  uint16_t maxApduLengthAccepted_;
  size_t limit_ = 0;  // 0 for none
  AbortReason tooLarge_ = AbortReason::bufferOverflow;

  size_t used_ = 0;
  std::optional<size_t> measuredResults_;  // nothing until the growing object's own octets are counted
  std::vector<uint8_t> scratch_;
};

}  // namespace QVRBACnetStack
