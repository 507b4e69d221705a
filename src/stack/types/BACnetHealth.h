#pragma once

#include <string_view>

#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/enums/IdentifierEnums.h"
#include "stack/types/BACnetError.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {

// How a Network Port is doing: an outcome, when it was found, and optionally the property and a text that explain it.
class BACnetHealth : public Constructed<BACnetHealth> {
 public:
  static const Schema kSchema;

  BACnetHealth() { BACnetHealth::Reset(); }
  // Details that memory cannot hold leave the copy reset and invalid.
  BACnetHealth(const BACnetHealth& other) : Constructed() { *this = other; }
  BACnetHealth& operator=(const BACnetHealth& other);
  BACnetHealth(BACnetHealth&&) = default;
  BACnetHealth& operator=(BACnetHealth&&) = default;
  // Valid and healthy, at an unspecified time.
  void Reset() override;

  bool SetTimestamp(const BACnetDateTime& timestamp);
  // Also removes the property and the details, which explained the earlier result.
  bool SetResult(ErrorClass errorClass, ErrorCode errorCode);
  bool SetProperty(PropertyId property);
  // A text that is too long is refused, and leaves no details.
  bool SetDetails(std::string_view details);

  const BACnetDateTime& GetTimestamp() const { return timestamp_; }
  const BACnetError& GetResult() const { return result_; }
  bool HasProperty() const { return property_.IsValid(); }
  PropertyId GetProperty() const { return property_.Get(); }
  bool HasDetails() const { return details_.IsValid(); }
  const std::string& GetDetails() const { return details_.GetValue(); }

 private:
  BACnetDateTime timestamp_;
  BACnetError result_;
  BACnetPropertyIdentifier property_;
  BACnetPrimitiveCharSTRING details_;
};

}  // namespace QVRBACnetStack
