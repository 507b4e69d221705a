#include "stack/types/BACnetHealth.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetHealth ::= SEQUENCE { timestamp [0] BACnetDateTime, result [1] Error,
//                             property [2] BACnetPropertyIdentifier OPTIONAL, details [3] CharacterString OPTIONAL }
constinit const Schema BACnetHealth::kSchema{
    .name = "BACnetHealth",
    .datatype = Datatype::health,
    .validWhenReset = true,
    .fields = {
        Context<&BACnetHealth::timestamp_>(0, "Timestamp").LoggedAs("BACnetHealth timestamp"),
        Context<&BACnetHealth::result_>(1, "Result").LoggedAs("BACnetHealth result"),
        Context<&BACnetHealth::property_>(2, "Property").LoggedAs("BACnetHealth property").Optional(),
        Context<&BACnetHealth::details_>(3, "Details").LoggedAs("BACnetHealth details").Optional(),
    }};

void BACnetHealth::Reset() {
  BACnetConstructed::Reset();
  timestamp_.SetUnspecified();
  SetResult(ErrorClass::object, ErrorCode::success);
}

bool BACnetHealth::SetTimestamp(const BACnetDateTime& timestamp) {
  return timestamp_.SetDateTime(timestamp.GetDate(), timestamp.GetTime());
}

bool BACnetHealth::SetResult(ErrorClass errorClass, ErrorCode errorCode) {
  property_.Reset();
  details_.Reset();
  result_.SetError(errorClass, errorCode);
  return Revalidate();
}

bool BACnetHealth::SetProperty(PropertyId property) {
  property_.SetValue(property);
  return Revalidate();
}

bool BACnetHealth::SetDetails(std::string_view details) {
  if (details_.SetValue(details)) return Revalidate();
  details_.Reset();
  return false;
}

BACnetHealth& BACnetHealth::operator=(const BACnetHealth& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    timestamp_ = other.timestamp_;
    result_ = other.result_;
    property_ = other.property_;
    details_ = other.details_;
  });
}

}  // namespace QVRBACnetStack
