#include "stack/api/BACnetStackApi.h"

#include "stack/api/BACnetInterface.h"
#include "stack/datalink/BACnetDataLinkLayer.h"

using namespace QVRBACnetStack;

namespace {

BACnetInterface& TheStack() {
  static BACnetInterface stack;
  return stack;
}

// Every call but the tick goes through here, so that the tick knows when the host has changed something.
BACnetInterface& Stack() {
  BACnetInterface& stack = TheStack();
  stack.NoteHostCall();
  return stack;
}

BACnetStackCallbacks& Callbacks() { return Stack().GetCallbacks(); }

Octets View(const uint8_t* octets, size_t length) { return {octets, octets ? length : 0}; }
std::string_view View(const char* text, size_t length) { return {text, text ? length : 0}; }

std::optional<BACnetObjectIdentifier> TryPack(uint16_t objectType, uint32_t instance) {
  if (objectType > BACnetObjectIdentifier::kMaxObjectType || instance > BACnetObjectIdentifier::kNoInstance) {
    return std::nullopt;
  }
  return BACnetObjectIdentifier(ObjectType{objectType}, instance);
}

// Fills an entry of the callback table with the adapter that calls a C function; a null function empties it.
template <class Entry, class Function, class Adapter>
void Register(Entry& entry, Function* function, Adapter adapter) {
  entry = function ? Entry(adapter) : nullptr;
}

// Calls a function whose last argument is the error code.
template <class Function, class... Arguments>
bool CallWithError(Function* function, ErrorCode& error, Arguments... arguments) {
  auto code = static_cast<uint32_t>(error);
  const bool accepted = function(arguments..., &code);
  error = ErrorCode{code};
  return accepted;
}

// Calls a get callback; `values` are its own out arguments.
template <class Function, class... Values>
bool CallGet(Function* function, const PropertyAddress& address, ErrorCode& error, Values... values) {
  return CallWithError(function, error, address.deviceInstance, static_cast<uint16_t>(address.object.GetObjectType()),
                       address.object.GetInstance(), static_cast<uint32_t>(address.property), values...,
                       address.arrayIndex.has_value(), address.arrayIndex.value_or(0));
}

template <class Value, class Function>
void RegisterGet(BACnetStackCallbacks::GetProperty<Value>& entry, Function* function) {
  Register(entry, function, [function](const PropertyAddress& address, Value& value, ErrorCode& error) {
    return CallGet(function, address, error, &value);
  });
}

template <class Entry, class Function>
void RegisterWebsocket(Entry& entry, Function* function) {
  Register(entry, function,
           [function](std::string_view name) { return function(name.data(), static_cast<uint8_t>(name.size())); });
}

}  // namespace

// Frames and time

void BACnetStack_RegisterCallbackReceiveMessageForPort(BACnetReceiveMessageForPort callback) {
  Register(Callbacks().CallbackReceiveMessageForPort, callback, [callback](ReceivedFrame& frame) {
    return callback(frame.message.data(), static_cast<uint16_t>(frame.message.size()), frame.source.data(),
                    &frame.sourceLength, frame.localEndpoint.data(), &frame.localEndpointLength,
                    static_cast<uint8_t>(frame.source.size()), &frame.networkPortInstance);
  });
}

void BACnetStack_RegisterCallbackSendMessageForPort(BACnetSendMessageForPort callback) {
  Register(Callbacks().CallbackSendMessageForPort, callback,
           [callback](Octets message, Octets connection, uint32_t networkPort, bool broadcast) {
             return callback(message.data(), static_cast<uint16_t>(message.size()), connection.data(),
                             static_cast<uint8_t>(connection.size()), networkPort, broadcast);
           });
}

void BACnetStack_RegisterCallbackGetSystemTime(BACnetGetSystemTime callback) {
  Callbacks().CallbackGetSystemTime = callback;
}

// Properties

void BACnetStack_RegisterCallbackGetPropertyBool(BACnetGetPropertyBool callback) {
  RegisterGet<bool>(Callbacks().CallbackGetPropertyBool, callback);
}

void BACnetStack_RegisterCallbackGetPropertyEnum(BACnetGetPropertyEnum callback) {
  RegisterGet<uint32_t>(Callbacks().CallbackGetPropertyEnum, callback);
}

void BACnetStack_RegisterCallbackGetPropertyReal(BACnetGetPropertyReal callback) {
  RegisterGet<float>(Callbacks().CallbackGetPropertyReal, callback);
}

void BACnetStack_RegisterCallbackGetPropertyUInt(BACnetGetPropertyUInt callback) {
  RegisterGet<uint32_t>(Callbacks().CallbackGetPropertyUInt, callback);
  Stack().GetDataLinkLayer().RefreshIpv4HostInfo();
}

void BACnetStack_RegisterCallbackGetPropertyCharString(BACnetGetPropertyCharString callback) {
  Register(Callbacks().CallbackGetPropertyCharString, callback,
           [callback](const PropertyAddress& address, LentBuffer& text, ErrorCode& error) {
             return CallGet(callback, address, error, reinterpret_cast<char*>(text.room.data()), &text.length,
                            static_cast<uint32_t>(text.room.size()), &text.characterSet);
           });
}

void BACnetStack_RegisterCallbackGetPropertyDate(BACnetGetPropertyDate callback) {
  Register(Callbacks().CallbackGetPropertyDate, callback,
           [callback](const PropertyAddress& address, HostDate& date, ErrorCode& error) {
             return CallGet(callback, address, error, &date.yearsSince1900, &date.month, &date.day, &date.weekday);
           });
}

void BACnetStack_RegisterCallbackGetPropertyTime(BACnetGetPropertyTime callback) {
  Register(Callbacks().CallbackGetPropertyTime, callback,
           [callback](const PropertyAddress& address, HostTime& time, ErrorCode& error) {
             return CallGet(callback, address, error, &time.hour, &time.minute, &time.second, &time.hundredths);
           });
}

void BACnetStack_RegisterCallbackSetPropertyUInt(BACnetSetPropertyUInt callback) {
  Register(Callbacks().CallbackSetPropertyUInt, callback,
           [callback](const PropertyAddress& address, uint32_t value, uint8_t priority, ErrorCode& error) {
             return CallWithError(callback, error, address.deviceInstance,
                                  static_cast<uint16_t>(address.object.GetObjectType()), address.object.GetInstance(),
                                  static_cast<uint32_t>(address.property), value, address.arrayIndex.has_value(),
                                  address.arrayIndex.value_or(0), priority);
           });
}

// Services

void BACnetStack_RegisterCallbackDeviceCommunicationControl(BACnetDeviceCommunicationControl callback) {
  Register(Callbacks().CallbackDeviceCommunicationControl, callback,
           [callback](uint32_t device, EnableDisable state, std::optional<std::string_view> password,
                      std::optional<uint16_t> minutes, ErrorCode& error) {
             const std::string_view text = password.value_or(std::string_view());
             return CallWithError(callback, error, device, static_cast<uint8_t>(state), text.data(),
                                  static_cast<uint8_t>(text.size()), minutes.has_value(), minutes.value_or(0));
           });
}

void BACnetStack_RegisterCallbackReinitializeDevice(BACnetReinitializeDevice callback) {
  Register(Callbacks().CallbackReinitializeDevice, callback,
           [callback](uint32_t device, ReinitializedStateOfDevice state, std::optional<std::string_view> password,
                      ErrorCode& error) {
             const std::string_view text = password.value_or(std::string_view());
             return CallWithError(callback, error, device, static_cast<uint32_t>(state), text.data(),
                                  static_cast<uint32_t>(text.size()));
           });
}

void BACnetStack_RegisterCallbackReadFile(BACnetReadFile callback) {
  Register(Callbacks().CallbackReadFile, callback,
           [callback](uint32_t device, uint32_t file, FileRead& read, ErrorCode& error) {
             return CallWithError(callback, error, device, file, read.start, read.requestedCount, read.room.data(),
                                  &read.length, static_cast<uint32_t>(read.room.size()), &read.endOfFile);
           });
}

void BACnetStack_RegisterCallbackWriteFile(BACnetWriteFile callback) {
  Register(Callbacks().CallbackWriteFile, callback,
           [callback](uint32_t device, uint32_t file, int32_t start, Octets data, int32_t& position, ErrorCode& error) {
             return CallWithError(callback, error, device, file, start, data.data(), static_cast<uint32_t>(data.size()),
                                  &position);
           });
}

void BACnetStack_RegisterCallbackNetworkPortCommand(BACnetNetworkPortCommandHandler callback) {
  Register(Callbacks().CallbackNetworkPortCommand, callback,
           [callback](uint32_t device, uint32_t port, NetworkPortCommand command, ErrorCode& error) {
             return CallWithError(callback, error, device, port, static_cast<uint32_t>(command));
           });
}

// WebSockets

void BACnetStack_RegisterCallbackInitiateWebsocket(BACnetOpenWebsocket callback) {
  RegisterWebsocket(Callbacks().CallbackInitiateWebsocket, callback);
}

void BACnetStack_RegisterCallbackDisconnectWebsocket(BACnetCloseWebsocket callback) {
  RegisterWebsocket(Callbacks().CallbackDisconnectWebsocket, callback);
}

void BACnetStack_RegisterCallbackSCStartListening(BACnetOpenWebsocket callback) {
  RegisterWebsocket(Callbacks().CallbackSCStartListening, callback);
}

void BACnetStack_RegisterCallbackSCStopListening(BACnetCloseWebsocket callback) {
  RegisterWebsocket(Callbacks().CallbackSCStopListening, callback);
}

void BACnetStack_RegisterCallbackBACnetSCStateChange(BACnetSCStateChange callback) {
  Register(Callbacks().CallbackBACnetSCStateChange, callback,
           [callback](uint32_t device, uint32_t port, SCStateMachine machine, uint8_t previousState, uint8_t newState,
                      std::string_view uri) {
             callback(device, port, static_cast<uint8_t>(machine), previousState, newState, uri.data(),
                      static_cast<uint8_t>(uri.size()));
           });
}

// Setting the stack up

bool BACnetStack_AddDevice(uint32_t device) { return Stack().AddDevice(device); }

bool BACnetStack_SetServiceEnabled(uint32_t device, uint32_t serviceBit, bool enabled) {
  return Stack().SetServiceEnabled(device, ServicesSupported{serviceBit}, enabled);
}

bool BACnetStack_AddObject(uint32_t device, uint16_t objectType, uint32_t instance) {
  const auto object = TryPack(objectType, instance);
  return object && Stack().AddObject(device, *object);
}

bool BACnetStack_AddNetworkPortObject(uint32_t device, uint32_t port, uint8_t networkType, uint8_t protocolLevel,
                                      uint16_t networkNumber, uint8_t networkNumberQuality, uint32_t referencePort) {
  return BACnetProtocolLevel::IsEnumValid(protocolLevel) &&
         Stack().AddNetworkPortObjectWithNetworkNumber(device, port, NetworkType{networkType},
                                                       ProtocolLevel{protocolLevel}, networkNumber,
                                                       NetworkNumberQuality{networkNumberQuality}, referencePort);
}

bool BACnetStack_SetBACnetSCUuid(const uint8_t* uuid, uint8_t length) {
  return Stack().SetBACnetSCUuid(View(uuid, length));
}

bool BACnetStack_AddBACnetSCAcceptUri(uint32_t device, uint32_t port, uint8_t connectionRole, const char* uri,
                                      uint32_t length) {
  return Stack().AddBACnetSCAcceptUri(device, port, connectionRole, View(uri, length));
}

bool BACnetStack_SetBACnetSCHubFunctionConfig(uint32_t device, uint32_t port, bool enable, uint16_t maxConnections) {
  return Stack().SetBACnetSCHubFunctionConfig(device, port, enable, maxConnections);
}

bool BACnetStack_SetBACnetSCCompatibilityFlags(uint8_t flags) { return Stack().SetBACnetSCCompatibilityFlags(flags); }

bool BACnetStack_AddFileObject(uint32_t device, uint32_t instance, bool writable, bool configurationFile,
                               uint8_t accessMethod) {
  return Stack().AddFileObject(device, instance, writable, configurationFile, accessMethod);
}

// A pointer that its length says is there is checked here, where the interface takes a span; the line is the
// interface's operation's, whose check it is.
bool BACnetStack_SetBACnetSCCertificateFileObjects(uint32_t device, uint32_t port, bool hasOperationalCertificate,
                                                   uint32_t operationalCertificateFile, bool hasSigningRequest,
                                                   uint32_t signingRequestFile, const uint32_t* issuerFiles,
                                                   uint16_t issuerFileCount) {
  if (!issuerFiles && issuerFileCount != 0) {
    return Log()
        .Named("QVRBACnetStack::BACnetInterface::SetBACnetSCCertificateFileObjects")
        .Error("issuerCertificateFileInstances is required when issuerCertificateFileCount is non-zero");
  }
  SCCertificateFiles files;
  if (hasOperationalCertificate) files.operationalCertificate = operationalCertificateFile;
  if (hasSigningRequest) files.certificateSigningRequest = signingRequestFile;
  files.issuerCertificates = {issuerFiles, issuerFileCount};
  return Stack().SetBACnetSCCertificateFileObjects(device, port, files);
}

bool BACnetStack_ActivateNetworkPortPendingChanges(uint32_t device, uint32_t port) {
  return Stack().ActivateNetworkPortPendingChanges(device, port);
}

bool BACnetStack_SetNetworkPortCommandInProgress(uint32_t device, uint32_t port, uint32_t command) {
  return Stack().SetNetworkPortCommandInProgress(device, port, static_cast<NetworkPortCommand>(command));
}

bool BACnetStack_SetBACnetSCHubConnector(uint32_t device, uint32_t port, const uint8_t* vmac, uint8_t vmacLength,
                                         const char* primaryUri, uint16_t primaryUriLength, const char* failoverUri,
                                         uint16_t failoverUriLength) {
  if (!failoverUri && failoverUriLength != 0) {
    return Log()
        .Named("QVRBACnetStack::BACnetInterface::SetBACnetSCHubConnector")
        .Error("failoverHubUri is NULL but failoverHubUriLength=[%u]", failoverUriLength);
  }
  return Stack().SetBACnetSCHubConnector(device, port, View(vmac, vmacLength), View(primaryUri, primaryUriLength),
                                         View(failoverUri, failoverUriLength));
}

bool BACnetStack_SetPropertyEnabled(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                    bool enabled) {
  const auto object = TryPack(objectType, instance);
  return object && Stack().SetPropertyEnabled(device, *object, PropertyId{property}, enabled);
}

// Running it

bool BACnetStack_Tick() { return TheStack().Tick(); }

bool BACnetStack_SetBACnetSCWebSocketStatus(const char* connectionString, uint16_t length, uint8_t status,
                                            uint32_t closeCode) {
  return Stack().SetBACnetSCWebSocketStatus(View(connectionString, length), status, closeCode);
}
