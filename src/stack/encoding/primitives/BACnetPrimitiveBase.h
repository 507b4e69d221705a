#pragma once

#include <optional>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetTag.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

// The base of the values with an application tag (clause 20.2.1.4). A primitive holds its own tag: Decode accepts the
// class's application tag or any context tag and keeps it, SetValue leaves it, and Encode writes it.
class BACnetPrimitiveBase : public BACnetObjectBase {
 public:
  Datatype GetDatatype() const final { return datatype_; }
  size_t GetMinimumMemoryCount() const override;
  // Also makes the value application-tagged again.
  void Reset() override;
  void SetValid(bool valid) final;
  uint16_t GetContextTagNumber() const final;
  void SetContextTagNumber(uint16_t tagNumber) override;
  const BACnetTag& GetTag() const { return tag_; }

  size_t DecodeWithContext(Octets input, BACnetStackErrorContainer& error, uint8_t tagNumber,
                           Presence presence = Presence::required) final;
  // The value must carry context tag `tagNumber` already: see SetContextTagNumber.
  size_t EncodeWithContext(MutableOctets output, BACnetStackErrorContainer& error, uint8_t tagNumber) const final;

  // True only for the Unsigned classes.
  virtual bool GetValueAsUInt64(uint64_t& /*value*/) const { return false; }
  // True only for a Date or Time that was decoded leniently.
  virtual bool HasOutOfRangeOctets() const { return false; }

  bool GetAttributes(RenderAttributes& attributes) const override;

 protected:
  explicit BACnetPrimitiveBase(Datatype datatype);

  // An element being decoded. The value changes only in Accept, so a failure leaves it as Reset made it.
  struct Element {
    BACnetTag tag;
    size_t headerLength = 0;
    Octets afterHeader;

    size_t GetContentLength() const { return tag.GetContentLength(); }
    bool IsComplete() const { return afterHeader.size() >= GetContentLength(); }
    Octets GetContent() const { return afterHeader.first(GetContentLength()); }
  };

  // The steps that the classes' Decode and Encode share. Each reports under its caller's name, in its caller's words.

  // Any header.
  static std::optional<Element> ReadHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                           const LogSite& site = {});
  // A header with this class's application tag, or with a context tag.
  std::optional<Element> ReadOwnHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                       const LogSite& site = {}) const;
  // A whole element of `length` content octets.
  std::optional<Element> ReadFixedLength(Octets input, BACnetStackErrorContainer& error, size_t length,
                                         const char* unreadable, const LogSite& site = {}) const;
  // A whole element of 1 to `maxLength` content octets.
  std::optional<Element> ReadInteger(Octets input, BACnetStackErrorContainer& error, size_t maxLength,
                                     const char* unreadable, const LogSite& site = {}) const;
  // A header that gives a length, and so is no opening or closing tag.
  std::optional<Element> ReadStringHeader(Octets input, BACnetStackErrorContainer& error, const char* unreadable,
                                          const LogSite& site = {}) const;
  // Takes the element's tag, makes the value valid, and answers the element's whole length.
  size_t Accept(const Element& element);

  // Checks the room and the value, and writes the header. Answers the header's length.
  size_t WriteHeader(MutableOctets output, BACnetStackErrorContainer& error, const char* invalid,
                     const char* tagFailed = "Could not encode BACnet Tag", const LogSite& site = {}) const;
  // The same, and then as many low-order octets of `content` as the tag announces.
  size_t WriteNumber(MutableOctets output, BACnetStackErrorContainer& error, uint64_t content, const char* invalid,
                     const char* tagFailed = "Could not encode BACnet Tag", const LogSite& site = {}) const;
  // Why a header could not be written into `output`: for lack of room, or for another reason.
  AbortReason ExplainTagFailure(MutableOctets output) const;

  // The octets that content of `length` octets takes under this value's tag.
  size_t MeasureElement(size_t length) const;
  // Makes the value valid, with content of `length` octets. Answers true.
  bool MarkSet(size_t length);
  // Makes the value invalid. Answers false.
  bool MarkRefused();
  // The common attributes, and the value's text as "value".
  bool GetAttributesWithValue(RenderAttributes& attributes, std::string text) const;

  BACnetTag tag_;

 private:
  Datatype datatype_;
};

// A new, empty primitive for an application tag; null for any other code, or when memory runs out.
std::unique_ptr<BACnetPrimitiveBase> PrimitiveFactory(Datatype datatype);

}  // namespace QVRBACnetStack
