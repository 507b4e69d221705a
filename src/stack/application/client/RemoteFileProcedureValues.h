#pragma once

// What the host gives a remote certificate procedure, and what it hears of it.

#include <string>
#include <vector>

#include "stack/enums/DeviceEnums.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

// Both issuer procedures work on the slot that does not hold the certificate to keep.
enum class RemoteFileProcedureKind : uint8_t { writeIssuer = 1, renewOperationalCertificate = 2, removeIssuer = 3 };

enum class RemoteFileProcedureState : uint8_t {
  readReferences = 1,
  readIssuer,
  generateSigningRequest,
  readSigningRequest,
  awaitCertificate,  // from the host, which was given the signing request
  writeFileSize,
  writeCertificate,
  reinitialize,
  cleanUp,  // has the remote port discard what was written before a failure
};

// A BACnet error, or a failure whose class lies beyond BACnet's.
struct RemoteFileProcedureError {
  static constexpr uint32_t kRejected = 0x10000;  // the code is the reject reason
  static constexpr uint32_t kAborted = 0x10001;   // the code is the abort reason
  static constexpr uint32_t kTimedOut = 0x10002;
  static constexpr uint32_t kIssuerNotFound = 0x10003;
  static constexpr uint32_t kNoCertificate = 0x10004;
  static constexpr uint32_t kNotSent = 0x10005;
  static constexpr uint32_t kUnexpectedAnswer = 0x10006;

  uint32_t errorClass = 0;
  uint32_t errorCode = 0;
};

struct RemoteFileProcedureEvent {
  enum class Result : uint8_t { stepDone, completed, failed };

  uint32_t procedure = 0;
  RemoteFileProcedureKind kind{};
  RemoteFileProcedureState state{};
  Result result{};
  RemoteFileProcedureError error = {};
};

struct RemoteFileProcedureOrder {
  RemoteFileProcedureKind kind{};

  // The peer, and our Network Port that reaches it
  std::vector<uint8_t> connectionString;
  uint32_t networkPortInstance = BACNET_NETWORK_PORT_DEFAULT;
  uint16_t network = kLocalNetwork;
  std::vector<uint8_t> address;

  uint32_t remoteNetworkPort = 0;
  bool generateSigningRequest = false;  // a renewal asks for a new key pair first
  std::vector<uint8_t> certificateToKeep;
  std::vector<uint8_t> certificateToWrite;  // a renewal is given it later

  // The ReinitializeDevice that ends the procedure
  ReinitializedStateOfDevice reinitializedState = ReinitializedStateOfDevice::activateChanges;
  std::string password;
  uint8_t passwordCharacterSet = 0;
};

}  // namespace QVRBACnetStack
