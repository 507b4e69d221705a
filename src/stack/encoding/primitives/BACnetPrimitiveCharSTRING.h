#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "stack/encoding/primitives/BACnetPrimitiveBase.h"

namespace QVRBACnetStack {

// Clause 20.2.9. Higher numbers are reserved.
enum class CharacterSet : uint8_t { utf8, ibmDbcs, jisX0208, ucs4, ucs2, iso8859_1 };

// CharacterString (clause 20.2.9): | character set | text |. The text is held as it travels, never converted.
class BACnetPrimitiveCharSTRING : public Cloneable<BACnetPrimitiveCharSTRING, BACnetPrimitiveBase> {
 public:
  // The cap of SetValue, SetValueFromRawEncoding and the constructors. Decoding and copying have none.
  static constexpr size_t kMaxLength = 255;

  BACnetPrimitiveCharSTRING();
  explicit BACnetPrimitiveCharSTRING(std::string_view utf8Text);
  BACnetPrimitiveCharSTRING(std::string_view text, uint8_t characterSetOctet);

  // A refusal leaves the value invalid, with its earlier text.
  bool SetValue(std::string_view text, CharacterSet set = CharacterSet::utf8);
  bool SetValueWithoutLengthCap(std::string_view text, CharacterSet set = CharacterSet::utf8);
  bool SetValueFromRawEncoding(std::string_view text, uint8_t characterSetOctet);

  const std::string& GetValue() const { return value_; }
  const char* GetCString() const { return value_.c_str(); }
  // In octets.
  size_t GetLength() const { return value_.size(); }
  CharacterSet GetEncoding() const { return encoding_; }
  size_t GetCharacterCount() const;
  // Whether the text fits SIZE(..limit).
  bool IsWithinCharacterLimit(size_t limit) const;
  // False only for malformed UTF-8.
  bool IsWellFormed() const;

  // False for a malformed text, and for the DBCS and JIS sets, which have no mapping here.
  static bool DecodeToCodePoints(std::string_view text, CharacterSet set, std::vector<uint32_t>& codePoints);
  static bool IsEmptyText(std::string_view text, CharacterSet set);
  // These two compare characters, across the sets that map to code points. An empty pattern is never contained.
  static bool TextEquals(std::string_view left, CharacterSet leftSet, std::string_view right, CharacterSet rightSet);
  static bool TextContains(std::string_view text, CharacterSet set, std::string_view pattern, CharacterSet patternSet);
  // The length of the field [tagNumber] that comes next, if its character set is reserved; else 0. With it a decoder
  // skips such a text instead of refusing the request (clause 13.5.2).
  static size_t MeasureReservedCharacterSetField(Octets input, uint8_t tagNumber);

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  size_t GetMinimumMemoryCount() const override;
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;
  std::string GetTypeName() const override { return "CharacterString"; }
  std::string GetValueString() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  std::string value_;
  CharacterSet encoding_ = CharacterSet::utf8;
};

}  // namespace QVRBACnetStack
