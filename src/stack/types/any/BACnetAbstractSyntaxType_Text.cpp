// Values built from the texts that the stack's API takes.

#include <array>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/text/BACnetStackCommon.h"
#include "stack/encoding/text/NumberParsing.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"

namespace QVRBACnetStack {
namespace {

// The most octets of an octet string, and bits of a bit string.
constexpr size_t kMaxStringLength = 256;

bool Refuse(const char* line, LogSite site = {}) {
  return site.Named("QVRBACnetStack::BACnetAbstractSyntaxType::DecodeString").Error("%s", line);
}

struct Halves {
  std::string_view first;
  std::string_view second;
};

std::optional<Halves> SplitAt(char separator, std::string_view text) {
  const size_t position = text.find(separator);
  if (position == std::string_view::npos) return std::nullopt;
  return Halves{text.substr(0, position), text.substr(position + 1)};
}

std::optional<bool> ParseBoolean(std::string_view text) {
  const std::optional<uint32_t> number = StringToUInt32(text);
  if (!number || *number > 1) return std::nullopt;
  return *number == 1;
}

std::optional<std::vector<bool>> ParseBits(std::string_view text) {
  std::vector<bool> bits;
  if (!BACnetStackCommon::StringToBitstring(text, bits, kMaxStringLength)) return std::nullopt;
  return bits;
}

std::optional<BACnetPrimitiveDATE> ParseDate(std::string_view text) {
  uint8_t year = 0, month = 0, day = 0, weekday = 0;
  if (!BACnetStackCommon::StringToDate(text, year, month, day, weekday)) return std::nullopt;
  return BACnetPrimitiveDATE(year, month, day, weekday);
}

std::optional<BACnetPrimitiveTIME> ParseTime(std::string_view text) {
  uint8_t hour = 0, minute = 0, second = 0, hundredths = 0;
  if (!BACnetStackCommon::StringToTime(text, hour, minute, second, hundredths)) return std::nullopt;
  return BACnetPrimitiveTIME(hour, minute, second, hundredths);
}

}  // namespace

template <class Primitive, class Parsed>
static bool Append(BACnetAbstractSyntaxType& target, const std::optional<Parsed>& parsed, const char* refusal) {
  return parsed ? target.Emplace<Primitive>(*parsed) : Refuse(refusal);
}

template <class Value>
static bool Offer(BACnetAbstractSyntaxType& target, const std::optional<Value>& parsed, const char* typeName,
                  const char* refusal) {
  return parsed ? target.InsertInRangeValueOrRefuse(parsed->Clone(), typeName) : Refuse(refusal);
}

static bool AppendOctetString(BACnetAbstractSyntaxType& target, std::string_view text) {
  std::array<uint8_t, kMaxStringLength> octets{};
  size_t count = 0;
  if (!BACnetStackCommon::StringToOctstring(text, octets, count))
    return Refuse("Failed to extract octetString from string");
  return target.Emplace<BACnetPrimitiveOctSTRING>(Octets(octets).first(count));
}

static bool AppendObjectIdentifier(BACnetAbstractSyntaxType& target, std::string_view text) {
  const std::optional<Halves> halves = SplitAt(',', text);
  if (!halves) return Refuse("ObjectIdentifier string must be 'objectType,objectInstance'");
  const std::optional<uint32_t> type = StringToUInt32(halves->first);
  if (!type || *type > BACnetObjectIdentifier::kMaxObjectType) {
    return Refuse("Failed to extract a valid object type from ObjectIdentifier string");
  }
  const std::optional<uint32_t> instance = StringToUInt32(halves->second);
  if (!instance || *instance > BACnetObjectIdentifier::kNoInstance) {
    return Refuse("Failed to extract a valid object instance from ObjectIdentifier string");
  }
  return target.Emplace<BACnetPrimitiveObjectIdentifier>(static_cast<ObjectType>(*type), *instance);
}

static bool AppendDateTime(BACnetAbstractSyntaxType& target, std::string_view text) {
  const std::optional<Halves> halves = SplitAt(';', text);
  if (!halves) return Refuse("DateTime string must be '<date>;<time>'");
  const std::optional<BACnetPrimitiveDATE> date = ParseDate(halves->first);
  if (!date) return Refuse("Failed to extract date from DateTime string");
  const std::optional<BACnetPrimitiveTIME> time = ParseTime(halves->second);
  if (!time) return Refuse("Failed to extract time from DateTime string");
  return target.InsertInRangeValueOrRefuse(TryMake<BACnetDateTime>(*date, *time), "dateTime");
}

static bool AppendDateRange(BACnetAbstractSyntaxType& target, std::string_view text) {
  const std::optional<Halves> halves = SplitAt(';', text);
  if (!halves) return Refuse("DateRange string must be '<startDate>;<endDate>'");
  const std::optional<BACnetPrimitiveDATE> start = ParseDate(halves->first);
  if (!start) return Refuse("Failed to extract the start date from DateRange string");
  const std::optional<BACnetPrimitiveDATE> end = ParseDate(halves->second);
  if (!end) return Refuse("Failed to extract the end date from DateRange string");
  return target.InsertInRangeValueOrRefuse(TryMake<BACnetDateRange>(*start, *end), "dateRange");
}

bool BACnetAbstractSyntaxType::DecodeString(Datatype datatype, std::string_view text) {
  if (text.empty() && datatype != Datatype::null) return Refuse("value to decode does not exist");
  switch (datatype) {
    case Datatype::null:
      return Emplace<BACnetPrimitiveNULL>();
    case Datatype::boolean:
      return Append<BACnetPrimitiveBOOL>(*this, ParseBoolean(text), "Failed to extract boolean from string");
    case Datatype::unsignedInteger:
      return Append<BACnetPrimitiveUINT>(*this, StringToUInt32(text), "Failed to extract unsigned integer from string");
    case Datatype::signedInteger:
      return Append<BACnetPrimitiveINT>(*this, StringToInt32(text), "Failed to extract signed integer from string");
    case Datatype::real:
      return Append<BACnetPrimitiveREAL>(*this, StringToFloat(text), "Failed to extract real from string");
    case Datatype::doubleReal:
      return Append<BACnetPrimitiveDOUBLE>(*this, StringToDouble(text), "Failed to extract double from string");
    case Datatype::octetString:
      return AppendOctetString(*this, text);
    case Datatype::characterString:
      return InsertInRangeValueOrRefuse(TryMake<BACnetPrimitiveCharSTRING>(text), "characterString");
    case Datatype::bitString:
      return Append<BACnetPrimitiveBitSTRING>(*this, ParseBits(text), "Failed to extract bitString from string");
    case Datatype::enumerated:
      return Append<BACnetPrimitiveENUM>(*this, StringToUInt32(text), "Failed to extract enumerated value from string");
    case Datatype::date:
      return Offer(*this, ParseDate(text), "date", "Failed to extract date from string");
    case Datatype::time:
      return Offer(*this, ParseTime(text), "time", "Failed to extract time from string");
    case Datatype::objectIdentifier:
      return AppendObjectIdentifier(*this, text);
    case Datatype::dateTime:
      return AppendDateTime(*this, text);
    case Datatype::dateRange:
      return AppendDateRange(*this, text);
    default:
      return Refuse("Unknown or non-primitive datatype, cannot decode string");
  }
}

}  // namespace QVRBACnetStack
