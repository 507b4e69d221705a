/*
 * Builds and copies a pair of recipient and process number, whose schema puts them under context
 * tags 0 and 1.
 */
#include "stack/types/cov/BACnetRecipientProcess.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetRecipientProcess ::= SEQUENCE { recipient [0] BACnetRecipient, process-identifier [1] Unsigned32 }
constinit const Schema BACnetRecipientProcess::kSchema{
    .name = "BACnetRecipientProcess",
    .datatype = Datatype::recipientProcess,
    .keptWithoutInput = true,
    .fields = {
        Context<&BACnetRecipientProcess::recipient_>(0, "").LoggedAs("recipient"),
        Context<&BACnetRecipientProcess::processIdentifier_>(1, "ProcessIdentifier").LoggedAs("processIdentifier"),
    }};

BACnetRecipientProcess::BACnetRecipientProcess(uint32_t processIdentifier, const BACnetRecipient& recipient)
    : recipient_(recipient), processIdentifier_(processIdentifier) {
  // Both members are already set here; a failed check is only logged, as a constructor has no
  // result to return.
  if (!Revalidate()) Log().Error("Failed to set the recipient process");
}

// The copy constructor comes through here too, so both ways of copying follow the same steps.
BACnetRecipientProcess& BACnetRecipientProcess::operator=(const BACnetRecipientProcess& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    recipient_ = other.recipient_;
    processIdentifier_ = other.processIdentifier_;
  });
}

}  // namespace QVRBACnetStack
