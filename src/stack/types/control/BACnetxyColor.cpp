/*
 * Decodes a colour as two application-tagged REALs and checks them as they arrive. The schema
 * lists the steps in order: x's tag, x, x's range, y with its tag, then y's range. A bad x is thus
 * reported before y is looked at.
 */
#include "stack/types/control/BACnetxyColor.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/LightingRanges.h"

namespace QVRBACnetStack {

// Only peeks at the tag, so the read that follows still finds it. A context tag is refused even
// when its number equals that of Real.
static bool IsApplicationTaggedReal(const FieldReader& reader) {
  const FailureContext here(reader.GetError(), LogSite::As("IsApplicationTaggedReal"));
  const std::optional<BACnetTag> tag = reader.PeekTag();
  if (!tag) return Reject(here, RejectReason::invalidTag, "Failed to decode the coordinate tag");
  if (!tag->IsContextSpecific() && Datatype{tag->GetTagNumber()} == Datatype::real) return true;
  return Reject(here, RejectReason::invalidTag, "xyColor coordinate is not an application-tagged Real");
}

// BACnetxyColor ::= SEQUENCE { x-coordinate REAL, y-coordinate REAL }
constinit const Schema BACnetxyColor::kSchema{
    .name = "BACnetxyColor",
    .datatype = Datatype::xyColor,
    .fields = {
        Check<&BACnetxyColor::CheckXTag>(),
        Application<&BACnetxyColor::xCoordinate_>("XCoordinate").LoggedAs("x-coordinate"),
        Check<&BACnetxyColor::CheckXRange>(),
        Application<&BACnetxyColor::yCoordinate_>("YCoordinate")
            .LoggedAs("y-coordinate")
            .DecodedBy<&BACnetxyColor::ReadY>(),
        Check<&BACnetxyColor::CheckYRange>(),
    }};

bool BACnetxyColor::CheckXTag(FieldReader& reader) const { return IsApplicationTaggedReal(reader); }

// A wrong tag stops the && before Read, so yCoordinate_ is not touched.
bool BACnetxyColor::ReadY(FieldReader& reader) { return IsApplicationTaggedReal(reader) && reader.Read(yCoordinate_); }

bool BACnetxyColor::CheckRange(const BACnetPrimitiveREAL& coordinate, const char* name, FieldReader& reader) const {
  // With the check on, 0.0 and 1.0 pass, while 1.5 and NaN are refused.
  if (!rangeCheck_.on || kColorCoordinates.Admits(coordinate)) return true;
  return Error({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, ErrorClass::property,
               ErrorCode::valueOutOfRange, "Decoded xyColor %s out of range 0.0..1.0", name);
}

}  // namespace QVRBACnetStack
