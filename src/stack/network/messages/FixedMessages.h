/*
 * Declares one small value class for each of the fixed-layout messages, holding just the fields of
 * its body. The type octet is not among them: it comes from the template argument of
 * NetworkMessage, which also supplies Reset and Clone. Reset assigns a default-constructed object,
 * so each class must be constructible without arguments, and its member initializers are the state
 * after a Reset. Contents come from Decode or, where a class has one, from a constructor with
 * arguments.
 */
#pragma once

#include "stack/enums/NetworkEnums.h"
#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"
#include "stack/network/messages/NetworkRejectReason.h"

// The network-layer messages whose body has a fixed layout.
namespace QVRBACnetStack {

// | DNET (2), optional |  Without it, every router answers for all of its networks.
class BACnetWhoIsRouterToNetwork final
    : public NetworkMessage<BACnetWhoIsRouterToNetwork, NetworkMessageType::whoIsRouterToNetwork> {
 public:
  // Its copy that cannot be made is only a null result.
  static constexpr const char* kCloneFailed = nullptr;

  // Serves as the default constructor too, which Reset and the factory need. The network is stored
  // without a range check.
  explicit BACnetWhoIsRouterToNetwork(std::optional<uint16_t> network = {}) : network_(network) {}
  // No value means that the message asks about no particular network, which is different from a
  // network number of 0.
  std::optional<uint16_t> GetNetworkNumber() const { return network_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "WhoIsRouterToNetwork"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  std::optional<uint16_t> network_;
};

// | DNET (2) | performance index |
class BACnetICouldBeRouterToNetwork final
    : public NetworkMessage<BACnetICouldBeRouterToNetwork, NetworkMessageType::iCouldBeRouterToNetwork> {
 public:
  // The line that Clone logs, under this class, when the copy cannot be allocated.
  static constexpr const char* kCloneFailed = "Not enough memory to clone a BACnetICouldBeRouterToNetwork";

  uint16_t GetNetworkNumber() const { return network_; }
  // Any octet is possible after a Decode, and 255 stands until then.
  uint8_t GetPerformanceIndex() const { return performanceIndex_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "ICouldBeRouterToNetwork"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint16_t network_ = 0;
  uint8_t performanceIndex_ = UINT8_MAX;
};

// | reason | DNET (2) |
class BACnetRejectMessageToNetwork final
    : public NetworkMessage<BACnetRejectMessageToNetwork, NetworkMessageType::rejectMessageToNetwork> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone the BACnetRejectMessageToNetwork";

  // Needed beside the other constructor, because the factory makes the message empty before it is
  // decoded.
  BACnetRejectMessageToNetwork() = default;
  // The reason must not lie above `addressingError`; otherwise neither argument is stored. The
  // network is not checked, so 0 is accepted.
  BACnetRejectMessageToNetwork(NetworkRejectReason reason, uint16_t network);
  // A received reason may be any octet.
  NetworkRejectReason GetRejectionReason() const { return reason_; }
  // Points to a string literal, so the caller does not free it and it outlives the message.
  const char* GetRejectionReasonText() const;
  uint16_t GetNetworkNumber() const { return network_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "RejectMessageToNetwork"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  NetworkRejectReason reason_ = NetworkRejectReason::other;
  // Also what remains after a refused construction, so 0 does not show that a network was given.
  uint16_t network_ = 0;
};

// | DNET (2) | termination time |
class BACnetEstablishConnectionToNetwork final
    : public NetworkMessage<BACnetEstablishConnectionToNetwork, NetworkMessageType::establishConnectionToNetwork> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone the BACnetEstablishConnectionToNetwork";

  uint16_t GetNetworkNumber() const { return network_; }
  // In seconds, as the standard has it, where 0 asks for a permanent connection. That is also the
  // value before a Decode.
  uint8_t GetTerminationTime() const { return terminationTime_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "EstablishConnectionToNetwork"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint16_t network_ = 0;
  uint8_t terminationTime_ = 0;
};

// | DNET (2) |
class BACnetDisconnectConnectionToNetwork final
    : public NetworkMessage<BACnetDisconnectConnectionToNetwork, NetworkMessageType::disconnectConnectionToNetwork> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone the BACnetDisconnectConnectionToNetwork";

  // As received, without a range check; 0 and 65535 can come back, and so can the default 0 before
  // a Decode.
  uint16_t GetNetworkNumber() const { return network_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "DisconnectConnectionToNetwork"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  uint16_t network_ = 0;
};

// No body.
class BACnetWhatIsNetworkNumber final
    : public NetworkMessage<BACnetWhatIsNetworkNumber, NetworkMessageType::whatIsNetworkNumber> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone a BACnetWhatIsNetworkNumber";

  // Accepts only an empty body. It returns 0 either way, so success shows in the absence of an
  // abort.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // Writes nothing and cannot fail, so the output buffer may be empty.
  size_t Encode(MutableOctets /*output*/, BACnetStackErrorContainer& /*error*/) const override { return 0; }
  std::string GetTypeName() const override { return "WhatIsNetworkNumber"; }
};

// | network number (2) | flag |
class BACnetNetworkNumberIs final : public NetworkMessage<BACnetNetworkNumberIs, NetworkMessageType::networkNumberIs> {
 public:
  static constexpr const char* kCloneFailed = "Not enough memory to clone NetworkNumberIs";
  // The enumerators' values, 0 and 1, are the octets on the wire, so their order must not change.
  // CheckFlag also relies on `configured` being the last.
  enum class Flag : uint8_t { learned, configured };

  BACnetNetworkNumberIs() = default;
  // Arguments out of range are logged, not thrown. A bad network leaves the message at its
  // defaults, and Encode then refuses it.
  BACnetNetworkNumberIs(uint16_t network, Flag flag);
  // Reduces a quality to the two-valued flag: `configured` stays so, and anything else becomes
  // `learned`, with a log line when it is out of range.
  BACnetNetworkNumberIs(uint16_t network, NetworkNumberQuality quality);
  uint16_t GetNetworkNumber() const { return network_; }
  Flag GetFlag() const { return flag_; }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override { return "NetworkNumberIs"; }
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  // Not a valid network number, so it marks a message that has not been filled, and Encode aborts
  // on it.
  uint16_t network_ = 0;
  Flag flag_ = Flag::learned;
};

}  // namespace QVRBACnetStack
