#include "stack/types/control/BACnetShedLevel.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

// BACnetShedLevel ::= CHOICE { percent [0] Unsigned, level [1] Unsigned, amount [2] REAL }
constinit const Schema BACnetShedLevel::kSchema{
    .name = "BACnetShedLevel",
    .datatype = Datatype::shedLevel,
    .encodeFailed = "Failed to encode the BACnetShedLevel choice",
    .rendersTags = false,
    .arms =
        {
            Context<&BACnetShedLevel::percent_>(0, "Percent", "Failed to decode percent"),
            Context<&BACnetShedLevel::level_>(1, "Level", "Failed to decode level"),
            Context<&BACnetShedLevel::amount_>(2, "Amount", "Failed to decode amount"),
        },
    .badTag = {"Failed to decode the choice tag", RejectReason::other},
    .sizedByLargestArm = true,
    .unchosenIsUnequal = true,
};

bool BACnetShedLevel::SetPercent(uint32_t percent) {
  Reset();
  percent_.SetValue(percent);
  return MarkValid();
}

bool BACnetShedLevel::SetLevel(uint32_t level) {
  Reset();
  level_.SetValue(level);
  return MarkValid();
}

bool BACnetShedLevel::SetAmount(float kilowatts) {
  Reset();
  amount_.SetValue(kilowatts);
  return MarkValid();
}

BACnetShedLevel::Choice BACnetShedLevel::GetChoice() const {
  const Field* arm = FindChosenArm(kSchema, *this);
  return arm ? Choice{arm->tag} : Choice::none;
}

}  // namespace QVRBACnetStack
