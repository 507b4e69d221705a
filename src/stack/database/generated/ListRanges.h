// ReadRange on the device's side (clause 15.8).

#pragma once

#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/objects/ObjectContext.h"

namespace QVRBACnetStack {

class BACnetReadRangeACK;
class BACnetReadRangeRequest;

// Fills the ACK with the requested part of a list of `context.object`: a log answers for its own buffer, and any other
// list is read whole and cut. False without a recorded error when there is no such list.
bool GetListElementsForReadRange(const ObjectContext& context, const BACnetReadRangeRequest& request,
                                 BACnetStackErrorContainer& error, BACnetReadRangeACK& ack);

}  // namespace QVRBACnetStack
