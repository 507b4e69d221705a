#pragma once

#include <cstdint>

#include "stack/api/ApiVersion.h"

// The stack's C interface. Every function acts on the one BACnetInterface of the process, where its arguments are
// explained. Call them from one thread, and never from inside a callback.
//
// Strings are a pointer and a length, and are not terminated. `errorCode` arrives holding 84 (success), and is read
// when a callback answers false.
extern "C" {

// Frames and time

using BACnetReceiveMessageForPort = uint16_t (*)(uint8_t* message, uint16_t capacity, uint8_t* source,
                                                 uint8_t* sourceLength, uint8_t* localEndpoint,
                                                 uint8_t* localEndpointLength, uint8_t stringCapacity,
                                                 uint32_t* networkPort);
using BACnetSendMessageForPort = uint16_t (*)(const uint8_t* message, uint16_t length, const uint8_t* connectionString,
                                              uint8_t connectionStringLength, uint32_t networkPort, bool broadcast);
using BACnetGetSystemTime = uint64_t (*)();

void BACnetStack_RegisterCallbackReceiveMessageForPort(BACnetReceiveMessageForPort callback);
void BACnetStack_RegisterCallbackSendMessageForPort(BACnetSendMessageForPort callback);
void BACnetStack_RegisterCallbackGetSystemTime(BACnetGetSystemTime callback);

// Properties

using BACnetGetPropertyBool = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       bool* value, bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetGetPropertyUInt = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       uint32_t* value, bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetGetPropertyEnum = BACnetGetPropertyUInt;
using BACnetGetPropertyReal = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       float* value, bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetGetPropertyCharString = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                             char* text, uint32_t* length, uint32_t capacity, uint8_t* characterSet,
                                             bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetGetPropertyDate = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       uint8_t* yearsSince1900, uint8_t* month, uint8_t* day, uint8_t* weekday,
                                       bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetGetPropertyTime = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       uint8_t* hour, uint8_t* minute, uint8_t* second, uint8_t* hundredths,
                                       bool useArrayIndex, uint32_t arrayIndex, uint32_t* errorCode);
using BACnetSetPropertyUInt = bool (*)(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                       uint32_t value, bool useArrayIndex, uint32_t arrayIndex, uint8_t priority,
                                       uint32_t* errorCode);

void BACnetStack_RegisterCallbackGetPropertyBool(BACnetGetPropertyBool callback);
void BACnetStack_RegisterCallbackGetPropertyCharString(BACnetGetPropertyCharString callback);
void BACnetStack_RegisterCallbackGetPropertyDate(BACnetGetPropertyDate callback);
void BACnetStack_RegisterCallbackGetPropertyEnum(BACnetGetPropertyEnum callback);
void BACnetStack_RegisterCallbackGetPropertyReal(BACnetGetPropertyReal callback);
void BACnetStack_RegisterCallbackGetPropertyTime(BACnetGetPropertyTime callback);
// Every BACnet/IP link then reads its own address anew.
void BACnetStack_RegisterCallbackGetPropertyUInt(BACnetGetPropertyUInt callback);
void BACnetStack_RegisterCallbackSetPropertyUInt(BACnetSetPropertyUInt callback);

// Services. A password is null when the request has none.

// `errorCode` arrives holding 26 (password-failure).
using BACnetDeviceCommunicationControl = bool (*)(uint32_t device, uint8_t enableDisable, const char* password,
                                                  uint8_t passwordLength, bool useDuration, uint16_t minutes,
                                                  uint32_t* errorCode);
using BACnetReinitializeDevice = bool (*)(uint32_t device, uint32_t state, const char* password,
                                          uint32_t passwordLength, uint32_t* errorCode);
using BACnetReadFile = bool (*)(uint32_t device, uint32_t file, int32_t start, uint32_t requestedCount, uint8_t* data,
                                uint32_t* length, uint32_t capacity, bool* endOfFile, uint32_t* errorCode);
// A start of -1 appends.
using BACnetWriteFile = bool (*)(uint32_t device, uint32_t file, int32_t start, const uint8_t* data, uint32_t length,
                                 int32_t* actualStart, uint32_t* errorCode);
using BACnetNetworkPortCommandHandler = bool (*)(uint32_t device, uint32_t networkPort, uint32_t command,
                                                 uint32_t* errorCode);

void BACnetStack_RegisterCallbackDeviceCommunicationControl(BACnetDeviceCommunicationControl callback);
void BACnetStack_RegisterCallbackReinitializeDevice(BACnetReinitializeDevice callback);
void BACnetStack_RegisterCallbackReadFile(BACnetReadFile callback);
void BACnetStack_RegisterCallbackWriteFile(BACnetWriteFile callback);
void BACnetStack_RegisterCallbackNetworkPortCommand(BACnetNetworkPortCommandHandler callback);

// WebSockets

using BACnetOpenWebsocket = bool (*)(const char* uri, uint8_t length);
using BACnetCloseWebsocket = void (*)(const char* connectionString, uint8_t length);
using BACnetSCStateChange = void (*)(uint32_t device, uint32_t networkPort, uint8_t stateMachine, uint8_t previousState,
                                     uint8_t newState, const char* uri, uint8_t uriLength);

void BACnetStack_RegisterCallbackInitiateWebsocket(BACnetOpenWebsocket callback);
void BACnetStack_RegisterCallbackDisconnectWebsocket(BACnetCloseWebsocket callback);
void BACnetStack_RegisterCallbackSCStartListening(BACnetOpenWebsocket callback);
void BACnetStack_RegisterCallbackSCStopListening(BACnetCloseWebsocket callback);
void BACnetStack_RegisterCallbackBACnetSCStateChange(BACnetSCStateChange callback);

// Setting the stack up, in the order in which a host does it

bool BACnetStack_AddDevice(uint32_t device);
bool BACnetStack_SetServiceEnabled(uint32_t device, uint32_t serviceBit, bool enabled);
bool BACnetStack_AddObject(uint32_t device, uint16_t objectType, uint32_t instance);
bool BACnetStack_AddNetworkPortObject(uint32_t device, uint32_t port, uint8_t networkType, uint8_t protocolLevel,
                                      uint16_t networkNumber, uint8_t networkNumberQuality, uint32_t referencePort);
bool BACnetStack_SetBACnetSCUuid(const uint8_t* uuid, uint8_t length);
bool BACnetStack_AddBACnetSCAcceptUri(uint32_t device, uint32_t port, uint8_t connectionRole, const char* uri,
                                      uint32_t length);
bool BACnetStack_SetBACnetSCHubFunctionConfig(uint32_t device, uint32_t port, bool enable, uint16_t maxConnections);
bool BACnetStack_SetBACnetSCCompatibilityFlags(uint8_t flags);
bool BACnetStack_AddFileObject(uint32_t device, uint32_t instance, bool writable, bool configurationFile,
                               uint8_t accessMethod);
bool BACnetStack_SetBACnetSCCertificateFileObjects(uint32_t device, uint32_t port, bool hasOperationalCertificate,
                                                   uint32_t operationalCertificateFile, bool hasSigningRequest,
                                                   uint32_t signingRequestFile, const uint32_t* issuerFiles,
                                                   uint16_t issuerFileCount);
bool BACnetStack_ActivateNetworkPortPendingChanges(uint32_t device, uint32_t port);
// For a command whose callback accepted it and carries it on after the write is answered: the port's Command reads
// `command` until this is called again with idle (0).
bool BACnetStack_SetNetworkPortCommandInProgress(uint32_t device, uint32_t port, uint32_t command);
bool BACnetStack_SetBACnetSCHubConnector(uint32_t device, uint32_t port, const uint8_t* vmac, uint8_t vmacLength,
                                         const char* primaryUri, uint16_t primaryUriLength, const char* failoverUri,
                                         uint16_t failoverUriLength);
bool BACnetStack_SetPropertyEnabled(uint32_t device, uint16_t objectType, uint32_t instance, uint32_t property,
                                    bool enabled);

// Running it

bool BACnetStack_Tick();
bool BACnetStack_SetBACnetSCWebSocketStatus(const char* connectionString, uint16_t length, uint8_t status,
                                            uint32_t closeCode);
}
