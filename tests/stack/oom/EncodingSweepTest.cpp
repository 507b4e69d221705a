// The encoding's own ways in, each run once with each of its allocations failing in turn: the texts that primitives,
// containers, hand-built nodes and messages give of themselves, comparisons that decode texts or encode values to
// compare them, a list and a container that make their elements in place, the copy of an octet buffer, the refusals of
// tags and containers while a decoding holds its lines back, and the cursors, small values and readings that take no
// memory, of a value of every class held. A text is what it is with no failure, or empty, and an attribute is whole or
// left out; a comparison answers what it answers with no failure, or that the two differ; a value is whole, or as it
// was; any other answer is the same as with no failure, and a call that takes no memory answers what its rules give.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/sc/messages/BACnetSCBVLCResult.h"
#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/BACnetStackMemoryBuffer.h"
#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/BACnetTag.h"
#include "stack/encoding/EnumNames.h"
#include "stack/encoding/FunctionRef.h"
#include "stack/encoding/InlineOctets.h"
#include "stack/encoding/OctetCursor.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderableValue.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class EncodingSweep : public OutOfMemory {};

const std::string kLongText = "a text that is longer than any short string holds";

using ValueList = BACnetSequenceOf<BACnetAbstractSyntaxType>;
using TextList = BACnetSequenceOf<BACnetPrimitiveCharSTRING>;

// A time that a peer sent with its hour out of range, read as a lenient decoding reads it.
std::shared_ptr<BACnetPrimitiveTIME> OutOfRangeTime() {
  auto time = std::make_shared<BACnetPrimitiveTIME>();
  BACnetStackErrorContainer error;
  const LenientDateTimeGuard lenient(error);
  EXPECT_EQ(time->Decode(Hex("B4 19 00 00 00"), error), 5u);
  EXPECT_TRUE(time->HasOutOfRangeOctets());
  return time;
}

std::shared_ptr<BACnetAbstractSyntaxType> HoldingText(bool encoded) {
  auto container = std::make_shared<BACnetAbstractSyntaxType>();
  const BACnetPrimitiveCharSTRING text(kLongText);
  EXPECT_TRUE(encoded ? container->InsertEncodedObject(text)
                      : container->Emplace<BACnetPrimitiveCharSTRING>(kLongText));
  return container;
}

// An operation whose answers, written into a copy of `blank`, are the same whatever fails.
template <class Answers>
Operation Answering(std::string name, const Answers& blank, std::function<void(Answers&)> answer) {
  const auto expected = std::make_shared<Answers>(blank);
  answer(*expected);
  return {std::move(name), [=] {
            auto answers = std::make_shared<Answers>(blank);
            return Trial{[=] { answer(*answers); },
                         [=]() -> std::string { return *answers == *expected ? "" : "answers otherwise"; }};
          }};
}

// An operation whose answers, written into a copy of `blank`, are `given`, what the calls give by their rules, whatever
// fails; or, with `mayTurnFalse`, where an allocation failed, `given` but for true answers that turned false.
template <class Answers>
Operation Giving(std::string name, const Answers& blank, const Answers& given, std::function<void(Answers&)> answer,
                 bool mayTurnFalse = false) {
  const auto expected = std::make_shared<const Answers>(given);
  return {std::move(name), [=] {
            auto answers = std::make_shared<Answers>(blank);
            return Trial{[=] { answer(*answers); },
                         [=]() -> std::string {
                           for (size_t index = 0; index < answers->size(); ++index) {
                             const bool hasTurnedFalse = mayTurnFalse && !IsRunWhole() && !(*answers)[index];
                             if ((*answers)[index] != (*expected)[index] && !hasTurnedFalse) {
                               return "answers " + std::to_string((*answers)[index]) + " at " + std::to_string(index) +
                                      ", where the call gives " + std::to_string((*expected)[index]);
                             }
                           }
                           return {};
                         }};
          }};
}

// Texts

// The type name, value text and attributes of each: with a failure, a text is what it is with none, or empty, and the
// attributes are some of those that it has with none.
Operation RenderingOf(std::string name, std::vector<std::shared_ptr<const IRenderable>> values) {
  struct Texts {
    std::vector<std::string> names, values;
    std::vector<RenderAttributes> attributes;
  };
  const auto read = [values](Texts& texts) {
    for (size_t index = 0; index < values.size(); ++index) {
      texts.names[index] = values[index]->GetTypeName();
      texts.values[index] = values[index]->GetValueString();
      values[index]->GetAttributes(texts.attributes[index]);
    }
  };
  const auto fresh = [count = values.size()] {
    return std::make_shared<Texts>(
        Texts{std::vector<std::string>(count), std::vector<std::string>(count), std::vector<RenderAttributes>(count)});
  };
  const std::shared_ptr<Texts> expected = fresh();
  read(*expected);
  return {std::move(name), [=] {
            const std::shared_ptr<Texts> texts = fresh();
            return Trial{
                [=] { read(*texts); },
                [=]() -> std::string {
                  for (size_t index = 0; index < values.size(); ++index) {
                    for (const auto& [text, whole] : {std::pair(texts->names[index], expected->names[index]),
                                                      std::pair(texts->values[index], expected->values[index])}) {
                      if (!text.empty() && text != whole) return "gives \"" + text + "\" for \"" + whole + "\"";
                    }
                    for (const auto& [key, text] : texts->attributes[index]) {
                      const auto found = expected->attributes[index].find(key);
                      if (found == expected->attributes[index].end() || found->second != text) {
                        return "gives the attribute " + key + "=" + text;
                      }
                    }
                  }
                  return {};
                }};
          }};
}

TEST_F(EncodingSweep, TextsOfValuesAndNodes) {
  Sweep([] {
    auto unknown = std::make_shared<BACnetStackUnknownAPDU>();
    EXPECT_TRUE(unknown->SetBuffer(Hex("00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 10 11 12 13")));
    EXPECT_TRUE(unknown->SetTag(BACnetTag(9, true, 20)));
    auto tagged = std::make_shared<BACnetAbstractSyntaxType>();
    EXPECT_TRUE(tagged->Emplace<BACnetPrimitiveREAL>(1.5f));
    tagged->SetContextTagNumber(3);
    auto node = std::make_shared<RenderableValue>(kLongText);
    node->SetValueString(kLongText);
    // Attributes whose texts are copied from what a message holds.
    auto entry = std::make_shared<BACnetBVLLBDTEntry>(Hex("C0 A8 01 05 BA C0"), Hex("FF FF FF FF"));
    EXPECT_TRUE(entry->SetHostName("a-host-name-longer-than-a-short-string.example", 47808));
    auto nak = std::make_shared<BACnetSCBVLCResult>();
    EXPECT_TRUE(
        nak->SetNak(BvlcFunction::addressResolution, 0, ErrorClass::communication, ErrorCode::other, kLongText));
    return std::vector<Operation>{
        RenderingOf("Texts of primitives",
                    {std::make_shared<BACnetPrimitiveCharSTRING>(kLongText), OutOfRangeTime(),
                     std::make_shared<BACnetPrimitiveTIME>(12, 0, 0, 0),
                     std::make_shared<BACnetPrimitiveUINT64>(std::numeric_limits<uint64_t>::max()),
                     std::make_shared<BACnetPrimitiveUINT>(std::numeric_limits<uint32_t>::max()),
                     std::make_shared<BACnetPrimitiveINT>(std::numeric_limits<int32_t>::min()),
                     std::make_shared<BACnetPrimitiveREAL>(-1.17549435e-38f),
                     std::make_shared<BACnetPrimitiveDOUBLE>(-2.2250738585072014e-308),
                     std::make_shared<BACnetPrimitiveBOOL>(false), std::make_shared<BACnetPrimitiveNULL>(),
                     std::make_shared<BACnetPrimitiveENUM>(7), std::make_shared<BACnetPrimitiveDATE>(124, 5, 31, 5),
                     std::make_shared<BACnetPrimitiveObjectIdentifier>(ObjectType::analogInput, 4'000'000),
                     std::make_shared<BACnetPrimitiveOctSTRING>(Hex("01 02 03")),
                     std::make_shared<BACnetPrimitiveBitSTRING>(std::vector<bool>{true, false, true})}),
        RenderingOf("Texts of an unknown value, a list, a tagged container and a node built by hand",
                    {unknown, std::make_shared<TextList>(), tagged, node}),
        RenderingOf("Texts of a BDT entry with a host name and of a Result NAK with details", {entry, nak}),
    };
  });
}

// Comparisons

// Each answer of `compare` is `given`, what the comparisons give by their rules, or false where an allocation failed.
Operation Comparing(std::string name, const std::array<bool, 8>& given,
                    std::function<void(std::array<bool, 8>&)> compare) {
  return Giving<std::array<bool, 8>>(std::move(name), {}, given, std::move(compare), true);
}

TEST_F(EncodingSweep, ComparisonsThatDecodeOrEncode) {
  Sweep([] {
    const std::string longer = kLongText + "!";
    const std::string acuteUtf8 = kLongText + "\xC3\xA9", acuteLatin1 = kLongText + "\xE9";
    std::string ucs2;
    for (const char character : kLongText) ucs2 += std::string{'\0', character};
    const std::shared_ptr<const BACnetAbstractSyntaxType> encoded = HoldingText(true);
    const std::shared_ptr<const BACnetAbstractSyntaxType> built = HoldingText(false);
    auto builtLonger = std::make_shared<BACnetAbstractSyntaxType>();
    EXPECT_TRUE(builtLonger->Emplace<BACnetPrimitiveCharSTRING>(longer));
    auto encodedList = std::make_shared<ValueList>();
    auto builtList = std::make_shared<ValueList>();
    EXPECT_TRUE(encodedList->InsertObjectAndTakeControl(CloneOf(*encoded)));
    EXPECT_TRUE(builtList->InsertObjectAndTakeControl(CloneOf(*built)));
    return std::vector<Operation>{
        // The text and its UCS-2 form hold the same characters, and an e acute in UTF-8 is the one in ISO 8859-1; a
        // longer text differs.
        Comparing("BACnetPrimitiveCharSTRING::TextEquals", {true, false, true},
                  [=](std::array<bool, 8>& answers) {
                    answers[0] =
                        BACnetPrimitiveCharSTRING::TextEquals(kLongText, CharacterSet::utf8, ucs2, CharacterSet::ucs2);
                    answers[1] = BACnetPrimitiveCharSTRING::TextEquals(kLongText, CharacterSet::utf8, longer,
                                                                       CharacterSet::iso8859_1);
                    answers[2] = BACnetPrimitiveCharSTRING::TextEquals(acuteUtf8, CharacterSet::utf8, acuteLatin1,
                                                                       CharacterSet::iso8859_1);
                  }),
        // A value held as its octets is the same value built, either way round and as the element of a list; a value
        // built with a longer text is not.
        Comparing("IsEqual of encoded and built values", {true, true, true, true, false, false},
                  [=](std::array<bool, 8>& answers) {
                    answers[0] = encoded->IsEqual(*built);
                    answers[1] = built->IsEqual(*encoded);
                    answers[2] = encodedList->IsEqual(*builtList);
                    answers[3] = builtList->IsEqual(*encodedList);
                    answers[4] = encoded->IsEqual(*builtLonger);
                    answers[5] = builtLonger->IsEqual(*encoded);
                  }),
    };
  });
}

// A list and a value container that make their elements in place: answered true, each holds one more; refused, it is
// as it was.
TEST_F(EncodingSweep, ListThatMakesItsElements) {
  Sweep([] {
    const auto ofList = [](const TextList& list) {
      std::string texts = list.IsValid() ? "valid" : "invalid";
      for (const BACnetPrimitiveCharSTRING& text : list) texts += " " + text.GetValue();
      return texts;
    };
    const auto ofContainer = [](const BACnetAbstractSyntaxType& container) {
      std::string texts = container.IsValid() ? "valid" : "invalid";
      for (size_t index = 0; index < container.GetSize(); ++index) {
        const auto* text = container.GetAs<BACnetPrimitiveCharSTRING>(index);
        texts += " " + (text ? text->GetValue() : "(not a text)");
      }
      return texts;
    };
    // With no failure the element that `emplace` makes is kLongText, after "first".
    const auto making = [](std::string name, auto fresh, auto emplace, auto texts) -> Operation {
      return {std::move(name), [=] {
                auto held = fresh();
                auto answer = std::make_shared<bool>(false);
                const std::string before = texts(*held);
                return Trial{[=] { *answer = emplace(*held); },
                             [=]() -> std::string {
                               const std::string after = texts(*held);
                               const std::string whole = before + " " + kLongText;
                               if (after == (*answer ? whole : before)) return {};
                               return "answered " + std::string(*answer ? "true" : "false") + " and holds " + after;
                             }};
              }};
    };
    return std::vector<Operation>{
        making(
            "BACnetSequenceOf::Emplace",
            [] {
              auto list = std::make_shared<TextList>();
              EXPECT_TRUE(list->Emplace(std::string_view("first")));
              return list;
            },
            [](TextList& list) { return list.Emplace(kLongText); }, ofList),
        making(
            "BACnetAbstractSyntaxType::Emplace",
            [] {
              auto container = std::make_shared<BACnetAbstractSyntaxType>();
              EXPECT_TRUE(container->Emplace<BACnetPrimitiveCharSTRING>(std::string_view("first")));
              return container;
            },
            [](BACnetAbstractSyntaxType& container) { return container.Emplace<BACnetPrimitiveCharSTRING>(kLongText); },
            ofContainer),
    };
  });
}

// A copy of a buffer holds what its source holds, or nothing.
TEST_F(EncodingSweep, CopyOfAnOctetBuffer) {
  Sweep([] {
    auto source = std::make_shared<BACnetStackMemoryBuffer>();
    EXPECT_TRUE(source->Insert(std::vector<uint8_t>(100, 0x5A)));
    return std::vector<Operation>{{"BACnetStackMemoryBuffer's copy", [=] {
                                     auto copy = std::make_shared<std::optional<BACnetStackMemoryBuffer>>();
                                     return Trial{[=] { copy->emplace(*source); },
                                                  [=]() -> std::string {
                                                    if (!*copy) return "made no buffer";
                                                    const Octets octets = (*copy)->GetOctets();
                                                    if (octets.empty() || ToHex(octets) == ToHex(source->GetOctets())) {
                                                      return {};
                                                    }
                                                    return "holds " + ToHex(octets);
                                                  }};
                                   }}};
  });
}

// Refusals while a decoding holds its lines back, to try again another way: holding a line takes memory, and the
// refusal is the same when it cannot.
TEST_F(EncodingSweep, RefusalsWhoseLinesAreHeld) {
  Sweep([] {
    using Answers = std::array<size_t, 9>;
    const std::vector<uint8_t> undefined = Hex("26 00");
    const auto refuse = [undefined](Answers& answers) {
      // Each refusal under a hold of its own, which its line is the first to take memory in.
      const auto held = [](const FunctionRef<size_t()>& refusal) {
        HeldLogLines lines;
        const size_t answer = refusal();
        lines.Drop();
        return answer;
      };
      BACnetTag tag;
      answers[0] = held([&] { return tag.SetTagNumber(BACnetTag::kReservedTagNumber); });
      answers[1] = held([&] { return tag.Set(BACnetTag::kReservedTagNumber, true, 1); });
      answers[2] = held([] { return BACnetTag(BACnetTag::kReservedTagNumber, false, 1).IsValid(); });
      answers[3] = held([] { return BACnetTag::Opening(BACnetTag::kReservedTagNumber).IsValid(); });
      answers[4] = held([] { return BACnetTag::Closing(BACnetTag::kReservedTagNumber).IsValid(); });
      answers[5] = held([&] { return tag.Decode(undefined); });
      answers[6] = held([] {
        BACnetPrimitiveUINT number(5);
        number.SetContextTagNumber(300);
        return number.GetContextTagNumber();
      });
      answers[7] = held([] {
        BACnetPrimitiveBOOL flag(true);
        flag.SetContextTagNumber(300);
        return flag.GetContextTagNumber();
      });
      answers[8] = held([] { return BACnetAbstractSyntaxType().KeepObjectRange(1, 1); });
    };
    return std::vector<Operation>{Answering<Answers>("Refusals of tags, primitives and containers", Answers(), refuse)};
  });
}

// What takes no memory: the cursors, the small values and the readings of what a value holds, each called as the
// codec calls it. Its answers are the same whatever fails.
TEST_F(EncodingSweep, WaysInThatTakeNoMemory) {
  Sweep([] {
    using Answers = std::array<int64_t, 40>;
    auto container = std::make_shared<BACnetAbstractSyntaxType>();
    EXPECT_TRUE(container->Emplace<BACnetPrimitiveREAL>(2.5f));
    EXPECT_TRUE(container->Emplace<BACnetPrimitiveCharSTRING>(kLongText));
    auto list = std::make_shared<TextList>();
    EXPECT_TRUE(list->Emplace(kLongText));
    auto text = std::make_shared<BACnetPrimitiveCharSTRING>(kLongText);
    const std::vector<uint8_t> reserved = Hex("09 FF 41");
    const auto read = [=](Answers& answers) {
      size_t at = 0;
      std::array<uint8_t, 8> octets{};
      OctetWriter writer(octets);
      writer.WriteUInt8(1);
      writer.WriteUInt16(0x0203);
      writer.Write(Octets(reserved).first(2));
      writer.Advance(1);
      answers[at++] = static_cast<int64_t>(writer.GetPosition());
      OctetReader reader(octets);
      answers[at++] = reader.ReadUInt8();
      answers[at++] = reader.ReadUInt16();
      answers[at++] = static_cast<int64_t>(reader.Read(2).size());
      answers[at++] = static_cast<int64_t>(reader.ReadRest().size());
      InlineOctets<6> left;
      InlineOctets<6> right;
      left.Assign(Octets(reserved).first(2));
      right.Assign(reserved);
      answers[at++] = left == right;
      answers[at++] = (left <=> right) < 0;
      const EnumNameMap& names = NameMapOf(ObjectType{});
      answers[at++] = names.Contains(8);
      answers[at++] = static_cast<int64_t>(names.Find(8).size());
      answers[at++] = EnumNameMap().Contains(0);
      int calls = 0;
      const auto count = [&] { ++calls; };
      const FunctionRef<void()> call = count;
      call();
      answers[at++] = calls;
      BACnetStackErrorContainer error;
      {
        const DecodeBudgetGuard budget(error);
        const LenientDateTimeGuard lenient(error);
        error.AddReadAccessResults(3);
        error.AddReadAccessSpecificationReferences(4);
        answers[at++] = error.GetReadAccessResultCount() * 10 + error.GetReadAccessSpecificationReferenceCount();
      }
      answers[at++] = BACnetPrimitiveDATE(124, 5, 31, 5) < BACnetPrimitiveDATE(124, 6, 1, 6);
      answers[at++] = BACnetPrimitiveTIME(12, 0, 0, 0) < BACnetPrimitiveTIME(11, 0, 0, 0);
      answers[at++] = text->IsWellFormed();
      answers[at++] = static_cast<int64_t>(BACnetPrimitiveCharSTRING::MeasureReservedCharacterSetField(reserved, 0));
      BACnetPrimitiveObjectIdentifier object(ObjectType::device, 1);
      answers[at++] = object.SetValue(ObjectType::device, 1u << 22);
      object.Reset();
      answers[at++] = object.IsValid();
      BACnetPrimitiveBOOL flag(true);
      BACnetPrimitiveINT integer(-5);
      BACnetPrimitiveUINT number(5);
      BACnetPrimitiveUINT64 wide(5);
      BACnetPrimitiveREAL real(1.5f);
      BACnetPrimitiveDOUBLE doubleReal(1.5);
      BACnetPrimitiveENUM enumerated(3);
      BACnetPrimitiveNULL null;
      BACnetPrimitiveBitSTRING bits;
      BACnetPrimitiveOctSTRING empty;
      for (BACnetObjectBase* value : std::initializer_list<BACnetObjectBase*>{
               &flag, &integer, &number, &wide, &real, &doubleReal, &enumerated, &null, &bits, &empty}) {
        answers[at] = answers[at] * 2 + value->IsValid();
        value->Reset();
        answers[at] = answers[at] * 2 + value->IsValid();
      }
      ++at;
      answers[at++] = static_cast<int64_t>(container->GetMinimumMemoryCount());
      answers[at++] = static_cast<int64_t>(container->GetNumericValue().value_or(-1));
      answers[at++] = container->IsValid();
      answers[at++] = list->IsValid();
      int64_t listed = 0;
      for (auto item = list->begin(); item != list->end(); ++item) listed += static_cast<int64_t>(item->GetLength());
      answers[at++] = listed;
      BACnetStackUnknownAPDU unknown;
      answers[at++] = unknown.SetTag(BACnetTag(3, true, 0));
      unknown.Reset();
      answers[at++] = unknown.IsValid();
      BACnetAbstractSyntaxType emptied;
      emptied.Reset();
      answers[at++] = emptied.IsValid();
      TextList none;
      none.Reset();
      answers[at++] = none.IsValid();
      RenderableValue node("Leaf");
      node.SetValueString("short");
      answers[at++] = static_cast<int64_t>(node.GetTypeName().size() + node.GetValueString().size());
    };
    // Six octets written and five read of eight; "09 FF" is shorter than, so before, "09 FF 41"; object type 8 is
    // "device"; three and four references counted; a header of one octet and one content octet in a reserved
    // character set; an instance above 4194303 refused; every value but the Null invalid until set, and every one
    // invalid after Reset (ten pairs of bits, valid then reset); a REAL of 5 octets and a text of 49 octets with its
    // character set and a header of 2; an empty list valid after Reset, the other values not.
    const Answers given{6,  1, 515, 2, 3,  0, 1, 1, 6, 0, 1, 34, 1, 0, 1, 2, 0, 0, 0b10101010101010100000,
                        57, 2, 1,   1, 49, 1, 0, 0, 1, 9};
    return std::vector<Operation>{Giving<Answers>("Cursors, small values and readings", Answers(), given, read)};
  });
}

// A list of containers that each hold a value of one sample, of every class that a sample has, and those values.
std::shared_ptr<ValueList> EverySampleValue(std::vector<const BACnetObjectBase*>& held) {
  auto list = std::make_shared<ValueList>();
  for (const Sample& sample : kSamples) {
    std::unique_ptr<BACnetObjectBase> value = Make(sample.family, sample.code);
    BACnetStackErrorContainer error;
    if (!value || value->Decode(Hex(sample.hex), error) == 0 || !value->IsValid()) continue;
    held.push_back(value.get());
    auto container = std::make_unique<BACnetAbstractSyntaxType>();
    EXPECT_TRUE(container->InsertObjectAndTakeControl(std::move(value)));
    EXPECT_TRUE(list->InsertObjectAndTakeControl(std::move(container)));
  }
  EXPECT_GT(list->GetSize(), 100u);
  return list;
}

// What a container and a list read of the values that they hold, whatever their class.
TEST_F(EncodingSweep, ReadingsOfEveryClassHeld) {
  Sweep([] {
    std::vector<const BACnetObjectBase*> held;
    const std::shared_ptr<const ValueList> list = EverySampleValue(held);
    const auto read = [list](std::vector<int64_t>& answers) {
      size_t at = 0;
      answers[at++] = list->IsValid();
      for (const BACnetAbstractSyntaxType& container : *list) {
        answers[at++] = container.IsValid();
        answers[at++] = static_cast<int64_t>(container.GetMinimumMemoryCount());
        answers[at++] = static_cast<int64_t>(container.GetNumericValue().value_or(-1));
      }
    };
    // Valid, as every value held is; the count of the one value that each holds, with the tags around a container; the
    // number of a REAL, a DOUBLE or a Signed, and none (-1) of a constructed value.
    std::vector<int64_t> given(1 + 3 * list->GetSize());
    size_t at = 0;
    given[at++] = 1;
    auto container = list->begin();
    for (const BACnetObjectBase* value : held) {
      given[at++] = 1;
      int64_t count = static_cast<int64_t>(value->GetMinimumMemoryCount());
      // A container held under a context tag goes between its opening and closing tags.
      if (const uint16_t tag = value->GetContextTagNumber();
          value->GetDatatype() == Datatype::abstractSyntaxType && tag != kNoContextTag) {
        count += tag < 15 ? 2 : 4;
      }
      given[at++] = count;
      if (const auto* real = dynamic_cast<const BACnetPrimitiveREAL*>(value)) {
        given[at++] = static_cast<int64_t>(real->GetValue());
      } else if (const auto* doubleReal = dynamic_cast<const BACnetPrimitiveDOUBLE*>(value)) {
        given[at++] = static_cast<int64_t>(doubleReal->GetValue());
      } else if (const auto* integer = dynamic_cast<const BACnetPrimitiveINT*>(value)) {
        given[at++] = integer->GetValue();
      } else if (value->GetDatatype() > Datatype::objectIdentifier && value->GetDatatype() != Datatype::priorityValue) {
        given[at++] = -1;
      } else {
        given[at++] = static_cast<int64_t>(container->GetNumericValue().value_or(-1));  // no rule to hold it to
      }
      ++container;
    }
    return std::vector<Operation>{Giving<std::vector<int64_t>>("Readings of a value of each class held",
                                                               std::vector<int64_t>(given.size()), given, read)};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
