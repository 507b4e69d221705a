#pragma once

#include <memory>

#include "stack/encoding/Allocation.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"
#include "stack/network/Addressing.h"

namespace QVRBACnetStack {

class OctetReader;
class OctetWriter;
struct BvllFormat;

// One message of the BACnet/IP virtual link layer (Annex J.2):
//
//   | 0x81 | function | BVLC length (2) | fields | body |
//
// The BVLC length counts all of it. The fields have a size that the function fixes; the body is a table, an NPDU or
// nothing. A failure to decode is logged and not recorded: no PDU answers it.
class BACnetBVLLBase : public ICodable, public IRenderable {
 public:
  static constexpr uint8_t kType = 0x81;
  static constexpr size_t kHeaderLength = 4;

  // Null for a function that Annex J does not have, and when memory runs out.
  static std::unique_ptr<BACnetBVLLBase> Factory(BvllFunction function);
  virtual std::unique_ptr<BACnetBVLLBase> Clone() const = 0;
  virtual void Reset() = 0;

  BvllFunction GetFunction() const { return function_; }
  uint16_t GetLength() const { return length_; }
  void SetLength(uint16_t length) { length_ = length; }
  // Of the header and the fields.
  size_t GetFixedLength() const;

  // Octets past the BVLC length are ignored. A message with an NPDU answers where that begins.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) final;
  // Writes the BVLC length that it holds.
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const final;
  // The header and the fields alone, for a message of `length` octets.
  size_t EncodeFixedPart(MutableOctets output, uint16_t length, BACnetStackErrorContainer& error) const;
  std::string GetTypeName() const final;
  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  explicit BACnetBVLLBase(BvllFunction function);

  const BvllFormat& GetFormat() const;
  // What the BVLC length leaves for the body.
  size_t GetBodyLength() const;
  // False, and no change, when the BVLC length cannot say so much.
  bool SetBodyLength(size_t length);

  // The room for the fields has been checked.
  virtual void ReadFields(OctetReader& /*reader*/) {}
  virtual void WriteFields(OctetWriter& /*writer*/) const {}
  // By default there must be no body.
  virtual bool DecodeBody(OctetReader& reader, BACnetStackErrorContainer& error);
  virtual bool EncodeBody(OctetWriter& /*writer*/, BACnetStackErrorContainer& /*error*/) const { return true; }

 private:
  bool DecodeHeader(OctetReader& reader);

  BvllFunction function_;
  uint16_t length_;
};

// Gives the class of one function its constructor, Clone and Reset.
template <class Message, BvllFunction Function, class Base = BACnetBVLLBase>
class BvllMessage : public Base {
 public:
  BvllMessage() : Base(Function) {}

  std::unique_ptr<BACnetBVLLBase> Clone() const final { return TryMake<Message>(static_cast<const Message&>(*this)); }
  void Reset() final { static_cast<Message&>(*this) = Message(); }
};

}  // namespace QVRBACnetStack
