#pragma once

#include <memory>

#include "stack/datalink/sc/messages/BACnetSCHeaderOption.h"
#include "stack/datalink/sc/messages/BvlcHeader.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"

namespace QVRBACnetStack {

class OctetReader;
class OctetWriter;

// The base of the BVLC-SC messages: their common header (see BvlcHeader.h). It codes the octets faithfully; which
// well-formed headers a receiver accepts is the validator's business. A failed Decode leaves the message reset.
class BACnetSCBVLL : public ICodable, public IRenderable {
 public:
  static constexpr unsigned kMaxOptionsInList = 4192;

  // An empty message of that function; null for an unknown one, or when memory runs out.
  static std::unique_ptr<BACnetSCBVLL> BvllFactory(BvlcFunction function);

  virtual void Reset();
  BvlcFunction GetFunction() const { return function_; }
  // This message, if it is of that class.
  template <class Message>
  const Message* As() const {
    return function_ == Message::kFunction ? static_cast<const Message*>(this) : nullptr;
  }

  uint8_t GetControlFlags() const { return header_.controlFlags; }
  uint16_t GetMessageId() const { return header_.messageId; }
  void SetMessageId(uint16_t messageId) { header_.messageId = messageId; }
  size_t GetHeaderLength() const;

  const std::optional<BACnetSCVmac>& GetOriginatingVirtualAddress() const { return header_.originatingVmac; }
  const std::optional<BACnetSCVmac>& GetDestinationVirtualAddress() const { return header_.destinationVmac; }
  // Six octets, or none to remove the address.
  bool SetOriginatingVirtualAddress(Octets vmac);
  bool SetDestinationVirtualAddress(Octets vmac);

  bool HasDestinationOptions() const { return HasControl(BvlcControl::kDestinationOptionsBit); }
  bool HasDataOptions() const { return HasControl(BvlcControl::kDataOptionsBit); }
  const BACnetSCHeaderOptions& GetDestinationOptions() const { return header_.destinationOptions; }
  const BACnetSCHeaderOptions& GetDataOptions() const { return header_.dataOptions; }
  // Of the first Hello option; 0 without one.
  uint8_t GetHelloCapabilities() const;
  // Both answer false, and leave the message as it was, when memory runs out; the caller tells of it.
  bool SetHelloCapabilities(uint8_t capabilities);
  bool AddDataOption(const BACnetSCHeaderOption& option);
  // Both answer how many went.
  size_t RemoveDestinationOptionsOfType(uint8_t type);
  size_t RemoveDataOptionsOfType(uint8_t type);

  // The header alone; what follows it is left to the caller.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::string GetTypeName() const override;
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  explicit BACnetSCBVLL(BvlcFunction function) : function_(function), header_{function} {}

  // "0x0A"
  static std::string OctetText(uint8_t octet);
  // A method's name made without allocating, since the line may tell that memory ran out.
  struct MethodName {
    const char* c_str() const { return text; }
    char text[96];
  };
  // How the log names `method` of this message's own class, "QVRBACnetStack::BACnetSCConnectAccept::Decode": for a
  // line written by a step, or by a class that several messages share.
  MethodName OwnMethodName(const char* method) const;

 private:
  struct Header {
    BvlcFunction function;  // as received
    uint8_t controlFlags = 0;
    uint16_t messageId = 0;
    std::optional<BACnetSCVmac> originatingVmac = {};
    std::optional<BACnetSCVmac> destinationVmac = {};
    BACnetSCHeaderOptions destinationOptions = {};
    BACnetSCHeaderOptions dataOptions = {};
  };

  bool HasControl(unsigned bit) const { return TestBit(header_.controlFlags, bit); }
  void SetControl(unsigned bit, bool value) { header_.controlFlags = AssignBit(header_.controlFlags, bit, value); }
  bool DecodeHeader(OctetReader& reader);
  // Brings a list's More Options bits and its control bit in line with its content.
  void Relink(BACnetSCHeaderOptions& options, unsigned controlBit);
  size_t RemoveOptionsOfType(BACnetSCHeaderOptions& options, unsigned controlBit, uint8_t type);

  BvlcFunction function_;
  Header header_;
};

// A message with fields of its own after the header.
class BACnetSCPayloadMessage : public BACnetSCBVLL {
 public:
  void Reset() final;
  size_t Decode(Octets input, BACnetStackErrorContainer& error) final;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const final;

 protected:
  using BACnetSCBVLL::BACnetSCBVLL;

 private:
  bool DecodeBVLLBase(OctetReader& reader, BACnetStackErrorContainer& error);

  virtual void ResetPayload() = 0;
  virtual bool DecodePayload(OctetReader& reader, BACnetStackErrorContainer& error) = 0;
  virtual bool EncodePayload(OctetWriter& writer) const = 0;
};

// Gives a message class its function.
template <BvlcFunction Function, class Base = BACnetSCBVLL>
class BvlcMessage : public Base {
 public:
  static constexpr BvlcFunction kFunction = Function;

  BvlcMessage() : Base(Function) {}
};

// The messages that are only a header. BACnetSCPacket codes the NPDU that follows the first of them.
using BACnetSCEncapsulatedNPDU = BvlcMessage<BvlcFunction::encapsulatedNpdu>;
using BACnetSCAddressResolution = BvlcMessage<BvlcFunction::addressResolution>;
using BACnetSCAdvertisementSolicitation = BvlcMessage<BvlcFunction::advertisementSolicitation>;
using BACnetSCDisconnectRequest = BvlcMessage<BvlcFunction::disconnectRequest>;
using BACnetSCDisconnectACK = BvlcMessage<BvlcFunction::disconnectAck>;
using BACnetSCHeartbeatRequest = BvlcMessage<BvlcFunction::heartbeatRequest>;
using BACnetSCHeartbeatACK = BvlcMessage<BvlcFunction::heartbeatAck>;

}  // namespace QVRBACnetStack
