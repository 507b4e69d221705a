/*
 * Holds a load shed request as three separate members and one octet that says which of them
 * counts. The setters write the value, then the octet, then mark the object valid; the arm table
 * reads the same octet.
 */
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
    .choiceOctet = ChoiceOctet<&BACnetShedLevel::choice_>,
};

// The enum values 0, 1 and 2 equal the context tags and must stay so. After SetPercent(80) and
// SetLevel(2) the octet is 1, yet GetPercent still gives 80, so readers must ask GetChoice first.
bool BACnetShedLevel::SetPercent(uint32_t percent) {
  percent_.SetValue(percent);
  choice_ = static_cast<uint8_t>(Choice::percent);
  return MarkValid();
}

bool BACnetShedLevel::SetLevel(uint32_t level) {
  level_.SetValue(level);
  choice_ = static_cast<uint8_t>(Choice::level);
  return MarkValid();
}

bool BACnetShedLevel::SetAmount(float kilowatts) {
  amount_.SetValue(kilowatts);
  choice_ = static_cast<uint8_t>(Choice::amount);
  return MarkValid();
}

}  // namespace QVRBACnetStack
