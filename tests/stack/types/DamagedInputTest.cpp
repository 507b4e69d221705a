// Damaged octets, given to every value that the object factory makes and to both ways of decoding the container.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <sstream>

#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "support/Coding.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using Any = BACnetAbstractSyntaxType;

// Well-formed values of several shapes, each with a few octets overwritten, and octet strings rich in tag headers.
std::vector<std::vector<uint8_t>> DamagedInputs() {
  std::vector<std::vector<uint8_t>> inputs = {
      Hex("0E 21 05 1E 1F 0F"),
      Hex("0E A4 FF FF FF FF B4 FF FF FF FF 0F 1E 91 01 91 54 1F 29 55 3A 00 41"),
      Hex("0C 02 05 EF 9E 19 55 3E 44 3F 80 00 00 3F"),
      Hex("75 FF 00 01 11 70"),
      Hex("3D 06 01 02 03 04 05 FF"),
      Hex("1E A4 7C 05 1F 05 B4 0C 00 00 00 1F"),
      Hex("0E 1E 2E 3E 4E 5E 6E 7E 8E 9E AE BE CE DE EE FE"),
      Hex("0C 00 00 00 01 1E 09 55 19 01 1F 2E 00 2F"),
      Hex("09 01 19 02 29 03 39 04 49 05 59 06 69 07 79 08"),
      Hex("82 04 A0 91 01 21 05 31 FB 44 3F 80 00 00 72 00 41"),
  };
  std::mt19937 random(12345);
  const size_t wellFormed = inputs.size();
  for (size_t round = 0; round < 80; ++round) {
    std::vector<uint8_t> octets = inputs[round % wellFormed];
    for (size_t flips = 1 + random() % 3; flips > 0; --flips) {
      octets[random() % octets.size()] = static_cast<uint8_t>(random());
    }
    inputs.push_back(std::move(octets));
  }
  static constexpr uint8_t kHeaders[] = {0x0E, 0x0F, 0x1E, 0x1F, 0x3E, 0x3F, 0x09, 0x19, 0x29, 0x39, 0x21, 0x91,
                                         0x75, 0x65, 0x85, 0xFD, 0xFE, 0xFF, 0x00, 0x05, 0x0D, 0xC4, 0xA4, 0xB4};
  for (size_t round = 0; round < 80; ++round) {
    std::vector<uint8_t> octets(1 + random() % 24);
    for (uint8_t& octet : octets) {
      octet = random() % 2 ? kHeaders[random() % sizeof kHeaders] : static_cast<uint8_t>(random());
    }
    inputs.push_back(std::move(octets));
  }
  return inputs;
}

// Calls `check` with every input and every beginning of one.
template <class Check>
void ForEveryPrefix(const std::vector<std::vector<uint8_t>>& inputs, Check check) {
  for (const std::vector<uint8_t>& input : inputs) {
    for (size_t size = 0; size <= input.size(); ++size) check(Octets(input).first(size));
  }
}

TEST(DamagedInput, NoValueReadsPastItsOctetsOrStaysValidAfterARefusal) {
  LogCapture log;
  const auto inputs = DamagedInputs();
  for (unsigned code = 0; code <= UINT8_MAX; ++code) {
    ForEveryPrefix(inputs, [&](Octets octets) {
      const auto value = Any::ObjectFactory(static_cast<Datatype>(code));
      BACnetStackErrorContainer error;
      const size_t used = value->Decode(octets, error);
      ASSERT_LE(used, octets.size()) << code << ": " << ToHex(octets);
      if (used == 0) {
        ASSERT_FALSE(error.IsSet() && value->IsValid()) << code << ": " << ToHex(octets);
        return;
      }
      std::vector<uint8_t> output(used);
      BACnetStackErrorContainer encodeError;
      ASSERT_LE(value->Encode(output, encodeError), output.size()) << code << ": " << ToHex(octets);
      const auto copy = value->Clone();
      ASSERT_TRUE(copy && copy->IsEqual(*value)) << code << ": " << ToHex(octets);
    });
    log.Take();
  }
}

TEST(DamagedInput, TheContainerReadsNoFurtherThanItsOctets) {
  LogCapture log;
  ForEveryPrefix(DamagedInputs(), [&](Octets octets) {
    Any generic;
    BACnetStackErrorContainer error;
    ASSERT_LE(generic.Decode(octets, error), octets.size()) << ToHex(octets);
    for (const Datatype datatype : {Datatype::null, Datatype::unsignedInteger, Datatype::enumerated,
                                    Datatype::objectIdentifier, Datatype::readAccessResult, Datatype::optionalUnsigned,
                                    Datatype::clientCov, Datatype::health, Datatype::optionalAny, Datatype::none}) {
      for (const uint8_t tagNumber : {0, 1, 3}) {
        Any typed;
        BACnetStackErrorContainer typedError;
        const size_t used = typed.DecodeByDatatype(octets, typedError, tagNumber, ObjectType::analogValue,
                                                   PropertyId::presentValue, datatype);
        ASSERT_LE(used, octets.size()) << ToHex(octets);
        ASSERT_EQ(typed.IsValid(), used != 0) << ToHex(octets);
        ASSERT_EQ(typedError.GetNestingDepth(), 0);
      }
    }
    log.Take();
  });
}

// Every value that the factories make: the datatypes, and the parameters of each service's requests and answers.
std::vector<std::unique_ptr<BACnetObjectBase>> EveryFactoryValue() {
  std::vector<std::unique_ptr<BACnetObjectBase>> values;
  for (unsigned code = 0; code <= UINT8_MAX; ++code) {
    values.push_back(Any::ObjectFactory(static_cast<Datatype>(code)));
    values.push_back(BACnetConfirmedServiceRequest::BACnetConfirmedRequestFactory(static_cast<ConfirmedService>(code)));
    values.push_back(BACnetConfirmedServiceACK::BACnetConfirmedServiceACKFactory(static_cast<ConfirmedService>(code)));
    values.push_back(
        BACnetUnconfirmedServiceRequest::BACnetUnconfirmedRequestFactory(static_cast<UnconfirmedService>(code)));
  }
  std::erase(values, nullptr);
  return values;
}

// What a decoding may report under: a Decode of the value or of a value inside it, or an operation of the stack that it
// asks, such as a datatype lookup or an enumeration's domain check. A helper or a step of a decoder reports under the
// Decode that it works for; the one file-local check that reports under its own name does so by its design.
bool IsDecodingReporter(std::string_view reporter) {
  if (reporter.find("{anonymous}") != std::string_view::npos) return false;
  const size_t separator = reporter.rfind("::");
  const std::string_view method = separator == std::string_view::npos ? reporter : reporter.substr(separator + 2);
  constexpr std::string_view kAsked[] = {"Decode",
                                         "DecodeWithContext",
                                         "DecodeByDatatype",
                                         "DecodeAtNestingDepth",
                                         "DecodeWithObjectType",
                                         "DecodeAndCheckOpeningTag",
                                         "DecodeAndCheckClosingTag",
                                         "SetValue",
                                         "GetDatatype",
                                         "ObjectFactory",
                                         "PrimitiveFactory",
                                         "IsApplicationTaggedReal"};
  return std::ranges::find(kAsked, method) != std::end(kAsked);
}

TEST(DamagedInput, EveryLineOfAFailedDecodeNamesADecodeOrWhatItAsks) {
  LogCapture log;
  const auto inputs = DamagedInputs();
  const auto values = EveryFactoryValue();
  log.Take();
  std::map<std::string, std::string> strays;  // reporter, an example
  for (const auto& value : values) {
    ForEveryPrefix(inputs, [&](Octets octets) {
      BACnetStackErrorContainer error;
      value->Decode(octets, error);
      std::istringstream lines(log.Take());
      for (std::string line; std::getline(lines, line);) {
        const std::string reporter = ReporterOf(line, "");
        if (!IsDecodingReporter(reporter)) {
          strays.emplace(reporter, value->GetTypeName() + " from " + ToHex(octets) + ": " + line);
        }
      }
    });
  }
  for (const auto& [reporter, example] : strays) ADD_FAILURE() << reporter << "\n  " << example;
}

}  // namespace
}  // namespace QVRBACnetStack
