// The four factories that make an empty message from the service choice in a PDU.

#include <algorithm>
#include <array>

#include "stack/encoding/EnumNames.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVPropertyMultipleRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVRequest.h"
#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/device/BACnetReinitializeDeviceRequest.h"
#include "stack/services/device/BACnetTimeSynchronizationRequest.h"
#include "stack/services/discovery/BACnetIAmRequest.h"
#include "stack/services/discovery/BACnetIHaveRequest.h"
#include "stack/services/discovery/BACnetWhoAmIRequest.h"
#include "stack/services/discovery/BACnetWhoHasRequest.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/services/discovery/BACnetYouAreRequest.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"
#include "stack/services/errors/BACnetVTCloseError.h"
#include "stack/services/errors/BACnetWritePropertyMultipleError.h"
#include "stack/services/events/BACnetAcknowledgeAlarmRequest.h"
#include "stack/services/events/BACnetEventNotificationRequest.h"
#include "stack/services/events/BACnetGetEventInformationACK.h"
#include "stack/services/events/BACnetGetEventInformationRequest.h"
#include "stack/services/events/BACnetLifeSafetyOperationRequest.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/services/messages/BACnetPrivateTransfer.h"
#include "stack/services/messages/BACnetTextMessage.h"
#include "stack/services/objects/BACnetCreateObjectACK.h"
#include "stack/services/objects/BACnetCreateObjectRequest.h"
#include "stack/services/objects/BACnetDeleteObjectRequest.h"
#include "stack/services/properties/BACnetListElementRequest.h"
#include "stack/services/properties/BACnetReadPropertyACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"
#include "stack/services/properties/BACnetReadPropertyRequest.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetReadRangeRequest.h"
#include "stack/services/properties/BACnetWriteGroupRequest.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "stack/services/security/BACnetAuditLogQueryACK.h"
#include "stack/services/security/BACnetAuthRequestACK.h"

namespace QVRBACnetStack {
namespace {

// A service, and how to make its message of one kind.
template <class Base, class Service>
struct Maker {
  template <class Message>
  static constexpr Maker Of(Service service = Message::kService) {
    return {service, []() -> std::unique_ptr<Base> { return TryMake<Message>(); }};
  }

  Service service;
  std::unique_ptr<Base> (*make)();
};

using Unconfirmed = Maker<BACnetUnconfirmedServiceRequest, UnconfirmedService>;
using Confirmed = Maker<BACnetConfirmedServiceRequest, ConfirmedService>;
using Ack = Maker<BACnetConfirmedServiceACK, ConfirmedService>;
using SpecialError = Maker<BACnetErrorBase, ConfirmedService>;

// clang-format off
constexpr std::array kUnconfirmedRequests{
    Unconfirmed::Of<BACnetIAmRequest>(),
    Unconfirmed::Of<BACnetIHaveRequest>(),
    Unconfirmed::Of<BACnetUnconfirmedCOVNotificationRequest>(),
    Unconfirmed::Of<BACnetUnconfirmedEventNotificationRequest>(),
    Unconfirmed::Of<BACnetUnconfirmedPrivateTransferRequest>(),
    Unconfirmed::Of<BACnetUnconfirmedTextMessageRequest>(),
    Unconfirmed::Of<BACnetTimeSynchronizationRequest>(),
    Unconfirmed::Of<BACnetWhoHasRequest>(),
    Unconfirmed::Of<BACnetWhoIsRequest>(),
    Unconfirmed::Of<BACnetUTCTimeSynchronizationRequest>(),
    Unconfirmed::Of<BACnetWriteGroupRequest>(),
    Unconfirmed::Of<BACnetUnconfirmedCOVNotificationMultipleRequest>(),
    Unconfirmed::Of<BACnetWhoAmIRequest>(),
    Unconfirmed::Of<BACnetYouAreRequest>(),
};

constexpr std::array kConfirmedRequests{
    Confirmed::Of<BACnetAcknowledgeAlarmRequest>(),
    Confirmed::Of<BACnetConfirmedCOVNotificationRequest>(),
    Confirmed::Of<BACnetConfirmedEventNotificationRequest>(),
    Confirmed::Of<BACnetSubscribeCOVRequest>(),
    Confirmed::Of<BACnetAtomicReadFileRequest>(),
    Confirmed::Of<BACnetAtomicWriteFileRequest>(),
    Confirmed::Of<BACnetAddListElementRequest>(),
    Confirmed::Of<BACnetRemoveListElementRequest>(),
    Confirmed::Of<BACnetCreateObjectRequest>(),
    Confirmed::Of<BACnetDeleteObjectRequest>(),
    Confirmed::Of<BACnetReadPropertyRequest>(),
    Confirmed::Of<BACnetReadPropertyMultipleRequest>(),
    Confirmed::Of<BACnetWritePropertyRequest>(),
    Confirmed::Of<BACnetWritePropertyMultipleRequest>(),
    Confirmed::Of<BACnetDeviceCommunicationControlRequest>(),
    Confirmed::Of<BACnetConfirmedPrivateTransferRequest>(),
    Confirmed::Of<BACnetConfirmedTextMessageRequest>(),
    Confirmed::Of<BACnetReinitializeDeviceRequest>(),
    Confirmed::Of<BACnetReadRangeRequest>(),
    Confirmed::Of<BACnetLifeSafetyOperationRequest>(),
    Confirmed::Of<BACnetSubscribeCOVPropertyRequest>(),
    Confirmed::Of<BACnetGetEventInformationRequest>(),
    Confirmed::Of<BACnetSubscribeCOVPropertyMultipleRequest>(),
    Confirmed::Of<BACnetConfirmedCOVNotificationMultipleRequest>(),
};

constexpr std::array kAcks{
    Ack::Of<BACnetAtomicReadFileACK>(),
    Ack::Of<BACnetAtomicWriteFileACK>(),
    Ack::Of<BACnetCreateObjectACK>(),
    Ack::Of<BACnetReadPropertyACK>(),
    Ack::Of<BACnetReadPropertyMultipleACK>(),
    Ack::Of<BACnetConfirmedPrivateTransferACK>(),
    Ack::Of<BACnetReadRangeACK>(),
    Ack::Of<BACnetGetEventInformationACK>(),
    Ack::Of<BACnetAuditLogQueryACK>(),
    Ack::Of<BACnetAuthRequestACK>(),
};

// Every other service has the plain error.
constexpr std::array kSpecialErrors{
    SpecialError::Of<BACnetChangeListError>(ConfirmedService::addListElement),
    SpecialError::Of<BACnetChangeListError>(ConfirmedService::removeListElement),
    SpecialError::Of<BACnetCreateObjectError>(),
    SpecialError::Of<BACnetWritePropertyMultipleError>(),
    SpecialError::Of<BACnetConfirmedPrivateTransferError>(),
    SpecialError::Of<BACnetVTCloseError>(),
    SpecialError::Of<BACnetSubscribeCOVPropertyMultipleError>(),
    SpecialError::Of<BACnetAuthRequestError>(),
};
// clang-format on

}  // namespace

template <class Row, size_t Size, class Service>
static const Row* Find(const std::array<Row, Size>& table, Service service) {
  const auto row = std::ranges::find(table, service, &Row::service);
  return row == table.end() ? nullptr : &*row;
}

namespace {

// The services that were withdrawn from the standard have no name, like those never assigned.
bool IsErrorChoice(ConfirmedService choice) {
  return choice == BACnetErrorBase::kOtherService || !NameMapOf(choice).Find(static_cast<uint32_t>(choice)).empty();
}

}  // namespace

std::unique_ptr<BACnetUnconfirmedServiceRequest> BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(
    UnconfirmedService choice) {
  const Unconfirmed* row = Find(kUnconfirmedRequests, choice);
  return row ? row->make() : nullptr;
}

std::unique_ptr<BACnetConfirmedServiceRequest> BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(
    ConfirmedService choice, bool* unsupported) {
  const Confirmed* row = Find(kConfirmedRequests, choice);
  const bool hasNoParameters = choice == ConfirmedService::getAlarmSummary;
  if (unsupported) *unsupported = !row && !hasNoParameters;
  if (hasNoParameters) return Log().Error("no parameters for getAlarmSummary service, no request created");
  return row ? row->make() : nullptr;
}

std::unique_ptr<BACnetConfirmedServiceACK> BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(
    ConfirmedService choice) {
  const Ack* row = Find(kAcks, choice);
  return row ? row->make() : nullptr;
}

std::unique_ptr<BACnetErrorBase> BACnetErrorBase::BACnetErrorFactory(ConfirmedService choice) {
  if (!IsErrorChoice(choice)) return nullptr;
  const SpecialError* row = Find(kSpecialErrors, choice);
  std::unique_ptr<BACnetErrorBase> error = row ? row->make() : TryMake<BACnetErrorBase>();
  if (error) error->SetServiceChoice(choice);
  return error;
}

}  // namespace QVRBACnetStack
