#include "stack/services/properties/BACnetWriteGroupRequest.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/control/CommandPriority.h"

namespace QVRBACnetStack {
namespace {

using Request = BACnetWriteGroupRequest;

constexpr uint8_t kChangeListTag = 2;

}  // namespace

// WriteGroup-Request ::= SEQUENCE { group-number [0] Unsigned32, write-priority [1] Unsigned (1..16),
//     change-list [2] SEQUENCE OF BACnetGroupChannelValue, inhibit-delay [3] BOOLEAN OPTIONAL }
constinit const Schema Request::kSchema{
    .name = "BACnetWriteGroupRequest",
    .datatype = Datatype::writeGroupRequest,
    .noInput = "BACnetWriteGroupRequest::Decode - Invalid parameters",
    .invalid = "BACnetWriteGroupRequest::Encode - Invalid request",
    .cloneFailed = "failed to copy the change list",
    .isCopyNotMadeSilent = true,
    .fields = {
        Context<&Request::groupNumber_>(0, "").LoggedAs("groupNumber"),
        Context<&Request::writePriority_>(1, "")
            .LoggedAs("writePriority")
            .Within(kHighestCommandPriority, kLowestCommandPriority, "writePriority out of range (1-16), value=[%u]"),
        Context<&Request::changeList_>(kChangeListTag, "ChangeList")
            .DecodedBy<&Request::ReadChangeList>()
            .EncodedBy<&Request::WriteChangeList>(),
        Context<&Request::inhibitDelay_>(3, "InhibitDelay", "inhibitDelay is present but malformed",
                                         "Failed to encode inhibitDelay")
            .Optional(),
        Check<&Request::CheckHasChanges>(),
    }};

size_t BACnetWriteGroupRequest::Encode(MutableOctets output, BACnetStackErrorContainer& error) const {
  if (output.empty()) return Abort(error, AbortReason::other, "BACnetWriteGroupRequest::Encode - Invalid parameters");
  return BACnetConstructed::Encode(output, error);
}

bool BACnetWriteGroupRequest::ReadChangeList(FieldReader& reader) {
  const LogSite site = Log().InClass(typeid(*this), "Decode");
  if (!reader.ReadOpening(kChangeListTag)) return site.Error("Failed to decode changeList opening tag");
  if (!reader.Read(changeList_)) return site.Error("Failed to decode changeList values");
  if (!reader.ReadClosing(kChangeListTag)) return site.Error("Failed to decode changeList closing tag");
  return true;
}

bool BACnetWriteGroupRequest::WriteChangeList(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  if (!writer.WriteOpening(kChangeListTag)) return site.Error("Failed to encode changeList opening tag");
  if (!writer.Write(changeList_)) return site.Error("Failed to encode changeList values");
  if (!writer.WriteClosing(kChangeListTag)) return site.Error("Failed to encode changeList closing tag");
  return true;
}

bool BACnetWriteGroupRequest::CheckHasChanges(FieldReader& reader) {
  if (!changeList_.IsEmpty()) return true;
  return Reject({reader.GetError(), Log().InClass(typeid(*this), "Decode")}, RejectReason::missingRequiredParameter,
                "changeList is invalid");
}

}  // namespace QVRBACnetStack
