#pragma once

#include <array>
#include <functional>

#include "stack/enums/ServiceChoices.h"
#include "stack/host/HostValues.h"

namespace QVRBACnetStack {

class BACnetAcknowledgeAlarmRequest;
class BACnetEventNotificationRequest;
class BACnetLifeSafetyOperationRequest;
class BACnetTextMessage;
struct RemoteFileProcedureEvent;
enum class EnableDisable : uint32_t;
enum class NetworkPortCommand : uint32_t;
enum class ReinitializedStateOfDevice : uint32_t;
enum class Segmentation : uint32_t;

// Everything that the stack asks of its host or tells it. The stack does no input or output of its own.
//
// Entries run on the stack's thread, inside the call that needs them, and must not call back into the stack. An empty
// entry makes the feature that needs it refuse or skip. An ErrorCode argument arrives holding `success`, unless said
// otherwise, and is read only when the entry answers false.
struct BACnetStackCallbacks {
  template <class Signature>
  using Entry = std::function<Signature>;

  // Frames

  // Answers the frame's length, 0 for none.
  Entry<size_t(ReceivedFrame& frame)> CallbackReceiveMessageForPort;
  // Answers the octets sent, 0 for failure.
  Entry<size_t(Octets message, Octets connectionString, uint32_t networkPort, bool broadcast)>
      CallbackSendMessageForPort;
  // The host's MS/TP serial side. The stack only hands these on to the engine; the first three switch it on.
  std::array<void (*)(), 5> mstpSerialEntries{};

  // Time, since 1970

  Entry<uint64_t()> CallbackGetSystemTime;
  Entry<uint64_t()> CallbackGetSystemTimeMilliseconds;
  Entry<bool(uint32_t device, HostDate date, HostTime time)> CallbackSetSystemTime;

  // Reading the host's properties. False with the error code untouched means "not served here".

  template <class Value>
  using GetProperty = Entry<bool(const PropertyAddress& address, Value& value, ErrorCode& error)>;

  GetProperty<LentBuffer> CallbackGetPropertyBitString;
  GetProperty<bool> CallbackGetPropertyBool;
  GetProperty<LentBuffer> CallbackGetPropertyCharString;
  GetProperty<HostDate> CallbackGetPropertyDate;
  GetProperty<double> CallbackGetPropertyDouble;
  GetProperty<uint32_t> CallbackGetPropertyEnum;
  GetProperty<LentBuffer> CallbackGetPropertyOctetString;
  GetProperty<int32_t> CallbackGetPropertyInt;
  GetProperty<float> CallbackGetPropertyReal;
  GetProperty<HostTime> CallbackGetPropertyTime;
  GetProperty<uint32_t> CallbackGetPropertyUInt;
  GetProperty<HostObjectIdentifier> CallbackGetPropertyObjectIdentifier;
  GetProperty<HostLightingCommand> CallbackGetPropertyLightingCommand;
  GetProperty<HostAuthenticationFactorFormat> CallbackGetPropertyAuthenticationFactorFormat;

  // Lists are read one element at a time, from position 0, while `moreFollows` comes back true.
  Entry<bool(const PropertyAddress& address, uint32_t position, uint32_t& value, bool& moreFollows)>
      CallbackGetListOfEnumerations;
  Entry<bool(const PropertyAddress& address, uint32_t position, HostLandingCall& call, bool& hasFloorText,
             LentBuffer& floorText, bool& moreFollows)>
      CallbackGetListElevatorGroupLandingCallStatus;
  Entry<bool(const PropertyAddress& address, uint32_t position, uint8_t& floor, uint32_t& direction, bool& moreFollows)>
      CallbackGetSequenceLiftAssignedLandingCall;
  Entry<bool(const PropertyAddress& address, uint32_t position, uint8_t& floor, bool& moreFollows)>
      CallbackGetSequenceLiftRegisteredCarCall;
  Entry<bool(const PropertyAddress& address, uint32_t position, uint8_t& floor, uint32_t& status, bool& moreFollows)>
      CallbackGetSequenceLiftLandingDoorStatus;

  // Writing the host's properties. The priority is 1 to 16, or 0 for none.

  template <class Value>
  using SetProperty = Entry<bool(const PropertyAddress& address, Value value, uint8_t priority, ErrorCode& error)>;

  SetProperty<Octets> CallbackSetPropertyBitString;  // one octet for each bit
  SetProperty<bool> CallbackSetPropertyBool;
  SetProperty<HostText> CallbackSetPropertyCharString;
  SetProperty<HostDate> CallbackSetPropertyDate;
  SetProperty<double> CallbackSetPropertyDouble;
  SetProperty<uint32_t> CallbackSetPropertyEnum;
  SetProperty<Octets> CallbackSetPropertyOctetString;
  SetProperty<int32_t> CallbackSetPropertyInt;
  SetProperty<float> CallbackSetPropertyReal;
  SetProperty<HostTime> CallbackSetPropertyTime;
  SetProperty<uint32_t> CallbackSetPropertyUInt;
  SetProperty<HostObjectIdentifier> CallbackSetPropertyObjectIdentifier;
  SetProperty<HostLightingCommand> CallbackSetPropertyLightingCommand;
  // A relinquish.
  Entry<bool(const PropertyAddress& address, uint8_t priority, ErrorCode& error)> CallbackSetPropertyNull;
  Entry<bool(uint32_t device, uint32_t instance, HostLandingCall call, std::optional<std::string_view> floorText)>
      CallbackSetElevatorGroupLandingCallControl;

  // What the stack's own objects do

  Entry<void(uint32_t device, uint32_t instance, double level)> HookLightingOutputValue;
  Entry<void(uint32_t device, uint32_t instance, uint8_t priority)> HookLightingOutputWrite;
  Entry<void(uint32_t device, uint32_t instance, uint8_t value)> HookBinaryLightingOutputValue;
  Entry<void(uint32_t device, uint32_t instance, uint8_t priority)> HookBinaryLightingOutputWrite;
  Entry<bool(uint32_t device, uint32_t instance, const HostShedRequest& request, HostShedAnswer& answer)>
      HookLoadControlShed;
  Entry<void(uint32_t device, uint32_t instance)> HookNotificationForwarderRecipients;
  Entry<void(uint32_t device, uint32_t instance)> HookNotificationForwarderSubscriptions;
  Entry<void(uint32_t device, uint32_t channelInstance, bool inhibitDelay)> HookWriteGroup;
  Entry<bool(uint32_t device, uint32_t instance, uint32_t programRequest)> HookProgramChange;

  // Services that a peer asks of a local device

  Entry<bool(uint32_t device, BACnetObjectIdentifier object)> CallbackCreateObject;
  Entry<bool(uint32_t device, BACnetObjectIdentifier object)> CallbackDeleteObject;
  Entry<bool(uint32_t device, ReinitializedStateOfDevice state, std::optional<std::string_view> password,
             ErrorCode& error)>
      CallbackReinitializeDevice;
  // The error code arrives holding `passwordFailure`.
  Entry<bool(uint32_t device, EnableDisable state, std::optional<std::string_view> password,
             std::optional<uint16_t> minutes, ErrorCode& error)>
      CallbackDeviceCommunicationControl;
  Entry<bool(uint32_t device, const BACnetLifeSafetyOperationRequest& request, ErrorCode& error)>
      CallbackLifeSafetyOperation;
  Entry<bool(uint32_t device, const BACnetAcknowledgeAlarmRequest& request, ErrorCode& error)> CallbackAcknowledgeAlarm;
  // The event values come with their tags [12]; empty when there are none, or they do not fit one APDU.
  Entry<void(uint32_t device, bool confirmed, const BACnetEventNotificationRequest& notification,
             Octets encodedEventValues, const PeerFields& peer)>
      HookEventNotification;
  Entry<bool(const BACnetTextMessage& message, const PeerFields& peer, ErrorAnswer& refusal)> HookTextMessage;

  // Files, backup and restore. A write's `start` of -1 appends; the host leaves in `position` where it began.

  Entry<bool(uint32_t device, uint32_t file, FileRead& read, ErrorCode& error)> CallbackReadFile;
  Entry<bool(uint32_t device, uint32_t file, int32_t start, Octets data, int32_t& position, ErrorCode& error)>
      CallbackWriteFile;
  Entry<bool(uint32_t device, uint32_t file, FileRecordRead& read, ErrorCode& error)> CallbackReadFileRecord;
  Entry<bool(uint32_t device, uint32_t file, int32_t start, Octets records, std::span<const uint32_t> recordLengths,
             int32_t& position, ErrorCode& error)>
      CallbackWriteFileRecord;
  Entry<bool(uint32_t device)> CallbackPrepareBackup;
  Entry<bool(uint32_t device)> CallbackCompleteBackup;
  Entry<bool(uint32_t device)> CallbackPrepareRestore;
  Entry<bool(uint32_t device, bool aborted)> CallbackCompleteRestore;

  // What peers announce and answer

  Entry<void(uint32_t device, uint32_t maxApduLength, Segmentation segmentation, uint16_t vendor,
             const PeerFields& peer)>
      HookIAm;
  Entry<void(uint32_t device, BACnetObjectIdentifier object, HostText name, const PeerFields& peer)> HookIHave;
  Entry<void(uint8_t invokeId, ConfirmedService service, ErrorAnswer error, const PeerFields& peer,
             std::optional<ErrorDetail> detail)>
      HookError;
  Entry<void(uint8_t invokeId, RejectReason reason, const PeerFields& peer)> HookReject;
  Entry<void(uint8_t invokeId, bool fromServer, AbortReason reason, const PeerFields& peer)> HookAbort;
  Entry<void(uint8_t invokeId, ConfirmedService service, const PeerFields& peer)> HookSimpleAck;
  Entry<void(uint8_t invokeId, const PeerFields& peer)> HookTimeout;
  // These two may start a procedure, or supply its certificate.
  Entry<void(uint32_t procedure, Octets signingRequest)> HookRemoteFileProcedureData;
  Entry<void(const RemoteFileProcedureEvent& event)> HookRemoteFileProcedureResult;

  // Network Ports

  Entry<bool(uint32_t device, uint32_t networkPort, NetworkPortCommand command, ErrorCode& error)>
      CallbackNetworkPortCommand;
  // The error arrives holding property, invalid-configuration-data.
  Entry<bool(uint32_t device, uint32_t networkPort, std::optional<PropertyId>& failingProperty, ErrorAnswer& error)>
      CallbackValidateNetworkPortChanges;

  // BACnet/SC WebSockets

  // True when the attempt was started.
  Entry<bool(std::string_view uri)> CallbackInitiateWebsocket;
  Entry<void(std::string_view connectionString)> CallbackDisconnectWebsocket;
  Entry<bool(std::string_view acceptUri)> CallbackSCStartListening;
  Entry<void(std::string_view acceptUri)> CallbackSCStopListening;
  Entry<void(uint32_t device, uint32_t networkPort, SCStateMachine machine, uint8_t previousState, uint8_t newState,
             std::string_view uri)>
      CallbackBACnetSCStateChange;

  // The host's clock in seconds; 0 without one.
  uint64_t Now() const { return CallbackGetSystemTime ? CallbackGetSystemTime() : 0; }
};

}  // namespace QVRBACnetStack
