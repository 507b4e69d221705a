#include "stack/application/processors/events/BACnetGetEventInformationProcessor.h"

#include <algorithm>

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/application/processors/AnswerRoom.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/EventReporting.h"
#include "stack/reporting/events/BACnetStackEventEnrollmentObject.h"
#include "stack/reporting/notification/BACnetStackNotificationClass.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetGetEventInformationProcessor>;
using Reporting = BACnetStackAlarmAndEventObject;

constexpr uint32_t kMaxSummaryLength = 61;
constexpr uint32_t kAckFrameLength = 4;  // the tags around the list, and More Events
constexpr uint32_t kLowestEventPriority = 255;

size_t GetPageSize(const ServiceContext& context, uint32_t room) {
  if (room <= kAckFrameLength) {
    const uint32_t apdu =
        BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(context.parameters.GetMaxApduLengthAccepted());
    constexpr uint32_t kHeader = BACnetComplexACKPDU::kUnsegmentedHeaderLength;
    room = std::max(apdu, kHeader + kAckFrameLength) - kHeader;
  }
  return (room - kAckFrameLength) / kMaxSummaryLength;
}

bool IsEnrollment(BACnetObjectIdentifier object) { return object.GetObjectType() == ObjectType::eventEnrollment; }

// The order of the answer: by identifier, but the Event Enrollments last.
bool ComesAfter(BACnetObjectIdentifier object, BACnetObjectIdentifier other) {
  return std::pair(IsEnrollment(object), object) > std::pair(IsEnrollment(other), other);
}

// In that order, until `visit` answers false.
template <class Visit>
bool ForEachReportingObject(const BACnetDBDevice& device, Visit visit) {
  for (auto [object, state] : device.GetAlarmAndEventObjects()) {
    if (!visit(object, state)) return false;
  }
  for (auto [object, enrollment] : device.GetStates<BACnetStackEventEnrollmentObject>()) {
    if (!visit(object, enrollment)) return false;
  }
  return true;
}

// The object with which the previous page ended may have been deleted since.
bool CanResumeAfter(const BACnetDBDevice& device, BACnetObjectIdentifier last) {
  return GetAlarmAndEventTarget(device, last) ||
         !ForEachReportingObject(device, [&](auto object, const Reporting&) { return !ComesAfter(object, last); });
}

bool IsReportable(const Reporting& state) {
  return state.IsEventDetectionEnabled() &&
         (state.GetEventState() != EventState::normal || state.GetAckedTransitions() != kAllTransitions);
}

}  // namespace

static std::array<uint32_t, 3> GetEventPriorities(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                                                  uint32_t classNumber) {
  std::array priorities{kLowestEventPriority, kLowestEventPriority, kLowestEventPriority};
  if (const auto* notificationClass = device.FindState<BACnetStackNotificationClass>(classNumber)) {
    std::ranges::copy(notificationClass->GetPriorities(), priorities.begin());
  } else if (IsEnrollment(object)) {
    Here().Error(
        "eventEnrollment instance=[%u]: Notification_Class [%u] does not exist; listed with Event Priorities %u",
        object.GetInstance(), classNumber, kLowestEventPriority);
  } else {
    Here().Error(
        "objectType=[%u], objectInstance=[%u]: Notification_Class [%u] does not exist; listed with Event Priorities %u",
        static_cast<unsigned>(object.GetObjectType()), object.GetInstance(), classNumber, kLowestEventPriority);
  }
  return priorities;
}

static bool AddSummary(const ServiceContext& context, BACnetObjectIdentifier object, const Reporting& state,
                       BACnetGetEventInformationACK& ack) {
  if (ack.InsertEventSummary(object.GetObjectType(), object.GetInstance(), state.GetEventState(),
                             state.GetAckedTransitions(), state.GetEventTimeStamps(), state.GetNotifyType(),
                             state.GetEventEnable(),
                             GetEventPriorities(context.device, object, state.GetNotificationClass()))) {
    return true;
  }
  if (IsEnrollment(object)) {
    return Error({context.error, Here()}, ErrorClass::device, ErrorCode::internalError,
                 "failed to insert eventSummary for eventEnrollment instance=[%u]", object.GetInstance());
  }
  return Error({context.error, Here()}, ErrorClass::device, ErrorCode::internalError,
               "failed to insert eventSummary for objectType=[%u], objectInstance=[%u]",
               static_cast<unsigned>(object.GetObjectType()), object.GetInstance());
}

namespace {

bool FillPage(const ServiceContext& context, std::optional<BACnetObjectIdentifier> last, size_t pageSize,
              BACnetGetEventInformationACK& ack) {
  const bool reachedEnd = ForEachReportingObject(context.device, [&](auto object, const Reporting& state) {
    if ((last && !ComesAfter(object, *last)) || !IsReportable(state)) return true;
    if (ack.GetEventSummaryCount() < pageSize) return AddSummary(context, object, state, ack);
    ack.SetMoreEvents(true);
    return false;
  });
  return reachedEnd || ack.GetMoreEvents();
}

}  // namespace

bool BACnetGetEventInformationProcessor::Process(const ServiceContext& context,
                                                 const BACnetGetEventInformationRequest& request,
                                                 BACnetComplexACKPDU& answer) {
  auto ack = TryMake<BACnetGetEventInformationACK>();
  if (!ack) {
    return Error(context.error, ErrorClass::resources, ErrorCode::outOfMemory,
                 "out of memory when creating the BACnetGetEventInformationACK");
  }
  const std::optional<BACnetObjectIdentifier> last = request.GetLastReceivedObjectIdentifier();
  if (last && !CanResumeAfter(context.device, *last)) {
    return Error(context.error, ErrorClass::object, ErrorCode::unknownObject,
                 "LastReceivedObjectIdentifier objectType=[%u] objectInstance=[%u] has no successor in either map",
                 static_cast<unsigned>(last->GetObjectType()), last->GetInstance());
  }

  const uint32_t room = std::min<uint32_t>(GetAnswerRoom(context), UINT16_MAX);
  if (!FillPage(context, last, GetPageSize(context, room), *ack)) return false;
  if (ack->GetEventSummaryCount() == 0 && ack->GetMoreEvents()) {
    return Abort(context.error, room == 0 ? AbortReason::segmentationNotSupported : GetNoRoomReason(context),
                 "no event summary fits the [%u] service-ACK octets this requester can receive", room);
  }
  return answer.SetServiceAckAndTakeControl(std::move(ack)) ||
         Abort(context.error, AbortReason::other, "Failed to set the BACnetGetEventInformationACK in the outgoing PDU");
}

}  // namespace QVRBACnetStack
