/*
 * Encodes and decodes the writes that make up one action, with one schema for a single write and
 * one for the list that holds them under context tag 0. A write takes context tags 0 to 8; the
 * device, array index, priority and post-delay may be missing, the other five may not. A device
 * identifier must name a Device object, and a priority must lie from 1, the highest, to 16, the
 * lowest. A command has its own copy code because the value it owns may not fit in memory.
 */
#include "stack/types/control/BACnetActionList.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {

// BACnetActionCommand ::= SEQUENCE { device-identifier [0] OPTIONAL, object-identifier [1], property-identifier [2],
//     property-array-index [3] OPTIONAL, property-value [4], priority [5] Unsigned (1..16) OPTIONAL,
//     post-delay [6] Unsigned OPTIONAL, quit-on-failure [7] BOOLEAN, write-successful [8] BOOLEAN }
constinit const Schema BACnetActionCommand::kSchema{
    .name = "BACnetActionCommand",
    .datatype = Datatype::actionCommand,
    .clonesIncompletely = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetActionCommand::deviceIdentifier_>(0, "DeviceIdentifier", "malformed optional device-identifier")
            .LoggedAs("device-identifier")
            .Optional()
            .DeviceOnly({"device-identifier objectType=[%u] is not Device", RejectReason::other}),
        Context<&BACnetActionCommand::objectIdentifier_>(1, "ObjectIdentifier").LoggedAs("object-identifier"),
        Context<&BACnetActionCommand::propertyIdentifier_>(2, "PropertyIdentifier").LoggedAs("property-identifier"),
        Context<&BACnetActionCommand::propertyArrayIndex_>(3, "PropertyArrayIndex",
                                                           "malformed optional property-array-index")
            .LoggedAs("property-array-index")
            .Optional(),
        Context<&BACnetActionCommand::propertyValue_>(4, "PropertyValue").LoggedAs("property-value"),
        Context<&BACnetActionCommand::priority_>(5, "Priority", "malformed optional priority")
            .LoggedAs("priority")
            .Optional()
            .Within(kHighestCommandPriority, kLowestCommandPriority,
                    "priority=[%u] is out of the defined domain (1-16)"),
        Context<&BACnetActionCommand::postDelay_>(6, "PostDelay", "malformed optional post-delay")
            .LoggedAs("post-delay")
            .Optional(),
        Context<&BACnetActionCommand::quitOnFailure_>(7, "QuitOnFailure").LoggedAs("quit-on-failure"),
        Context<&BACnetActionCommand::writeSuccessful_>(8, "WriteSuccessful").LoggedAs("write-successful"),
    }};

// BACnetActionList ::= SEQUENCE { action [0] SEQUENCE OF BACnetActionCommand }
constinit const Schema BACnetActionList::kSchema{
    .name = "BACnetActionList",
    .datatype = Datatype::actionList,
    .noInput = "BACnetActionList::Decode - Invalid parameters",
    .noRoom = "BACnetActionList::Encode - Out of buffer space, segmentation not supported",
    .invalid = "BACnetActionList::Encode - the action list is not valid",
    .validWhenReset = true,
    .rendersTags = false,
    .fields = {
        Context<&BACnetActionList::action_>(0, "", "BACnetActionList::Decode - Failed to decode action",
                                            "BACnetActionList::Encode - Failed to encode action")
            .RenderItems(),
    }};

// Also does the work of the copy constructor, which starts from an empty command and assigns. The
// members are listed by hand, so a new one that is not added here would silently be missing from
// copies.
BACnetActionCommand& BACnetActionCommand::operator=(const BACnetActionCommand& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    // Optional members are assigned without asking whether other has them. Skipping an absent
    // priority, for example, would leave a target that held 8 with 8, and the copy would state a
    // priority that its source never had.
    deviceIdentifier_ = other.deviceIdentifier_;
    objectIdentifier_ = other.objectIdentifier_;
    propertyIdentifier_ = other.propertyIdentifier_;
    propertyArrayIndex_ = other.propertyArrayIndex_;
    propertyValue_ = other.propertyValue_;
    priority_ = other.priority_;
    postDelay_ = other.postDelay_;
    quitOnFailure_ = other.quitOnFailure_;
    writeSuccessful_ = other.writeSuccessful_;
  });
}

}  // namespace QVRBACnetStack
