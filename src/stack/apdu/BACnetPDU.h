#pragma once

#include <memory>

#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"
#include "stack/enums/ServiceChoices.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// The high nibble of an APDU's first octet (clause 20.1).
enum class PduType : uint8_t {
  confirmedRequest,
  unconfirmedRequest,
  simpleAck,
  complexAck,
  segmentAck,
  error,
  reject,
  abort,
};

constexpr PduType PduTypeOf(uint8_t firstOctet) { return static_cast<PduType>(firstOctet >> 4); }

// The services that at least one local device executes. Requests for others are refused without being decoded.
class SupportedServices {
 public:
  virtual bool IsConfirmedServiceSupported(ConfirmedService service) const = 0;
  virtual bool IsUnconfirmedServiceSupported(UnconfirmedService service) const = 0;

 protected:
  ~SupportedServices() = default;
};

// The base of the eight APDUs. Decode takes the whole input: zero octets after the content are padding, and any other
// octet there is the reject invalid-tag. A fault in the header records nothing, since it cannot be answered.
class BACnetPDU : public ICodable, public IRenderable {
 public:
  // An empty PDU; null for a reserved type, or when memory runs out.
  static std::unique_ptr<BACnetPDU> BACnetPDUFactory(PduType type);

  virtual PduType GetPDUType() const = 0;
  virtual std::unique_ptr<BACnetPDU> Clone() const = 0;
  virtual void Reset() = 0;
  // Only the two request PDUs look at `services`.
  virtual size_t DecodeUsingSupportedServices(Octets input, const SupportedServices& /*services*/,
                                              BACnetStackErrorContainer& error) {
    return Decode(input, error);
  }

  bool IsValid() const { return valid_; }
  // Of the transaction that the PDU belongs to. An unconfirmed request has none, and answers 0.
  uint8_t GetInvokeId() const { return invokeId_; }
  void SetInvokeId(uint8_t invokeId) { invokeId_ = invokeId; }

  // This PDU as its class, or null.
  template <class Pdu>
  Pdu* As() {
    return GetPDUType() == Pdu::kType ? static_cast<Pdu*>(this) : nullptr;
  }
  template <class Pdu>
  const Pdu* As() const {
    return GetPDUType() == Pdu::kType ? static_cast<const Pdu*>(this) : nullptr;
  }

 protected:
  // A class's fixed header, and its words for each fault in it.
  struct Header {
    size_t length;
    uint8_t reservedBits;  // of the first octet
    const char* tooShort;
    const char* reservedBitsSet;
    const char* invalidObject;
    const char* noRoom = "Not enough space to encode this object";
    AbortReason noRoomReason = AbortReason::segmentationNotSupported;
    const char* wrongType = "Invalid pdu type ";
    const char* emptyInput = "Invalid parameters ";
    bool roomBeforeValidity = false;  // which refusal an empty PDU given too little room gets
  };

  BACnetPDU() = default;
  BACnetPDU(const BACnetPDU&) = default;
  BACnetPDU& operator=(const BACnetPDU&) = default;

  bool CheckHeader(Octets input, const Header& header, const LogSite& site = {}) const;
  bool CheckEncodable(MutableOctets output, const Header& header, BACnetStackErrorContainer& error,
                      const LogSite& site = {}) const;
  // Ends a Decode that used `consumed` octets: makes the PDU valid if only padding follows.
  size_t AcceptPadding(Octets input, size_t consumed, BACnetStackErrorContainer& error, const LogSite& site = {});
  static bool IsPadding(Octets octets);
  uint8_t FirstOctet(uint8_t flags = 0) const { return static_cast<uint8_t>(GetPDUType()) << 4 | flags; }

  static std::string FlagText(bool flag) { return flag ? "1" : "0"; }
  static std::string ServiceName(ConfirmedService service);

  bool valid_ = false;
  uint8_t invokeId_ = 0;
};

// The highest confirmed service choice of the standard, and the range of a segmented transfer's window.
inline constexpr ConfirmedService kLastConfirmedService = ConfirmedService::authRequest;
inline constexpr uint8_t kMaxWindowSize = 127;
constexpr bool IsWindowSize(uint8_t size) { return size >= 1 && size <= kMaxWindowSize; }

}  // namespace QVRBACnetStack
