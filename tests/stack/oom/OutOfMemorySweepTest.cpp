// Every class that a factory makes, and the stack itself fed recorded frames and conversations with a device, run
// once with each of their allocations failing in turn (or a share of them, chosen by a seed that the run prints). At
// each failure no exception may leave the stack, nor reach only the guard around its tick, a decoded value, copy or
// clone is whole or says that it is invalid, and the first line that the failure wrote is the convention's "Out of
// memory", a line of the reporter table or a class's own words.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <variant>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/BACnetPDU.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/BACnetDatabase.h"
#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/logic/HostValueReader.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/Samples.h"
#include "stack/oom/ScInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/profile/ObjectProfile.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/cov/BACnetCovNotification.h"
#include "stack/services/cov/BACnetCovValue.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/files/FileAccessChoice.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/properties/BACnetPropertyValue.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/properties/lists/BACnetReadResult.h"
#include "support/FakeScHost.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack::OutOfMemorySweep {

using Octets8 = std::vector<uint8_t>;

// The braces pick the vector's range constructor, because a string_view's iterators don't convert
// to uint8_t. Each character becomes one octet, with no terminator added, so a connection name or
// URI can stand as a frame's peer or local endpoint.
Octets8 OctetsOf(std::string_view text) { return {text.begin(), text.end()}; }

// Faults that the sweep finds and that are not mended yet, each as the start of an operation's name and a part of what
// it tells: they are printed, and fail nothing. A row goes once its fault is mended.
const std::vector<std::pair<std::string_view, std::string_view>> kNotMendedYet = {};

// A fault is excused only when a single row matches twice: the fault's text begins with the row's
// first part and contains its second. With no rows any_of answers false, so nothing is excused. An
// empty second part would excuse whatever the named operation reports, because find of an empty
// text succeeds at 0.
bool IsNotMendedYet(const std::string& fault) {
  return std::ranges::any_of(kNotMendedYet, [&](const auto& row) {
    return fault.starts_with(row.first) && fault.find(row.second) != std::string::npos;
  });
}

namespace {

// Values

// A PDU and a value alike: what the checks need of each.
template <class T>
struct Kind;

// The checks below work through a base class, so they need a way to make an empty object for a
// sample and a way to compare two. Only the two specialisations exist. Judge or Decoded with a
// concrete type as T therefore does not compile, and callers must name the base class.
template <>
struct Kind<BACnetObjectBase> {
  static std::unique_ptr<BACnetObjectBase> New(const Sample& sample) { return Make(sample.family, sample.code); }
  // The comparison is asked in both directions, so a class whose IsEqual looks only at its own
  // side's fields can't pass a copy that differs on the other side.
  static bool IsEqual(const BACnetObjectBase& one, const BACnetObjectBase& other) {
    return one.IsEqual(other) && other.IsEqual(one);
  }
};

// A PDU is made from its type code alone, where a value needs both its family and its code.
template <>
struct Kind<BACnetPDU> {
  static std::unique_ptr<BACnetPDU> New(const Sample& sample) {
    return BACnetPDU::BACnetPDUFactory(PduType(sample.code));
  }
  // Two PDUs always count as equal here, and their marks are always empty, so Judge weighs a PDU
  // by its validity and its encoded octets alone.
  static bool IsEqual(const BACnetPDU&, const BACnetPDU&) { return true; }
};

using OutOfMemorySweep::MarksOf;
// Declaring a MarksOf in this unnamed namespace hides the ones of the enclosing namespace from
// ordinary lookup. The using-declaration above brings them back, so values keep their own marks
// while PDUs get none. Both must stay above Judge, which looks the name up where it is defined.
std::string MarksOf(const BACnetPDU&) { return {}; }

// Whole: the same octets, equal where the class compares, and the same marks; else invalid.
template <class T>
std::string Judge(const T& made, const T& source, const Octets8& encoding, const char* what) {
  // Validity comes first, because an object that admits to being invalid may hold anything: its
  // octets, equality and marks are not looked at. An empty answer means that nothing is wrong.
  if (!made.IsValid()) return {};
  // The octets are compared with an encoding taken beforehand from the source, not with the source
  // encoded afresh, so a trial that altered the shared source would show up here too.
  if (EncodingOf(made) != encoding) return std::string("a valid ") + what + " encodes " + ToHex(EncodingOf(made));
  if (!Kind<T>::IsEqual(made, source)) return std::string("a valid ") + what + " is not equal to its source";
  // Marks are compared last, for differences that neither the octets nor IsEqual reveal. Both
  // texts are made in the if's initialiser so that the message can quote them.
  if (const std::string marks = MarksOf(made), expected = MarksOf(source); marks != expected) {
    return std::string("a valid ") + what + " is marked " + marks + " where its source is marked " + expected;
  }
  return {};
}

// Makes the object that the trials are measured against. It returns null when the factory makes
// nothing for the sample. What Decode returns is dropped, so the result may well be invalid:
// AddOperations asks for that before it adds more than the Decode operation.
template <class T>
std::shared_ptr<T> Decoded(const Sample& sample) {
  std::shared_ptr<T> value = Kind<T>::New(sample);
  if (!value) return nullptr;
  BACnetStackErrorContainer error;
  value->Decode(Hex(sample.hex), error);
  return value;
}

// Decodes the sample once into a source that all of its operations share, then adds up to four:
// Decode, Encode, Clone and, for values only, a container's copy. The trials must leave the
// source, its encoding and the octets alone, since they are captured as shared pointers and not
// copied for each run.
template <class T>
void AddOperations(const Sample& sample, const std::string& name, std::vector<Operation>& operations) {
  const std::shared_ptr<T> source = Decoded<T>(sample);
  // A sample for which the factory makes nothing adds no operations and reports nothing.
  if (!source) return;
  // The measure is what the source encodes, not the sample's own octets, so a sample that encodes
  // in another form than it was written in can still pass.
  const auto encoding = std::make_shared<Octets8>(EncodingOf(*source));
  const auto octets = std::make_shared<Octets8>(Hex(sample.hex));

  // Operations here share one shape. The outer function readies fresh state for a run, the Trial's
  // first function is the act, and its second answers what is wrong, or an empty text. The state
  // sits in shared pointers because both functions need the same objects and their captures are
  // copied.
  operations.push_back({name + " Decode", [=] {
                          auto value = std::make_shared<std::unique_ptr<T>>();
                          auto used = std::make_shared<size_t>(0);
                          // The object is made inside the act so that its own allocation is one of
                          // those that fail. A null object is then skipped by the decoding and
                          // accepted by the check.
                          return Trial{[=] {
                                         *value = Kind<T>::New(sample);
                                         BACnetStackErrorContainer error;
                                         if (*value) *used = (*value)->Decode(*octets, error);
                                       },
                                       [=]() -> std::string {
                                         if (!*value) return {};
                                         // Decoding may stop early when memory runs out, but the
                                         // value must then say that it is invalid. A value that
                                         // took 3 of 5 octets and still calls itself valid is
                                         // reported, even if Judge would find nothing wrong with
                                         // what it holds.
                                         if (*used != octets->size() && (*value)->IsValid())
                                           return "valid after decoding " + std::to_string(*used) + " of " +
                                                  std::to_string(octets->size()) + " octets";
                                         return Judge(**value, *source, *encoding, "decoded value");
                                       }};
                        }});
  // A sample that decodes to an invalid object is there for its Decode operation alone. The
  // operations below compare a result with a whole source, which it can't give.
  if (!source->IsValid()) return;
  operations.push_back(Encoding<T>(name + " Encode", source, encoding));
  operations.push_back(
      {name + " Clone", [=] {
         auto clone = std::make_shared<std::unique_ptr<T>>();
         // A null clone is an accepted outcome: Clone may give nothing when memory runs out. What
         // it does give has to match the source or be invalid.
         return Trial{[=] { *clone = source->Clone(); },
                      [=]() -> std::string { return *clone ? Judge(**clone, *source, *encoding, "clone") : ""; }};
       }});
  // T is BACnetPDU in the other instantiation, which can't be put into the container. With if
  // constexpr this block is discarded there and need not compile for it.
  if constexpr (std::is_same_v<T, BACnetObjectBase>) {
    // A container's copy copies what it holds.
    const auto held = std::make_shared<BACnetAbstractSyntaxType>(source->Clone());
    // The container is filled once, outside the trial, so that the act holds only the copying.
    operations.push_back({name + " copy", [=] {
                            auto copy = std::make_shared<std::optional<BACnetAbstractSyntaxType>>();
                            // The optional lets the copy constructor itself run inside the act. If
                            // the constructor throws, the optional stays empty, which the check
                            // accepts as it does an invalid copy.
                            return Trial{[=] { copy->emplace(*held); },
                                         [=]() -> std::string {
                                           if (!*copy || !(*copy)->IsValid()) return {};
                                           if (!(*copy)->IsEqual(*held)) return "a valid copy is not equal";
                                           // The copy's marks are read from the value that it
                                           // holds and the source's from its container. Judge
                                           // isn't used here because it compares objects, where
                                           // this compares containers.
                                           if (MarksOf(**copy) != MarksOf(*held))
                                             return "a valid copy is marked " + MarksOf(**copy) +
                                                    " where its source is marked " + MarksOf(*held);
                                           return {};
                                         }};
                          }});
  }
}

TEST_F(OutOfMemory, EveryClassThatAFactoryMakes) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const Sample& sample : kSamples) {
      // The name carries the family, the code and, where the sample has one, its description, for
      // instance "<family> 12 (<what>) Decode". Samples that share a family and code need that
      // description to be told apart in what the sweep prints.
      std::string name = std::string(NameOf(sample.family)) + " " + std::to_string(sample.code);
      if (!sample.what.empty()) name += " (" + std::string(sample.what) + ")";
      // The family alone decides which base class the sample is handled through, and so whether
      // equality, marks and the container's copy are tested.
      if (sample.family == Family::pdu) {
        AddOperations<BACnetPDU>(sample, name, operations);
      } else {
        AddOperations<BACnetObjectBase>(sample, name, operations);
      }
    }
    return operations;
  });
}

// Setters

// A fresh value that `set` fills: when it answers true, the value is the one that it gives with no failure; when it
// answers false, the value is not valid.
template <class T>
Operation Setting(std::string name, std::function<bool(T&)> set) {
  // The setter runs once here on a value of its own to give the measure, and again in each trial
  // on a fresh one. So `set` must be repeatable: it may read the sources that it captured, but
  // must not move from them or change them.
  const auto expected = std::make_shared<T>();
  // A setter that refuses with no allocation failing would give a useless measure, so the test
  // fails at this point, under the operation's name.
  EXPECT_TRUE(set(*expected)) << name;
  const auto encoding = std::make_shared<Octets8>(EncodingOf(*expected));
  return {std::move(name), [=] {
            auto value = std::make_shared<T>();
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = set(*value); },
                         [=]() -> std::string {
                           // A refusal must leave the value invalid, or a caller that ignores the
                           // answer would send half a value. An answer of true is held to the
                           // opposite, and the value must then also match the measure in full.
                           if (!*answer) return value->IsValid() ? "valid after its setter refused" : "";
                           if (!value->IsValid()) return "invalid after its setter succeeded";
                           // The template argument is spelled out because Kind is defined for
                           // BACnetObjectBase and not for the concrete T. Left to deduction, this
                           // would ask for Kind<T> and fail to compile.
                           return Judge<BACnetObjectBase>(*value, *expected, *encoding, "value");
                         }};
          }};
}

TEST_F(OutOfMemory, Setters) {
  Sweep([] {
    // The sources are made once and shared by the operations below, so none of their allocations
    // falls inside an act.
    const auto command = std::make_shared<BACnetLightingCommand>();
    BACnetStackErrorContainer error;
    command->Decode(Hex("09 01 1C 42 C8 00 00 2C 3F 80 00 00"), error);
    // One factor carries 3000 octets and the next only 2. Assigning the large one over the small
    // one makes the target replace what it already holds, where a copy that runs out of memory
    // could keep a length without its octets.
    const auto factor =
        std::make_shared<BACnetAuthenticationFactor>(AuthenticationFactorType::simpleNumber16, 3u, Octets8(3000, 0x5A));
    const auto small =
        std::make_shared<BACnetAuthenticationFactor>(AuthenticationFactorType::undefined, 0u, Octets8{1, 2});
    const auto description = std::make_shared<BACnetAbstractSyntaxType>(
        TryMake<BACnetPrimitiveCharSTRING>("a description longer than a short string"));
    const auto any = std::make_shared<BACnetOptionalAny>();
    any->Decode(Hex("0E 21 05 75 04 00 61 62 63 0F"), error);
    return std::vector<Operation>{
        Setting<BACnetChannelValue>(
            "BACnetChannelValue::SetLightingCommand",
            [command](BACnetChannelValue& value) { return value.SetLightingCommand(*command); }),
        Setting<BACnetTimerStateChangeValue>("BACnetTimerStateChangeValue::SetNoValue",
                                             [](BACnetTimerStateChangeValue& value) { return value.SetNoValue(); }),
        Setting<BACnetReadAccessSpecification>(
            "BACnetReadAccessSpecification::InsertPropertyReferenceAndTakeControl",
            [](BACnetReadAccessSpecification& value) {
              // The && below stops at the first insertion that fails, so the second reference is
              // never added after a gap. Each reference is made in the call itself, and one that
              // can't be made reaches the insertion as a null pointer, which has to be refused.
              value.SetObjectIdentifier({ObjectType::analogInput, 1});
              return value.InsertPropertyReferenceAndTakeControl(
                         TryMake<BACnetPropertyReference>(PropertyId::presentValue)) &&
                     value.InsertPropertyReferenceAndTakeControl(
                         TryMake<BACnetPropertyReference>(PropertyId::priorityArray, 3u));
            }),
        Setting<BACnetCovValue>("BACnetCovValue::SetCovValue",
                                [](BACnetCovValue& value) {
                                  // The container is tested before it is used, because TryMake
                                  // gives null when memory runs out. Emplace can fail after that,
                                  // and only a filled container is handed over.
                                  auto container = TryMake<BACnetAbstractSyntaxType>();
                                  return container && container->Emplace<BACnetPrimitiveREAL>(21.5f) &&
                                         value.SetCovValue(PropertyId::presentValue, std::move(container), 2u);
                                }),
        Setting<BACnetOptionalAny>("BACnetOptionalAny::operator=",
                                   [any](BACnetOptionalAny& value) {
                                     // An assignment returns no success flag, so the value's
                                     // validity is taken as the answer. What this operation can
                                     // catch is therefore a value that calls itself valid but
                                     // differs from the source in octets, equality or marks.
                                     value = *any;
                                     return value.IsValid();
                                   }),
        // A copy that cannot hold the octets is invalid, rather than a valid value that encodes a length it lacks.
        Setting<BACnetAuthenticationFactor>("BACnetAuthenticationFactor::operator=",
                                            [factor, small](BACnetAuthenticationFactor& value) {
                                              // The small factor goes in first so that the next
                                              // assignment meets a value that already holds
                                              // octets. If this first one fails and the second
                                              // succeeds, the value is whole again and passes.
                                              value = *small;
                                              value = *factor;
                                              return value.IsValid();
                                            }),
        Setting<BACnetAuthenticationFactor>("BACnetAuthenticationFactor's copy",
                                            [factor](BACnetAuthenticationFactor& value) {
                                              // The copy constructor is what is tested. The move
                                              // then carries its result, valid or not, into the
                                              // value that the check looks at.
                                              BACnetAuthenticationFactor copy(*factor);
                                              value = std::move(copy);
                                              return value.IsValid();
                                            }),
        Setting<BACnetWritePropertyMultipleRequest>(
            "BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification",
            [description](BACnetWritePropertyMultipleRequest& value) {
              // The shared description is passed by reference and must stay unchanged, as later
              // trials insert it again.
              return value.InsertWriteAccessSpecification(ObjectType::analogValue, 1, PropertyId::description,
                                                          *description, {}, 8u);
            }),
        Setting<BACnetReadAccessResult>(
            "BACnetReadAccessResult::InsertReadResultAndTakeControl",
            [](BACnetReadAccessResult& value) {
              // A result that cannot be made is inserted as none, which the insertion refuses.
              auto container = TryMake<BACnetAbstractSyntaxType>();
              // The result is remembered before the container is moved from, so the call below can
              // choose between a filled result and a null pointer without looking at the container
              // again.
              const bool isFilled = container && container->Emplace<BACnetPrimitiveREAL>(20.0f);
              value.SetObjectIdentifier({ObjectType::analogValue, 1});
              const bool isFirstInserted = value.InsertReadResultAndTakeControl(
                  isFilled ? TryMake<BACnetReadResult>(PropertyId::presentValue, std::move(container)) : nullptr);
              // The second result carries an error in place of a value, so both kinds of read
              // result are built and inserted. It is not attempted when the first was refused.
              return isFirstInserted &&
                     value.InsertReadResultAndTakeControl(TryMake<BACnetReadResult>(
                         PropertyId::units, BACnetError(ErrorClass::property, ErrorCode::unknownProperty)));
            }),
        Setting<BACnetCovNotification>("BACnetCovNotification::InsertCovValueAndTakeControl",
                                       [](BACnetCovNotification& value) {
                                         // The notification is given its object by assigning a
                                         // whole new one, before anything is inserted, since the
                                         // assignment would replace values inserted earlier.
                                         value = BACnetCovNotification(ObjectType::analogInput, 1);
                                         auto container = TryMake<BACnetAbstractSyntaxType>();
                                         return container && container->Emplace<BACnetPrimitiveREAL>(21.5f) &&
                                                value.InsertCovValueAndTakeControl(TryMake<BACnetCovValue>(
                                                    PropertyId::presentValue, std::move(container)));
                                       }),
        Setting<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
            "BACnetNotificationParametersChangeOfDiscreteValueNewValue::SetDatetime",
            [](BACnetNotificationParametersChangeOfDiscreteValueNewValue& value) {
              return value.SetDatetime(BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0));
            }),
        Setting<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
            "BACnetNotificationParametersChangeOfDiscreteValueNewValue::SetPrimitiveAndTakeControl",
            [](BACnetNotificationParametersChangeOfDiscreteValueNewValue& value) {
              // The text is checked before it is handed over: a null one ends the call with false,
              // and the setter is then not reached at all.
              auto text = TryMake<BACnetPrimitiveCharSTRING>("a new value that is longer than a short string");
              return text && value.SetPrimitiveAndTakeControl(std::move(text));
            }),
    };
  });
}

// Frames

// A value that the host serves, longer than a short string: appended whole, or not at all and without the host's
// refusal.
TEST_F(OutOfMemory, HostValues) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const Datatype datatype :
         {Datatype::octetString, Datatype::characterString, Datatype::bitString, Datatype::authenticationFactor}) {
      const auto callbacks = std::make_shared<BACnetStackCallbacks>();
      // One callback serves both octet strings and bit strings, as it only has to fill the room
      // that it is lent with 40 octets and say how many. It leaves the error code alone and
      // answers true, so a read that fails in the trial didn't fail because the host refused.
      const auto lend = [](const PropertyAddress&, LentBuffer& buffer, ErrorCode&) {
        buffer.length = 40;
        std::fill_n(buffer.room.begin(), buffer.length, uint8_t{1});
        return true;
      };
      callbacks->CallbackGetPropertyOctetString = lend;
      callbacks->CallbackGetPropertyCharString = [](const PropertyAddress&, LentBuffer& buffer, ErrorCode&) {
        buffer.length = 40;
        std::fill_n(buffer.room.begin(), buffer.length, uint8_t{'a'});
        return true;
      };
      callbacks->CallbackGetPropertyBitString = lend;
      // This comes once the three callbacks are in place, since it is these callbacks that are to
      // run with their allocations succeeding. A failure then lands in the stack's reading of the
      // value and not in the host's code.
      RunInHost(*callbacks);
      const PropertyAddress address{FakeHost::kDevice, {ObjectType::octetstringValue, 1}, PropertyId::presentValue};
      const auto read = [callbacks, address, datatype](BACnetAbstractSyntaxType& value, HostRefusal& refusal) {
        // Read may come back with no answer at all, which counts as false here, so the check has
        // only two cases to tell apart.
        return HostValueReader(*callbacks, address, value, refusal).Read(datatype).value_or(false);
      };
      const auto expected = std::make_shared<Octets8>();
      {
        // The first read, on a value and a refusal of its own, gives the octets that a trial
        // answering true must reproduce. If it fails, the test fails here.
        BACnetAbstractSyntaxType value;
        HostRefusal refusal;
        EXPECT_TRUE(read(value, refusal));
        *expected = EncodingOf(value);
      }
      operations.push_back({"the host's value of datatype " + std::to_string(static_cast<unsigned>(datatype)), [=] {
                              auto value = std::make_shared<BACnetAbstractSyntaxType>();
                              auto refusal = std::make_shared<HostRefusal>();
                              auto answer = std::make_shared<bool>(false);
                              return Trial{[=] { *answer = read(*value, *refusal); },
                                           [=]() -> std::string {
                                             // An answer of true is checked by octets only. With
                                             // 40 octets served, a value cut short would encode
                                             // differently and be reported with what it holds.
                                             if (*answer) {
                                               return EncodingOf(*value) == *expected
                                                          ? ""
                                                          : "answered true with " + ToHex(EncodingOf(*value));
                                             }
                                             // On false nothing may have been appended, or the
                                             // caller would go on with a partial value.
                                             if (value->GetSize() != 0) return "answered false, and appended";
                                             // The last case keeps two reasons apart: this host
                                             // never refuses, so a refusal marked here would mean
                                             // that a lack of memory was passed off as the host's
                                             // own decision.
                                             return refusal->refused ? "answered false as the host's refusal" : "";
                                           }};
                            }});
    }
    return operations;
  });
}

// A step of a recorded exchange: a frame that a peer sends, or so many seconds that pass.
using Step = std::variant<uint64_t, FakeHost::Frame>;

// Steps run strictly in order against one host, so later frames meet the state that earlier ones
// left, including state left by an allocation that failed. The variant's type decides: a number
// advances the clock, a frame is delivered.
void Play(FakeHost& host, const std::vector<Step>& steps) {
  for (const auto& step : steps) {
    if (const auto* seconds = std::get_if<uint64_t>(&step)) {
      host.Advance(*seconds);
    } else {
      Deliver(host, std::get<FakeHost::Frame>(step));
    }
  }
}

// The inputs of a fuzz corpus, each cut into its pieces: a selector and the octets.
using Pieces = std::vector<std::pair<uint8_t, Octets8>>;

// Each file is a run of pieces: one selector octet, a length of two octets with the high one
// first, then that many octets. The octets 05 00 02 AA BB give one piece with selector 5 and the
// octets AA BB, and `at` moves from 0 to 5, the end.
std::vector<std::pair<std::string, Pieces>> Corpus(const char* name) {
  std::vector<std::pair<std::string, Pieces>> inputs;
  const std::filesystem::path folder = std::filesystem::path(STACK_FUZZ_CORPORA) / name;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::ifstream file(entry.path(), std::ios::binary);
    const Octets8 data{std::istreambuf_iterator<char>(file), {}};
    Pieces pieces;
    // A piece needs its three leading octets, so one or two left over at the end are dropped. The
    // test is written as an addition because data.size() - 3 would wrap round for a shorter file.
    for (size_t at = 0; at + 3 <= data.size();) {
      // The length is cut to what the file still holds. For 05 00 09 AA the file asks for 9
      // octets, but 4 - 0 - 3 leaves 1, so the piece gets the single octet AA. The loop condition
      // keeps this subtraction from going below zero.
      const size_t length = std::min<size_t>(size_t{data[at + 1]} << 8 | data[at + 2], data.size() - at - 3);
      pieces.emplace_back(data[at], Octets8(data.begin() + at + 3, data.begin() + at + 3 + length));
      at += 3 + length;
    }
    inputs.emplace_back(std::string(name) + " " + entry.path().filename().string(), std::move(pieces));
  }
  // A directory is listed in no set order. Sorting by name gives the operations the same order
  // from run to run, which a choice made by a seed needs in order to be repeated.
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

// A hub that two devices have joined; each piece is a frame from one of four clients, after up to 7 seconds.
TEST_F(OutOfMemory, FramesThroughTheHub) {
  Sweep([] {
    std::vector<Operation> operations;
    for (auto& [name, input] : Corpus("ScHubFrames")) {
      // The pieces move into shared storage, as the operation's function builds a new host and new
      // frames from them for each run and must find them unchanged.
      const auto pieces = std::make_shared<Pieces>(std::move(input));
      operations.push_back({name, [pieces] {
                              auto host = std::make_shared<FakeScHost>();
                              host->StartHub();
                              host->Join(1);
                              host->Join(2);
                              // Wrapping the callbacks comes after the hub is up and both devices
                              // have joined, so the trial starts from a settled hub.
                              RunInHost(host->callbacks);
                              // The frames are built while the trial is readied, so that the act
                              // allocates only for the hub's own work and not for the test's
                              // octets.
                              auto frames = std::make_shared<std::vector<std::pair<uint8_t, FakeHost::Frame>>>();
                              for (const auto& [selector, octets] : *pieces) {
                                // The selector's low two bits choose the client and its top three
                                // the pause. Selector A6 is 166: 166 % 4 is 2, so client 3 sends
                                // it, and 166 >> 5 is 5 seconds. Clients 1 and 2 have joined,
                                // while 3 and 4 speak on connections that have not.
                                const std::string connection = FakeScHost::Connection(1 + selector % 4);
                                frames->emplace_back(selector >> 5,
                                                     FakeHost::Frame{.octets = octets,
                                                                     .peer = {connection.begin(), connection.end()},
                                                                     .port = FakeScHost::kScPort,
                                                                     .localEndpoint = {FakeScHost::kAcceptUri.begin(),
                                                                                       FakeScHost::kAcceptUri.end()}});
                              }
                              return Trial{[host, frames] {
                                for (const auto& [pause, frame] : *frames) {
                                  // Time passes before the frame and not after it, so timers that
                                  // run out in the pause act on the hub before the frame is heard.
                                  host->Advance(pause);
                                  Deliver(*host, frame);
                                }
                              }};
                            }});
    }
    // A third device asks to join a hub with room for `maximumPeers`; `judge` tells what is wrong with the answer.
    const auto joining = [](std::string name, uint16_t maximumPeers, std::string (*judge)(FakeScHost&)) {
      return Operation{
          std::move(name), [maximumPeers, judge] {
            auto host = std::make_shared<FakeScHost>();
            // Two devices join below, so a limit of 4 leaves room for the third and a limit of 2
            // leaves none. That number alone separates the two uses of this helper.
            host->StartHub(maximumPeers);
            host->Join(1);
            host->Join(2);
            RunInHost(host->callbacks);
            auto frame = std::make_shared<FakeHost::Frame>(
                FakeHost::Frame{.octets = Hex(FakeScHost::ConnectRequest(FakeScHost::Vmac(3), FakeScHost::Uuid(3))),
                                .peer = OctetsOf(FakeScHost::Connection(3)),
                                .port = FakeScHost::kScPort,
                                .localEndpoint = OctetsOf(FakeScHost::kAcceptUri)});
            // The judge is a plain function pointer and gets the host as an argument. It can
            // capture nothing, which is why the two judges below are lambdas turned into pointers
            // with a leading plus.
            return Trial{[host, frame] { Deliver(*host, *frame); }, [host, judge] { return judge(*host); }};
          }};
    };
    // Admitted and told so, or neither, and it may ask again.
    static constexpr auto kAdmitted = +[](FakeScHost& host) -> std::string {
      // The hub's own list of peers is set against what went out on the connection. If only one of
      // them shows the admission, hub and device disagree: the device would wait for an answer
      // that never comes, or believe in a link that the hub doesn't have.
      const bool admitted = host.Link().GetHubFunction().GetPeers().FindByConnection(FakeScHost::Connection(3));
      const bool isAccepted = host.TakeEvents().find("3: 07") != std::string::npos;
      if (admitted == isAccepted) return {};
      return admitted ? "admitted without a Connect-Accept" : "sent a Connect-Accept but not admitted";
    };
    // Refused: a refusal that went out closes the connection; one that memory kept from going leaves it to the wait
    // for its Connect-Request.
    static constexpr auto kRefused = +[](FakeScHost& host) -> std::string {
      // Admission is ruled out first, since no lack of memory may let a third device into a hub
      // that holds two.
      if (host.Link().GetHubFunction().GetPeers().FindByConnection(FakeScHost::Connection(3))) {
        return "admitted to a full hub";
      }
      const std::string events = host.TakeEvents();
      const bool isRefused = events.find("3: 00") != std::string::npos;
      const bool isClosed = events.find("close 3") != std::string::npos;
      // Only a refusal that was sent with its connection still open is reported. No refusal sent
      // passes, with or without the closing, because the wait described above then takes care of
      // the connection.
      return isRefused && !isClosed ? "refused, and its connection left open" : "";
    };
    operations.push_back(joining("a Connect-Request from client 3", 4, kAdmitted));
    operations.push_back(joining("a Connect-Request from client 3 to a full hub", 2, kRefused));
    // A joined device and a connection that has not joined go away, cleanly or not.
    for (const auto status : {BACnetSCWebsocketStatus::closed, BACnetSCWebsocketStatus::closedWithError}) {
      // Client 1 has joined and client 3 never has, so with the two statuses this makes four
      // operations: a known peer and an unknown connection, each closed and closed with an error.
      for (const unsigned client : {1u, 3u}) {
        operations.push_back({"WebSocket status " + std::to_string(static_cast<unsigned>(status)) + " of client " +
                                  std::to_string(client),
                              [status, client] {
                                auto host = std::make_shared<FakeScHost>();
                                host->StartHub();
                                host->Join(1);
                                host->Join(2);
                                RunInHost(host->callbacks);
                                // The connection's name is made ahead of the act, so that its
                                // allocation is not among those that fail.
                                auto connection = std::make_shared<std::string>(FakeScHost::Connection(client));
                                return Trial{[host, status, connection] { Report(*host, *connection, status); }};
                              }});
      }
    }
    return operations;
  });
}

// A node joined to its primary hub hears frames from the hub that it answers, refuses with a BVLC-Result NAK or drops,
// and the hub's WebSocket goes away, cleanly or not.
TEST_F(OutOfMemory, FramesThroughAHubConnector) {
  // The node's own address is 7 in the frames below, matching the address in a Connect-Request
  // that imitates the node itself.
  const std::string node = FakeScHost::Vmac(7);
  const std::string all = "FF FF FF FF FF FF";
  const std::vector<std::string> frames = {
      "05 08 00 07" + node,
      "02 08 00 07" + node,
      "01 08 00 07" + node + "01 80 0A",
      FakeScHost::ConnectRequest(node, FakeScHost::Uuid(7)),
      "0D 08 00 07" + node,
      "06 00 00 07",
      "06 00 00 07 01",
      "0A 10 00 07 00",
      "0A 02 00 07 46",
      "01 09 00 07" + node + "54 01 00 10 08",
      "00 00",
      // A NAK of a frame that the node sent, with its details.
      "00 00 00 07 01 01 00 00 07 00 93 " + kNakDetails,
      "01 0C 00 07" + node + all + "01 80 0A",
      "0B 00 00 07 01 02 03",
      // An Address-Resolution-ACK whose URIs are longer than a short string.
      "03 08 00 07" + node +
          "77 73 73 3A 2F 2F 6E 6F 64 65 2D 37 2E 65 78 61 6D 70 6C 65 3A 34 34 34 33 20 77 73 73 3A 2F "
          "2F 6E 6F 64 65 2D 37 2E 62 61 63 6B 75 70 3A 34 34 34 33",
  };
  Sweep([&] {
    std::vector<Operation> operations;
    for (const std::string& frame : frames) {
      // Each frame gets a newly joined node, so what one frame does to the connection can't hide
      // what the next would do.
      operations.push_back({"from the hub " + frame, [frame] {
                              auto host = JoinedToAHub();
                              // The capture's initialiser runs when the Trial is built. The
                              // received frame therefore exists before the act begins, and only
                              // its delivery meets the failures.
                              return Trial{[host, received = FromTheHub(frame)] { Deliver(*host, received); }};
                            }});
    }
    // The node's Connect-Request goes out once its WebSocket is up, or waits for the next tick (a request that cannot
    // be sent ends the attempt, which is tried again later).
    operations.push_back(
        {"the hub's WebSocket connects", [] {
           auto host = std::make_shared<FakeScHost>();
           host->callbacks.CallbackInitiateWebsocket = [](std::string_view) { return true; };
           host->AddScDevice();
           // The connector is set and run here so that the node has already asked for its
           // WebSocket when the trial starts. The events of that are taken away two lines below,
           // or the check would read them as coming from the act.
           host->stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, kPrimary, "");
           host->Run();
           host->TakeEvents();
           RunInHost(host->callbacks);
           return Trial{
               [host] {
                 // The report and the tick after it are both in the act, so the Connect-Request
                 // may be lost in either of them.
                 host->stack.SetBACnetSCWebSocketStatus(kPrimary,
                                                        static_cast<uint8_t>(BACnetSCWebsocketStatus::connected), 0);
                 host->Run();
               },
               [host]() -> std::string {
                 using enum BACnetSCInitiatingPeerConnectionState;
                 const BACnetSCWebsocket& hub = host->Link().GetHubConnector().GetPrimaryWebsocket();
                 const bool isSent = host->TakeEvents().find(": 06") != std::string::npos;
                 // Three outcomes pass. A request that went out must leave the connection awaiting
                 // its answer. One that did not may have ended the attempt, which is accepted as
                 // it stands. One still waiting has to go out on the tick below, which runs in the
                 // check.
                 if (isSent) return hub.IsIn(awaitingAccept) ? "" : "sent, and not awaiting the Connect-Accept";
                 if (!hub.IsIn(awaitingWebsocket)) return {};
                 host->Run();
                 return host->TakeEvents().find(": 06") != std::string::npos ? "" : "not sent, nor on the next tick";
               }};
         }});
    for (const auto status : {BACnetSCWebsocketStatus::closed, BACnetSCWebsocketStatus::closedWithError}) {
      // The connection is reported gone on a node that had fully joined, so the act covers the
      // node's giving up of a working link.
      operations.push_back({"the hub's WebSocket status " + std::to_string(static_cast<unsigned>(status)), [status] {
                              auto host = JoinedToAHub();
                              return Trial{[host, status] { Report(*host, kPrimary, status); }};
                            }});
    }
    // The hub refuses the Connect-Request: the node's line quotes the NAK's fields and its details.
    operations.push_back({"the hub refuses the Connect-Request", [] {
                            // The refusal must quote the identifier of the node's own request, or
                            // it would answer nothing that the node sent. So the host is made
                            // first, which fills `id`, and the frame is put together from it after
                            // that.
                            std::string id;
                            auto host = AskingAHub(id);
                            RunInHost(host->callbacks);
                            return Trial{[host, refusal = FromTheHub("00 00 " + id + " 06 01 00 00 07 00 93 " +
                                                                     kNakDetails)] { Deliver(*host, refusal); }};
                          }});
    return operations;
  });
}

// The host's calls

// A device on BACnet/IP, where the sweep reads what a call changed, with a BACnet/SC port.
std::shared_ptr<FakeScHost> MakeScDeviceOnIp() {
  // The BACnet/IP port gives ShownState a way in that does not depend on the BACnet/SC port, which
  // the calls under test change. The UUID is set before that port is added, and what the start-up
  // sent is thrown away before the host is handed out.
  auto host = std::make_shared<FakeScHost>();
  host->AddIpDevice();
  EXPECT_TRUE(host->stack.SetBACnetSCUuid(Hex("53 43 48 55 42 2D 44 45 4D 4F 2D 33 38 39 30 32")));
  EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(
      FakeHost::kDevice, FakeScHost::kScPort, NetworkType::secureConnect, ProtocolLevel::bacnetApplication, 2,
      NetworkNumberQuality::unknown));
  // Both callbacks answer true, so a call fails for lack of memory or by its own rules and not
  // because the host declined to connect or to listen.
  host->callbacks.CallbackInitiateWebsocket = [](std::string_view) { return true; };
  host->callbacks.CallbackSCStartListening = [](std::string_view) { return true; };
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Every property of the objects that the host's calls change, as a ReadPropertyMultiple answers them.
std::string ShownState(FakeHost& host) {
  // The answer is compared as text, so two states are the same only if the device answers octet
  // for octet alike. The properties come from the Device object and the Network Port object of
  // kScPort.
  const std::string all =
      host.Request(ConfirmedService::readPropertyMultiple, "0C 02 05 EF 9E 1E 09 08 1F 0C 0E 00 00 02 1E 09 08 1F");
  // The request leaves traffic behind. It is dropped so that the next call of this function starts
  // with nothing pending.
  host.TakeSent();
  return all;
}

// Declared ahead because Reading needs it here, while its definition stands with the conversations
// further down.
std::vector<uint8_t> IpFrameOf(std::string_view apdu);

// A ReadProperty from a peer, made beforehand: the device's answer is what the sweep fails.
std::function<bool(FakeScHost&)> Reading(std::string_view parameters) {
  // The frame is built once, when the list of calls is made, and copied into the function
  // returned, so the act has only the delivery to do.
  const FakeHost::Frame frame{.octets = IpFrameOf("00 05 01 0C " + std::string(parameters)),
                              .peer = Hex(FakeHost::kPeerIpAddress),
                              .localEndpoint = Hex(FakeHost::kOwnIpAddress)};
  // A read has no answer of its own to report, so it counts as successful every time. Calling then
  // demands that the device show the same state after each run: a read that fails for lack of
  // memory may not change anything.
  return [frame](FakeScHost& host) {
    Deliver(host, frame);
    return true;
  };
}

// One call of the host. A call that fails changes nothing that the device shows; one that succeeds changes it as it
// does with every allocation succeeding.
struct HostCall {
  // The name becomes the operation's name, so it should tell calls of the same function apart, as
  // "SetServiceEnabled that enables" does.
  std::string name;
  // This may be left empty, and Calling tests for that. It is the place for state that the call
  // needs, such as File objects or an earlier configuration.
  std::function<void(FakeScHost&)> before;  // with every allocation succeeding
  // The answer decides which state the device must show afterwards, so it has to be the stack's
  // own success or refusal.
  std::function<bool(FakeScHost&)> call;
};

// Reads the device's state before the call and again after it, and judges the second by the
// answer. All the runs of one operation share `whole`, the state that a successful call must lead
// to, while each run has its own host.
Operation Calling(const HostCall& row) {
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {row.name, [row, whole] {
            auto host = MakeScDeviceOnIp();
            {
              // The pause lasts to the end of this block. The preparation and the tick that
              // settles it therefore succeed whole, and what they sent is dropped.
              const FailingAllocator::Pause pause;
              if (row.before) row.before(*host);
              host->Run();
              host->TakeSent();
            }
            // Read after the preparation and not before it, since a refused call has to leave the
            // prepared state and not the bare device's.
            auto shown = std::make_shared<std::string>(ShownState(*host));
            auto answer = std::make_shared<bool>(false);
            return Trial{[host, row, answer] {
                           *answer = row.call(*host);
                           // The tick belongs to the act because a call may leave work for it,
                           // which must stand up to a failed allocation as well.
                           host->Run();
                         },
                         [host, shown, answer, whole]() -> std::string {
                           // What the act sent goes first, so that the reading below isn't mixed
                           // with it.
                           host->TakeSent();
                           const std::string now = ShownState(*host);
                           // The first check of an operation sets the measure for the later ones.
                           // A call that answered true gives the state that it led to. One that
                           // answered false gives the state before it, which suits the calls that
                           // are refused even with memory to spare.
                           if (!whole->has_value()) *whole = *answer ? now : *shown;
                           // The two comparisons are separate because they blame different things:
                           // the first a refusal that left something behind, the second a success
                           // that did only part of its work or something else.
                           if (!*answer && now != *shown) return "a refused call changed what the device shows: " + now;
                           if (*answer && now != **whole) return "a call that succeeded shows " + now;
                           return {};
                         }};
          }};
}

TEST_F(OutOfMemory, CallsOfTheHost) {
  using enum PropertyId;
  constexpr uint32_t kDevice = FakeHost::kDevice;
  constexpr uint32_t kPort = FakeScHost::kScPort;
  // Static, so that the lambdas below can pass the array without capturing it; a plain local array
  // would need a capture.
  static constexpr uint32_t kIssuers[] = {3, 4};
  const auto withFiles = [](FakeScHost& host) {
    // Files 1 to 4 are exactly those that `files` names next: 1 for the certificate, 2 for the
    // signing request, 3 and 4 for the issuers. Calls that use `files` therefore run this first.
    for (const uint32_t file : {1u, 2u, 3u, 4u}) host.stack.AddFileObject(kDevice, file, true, true, 1);
  };
  const auto files = [](FakeScHost& host) {
    return host.stack.SetBACnetSCCertificateFileObjects(
        kDevice, kPort, {.operationalCertificate = 1, .certificateSigningRequest = 2, .issuerCertificates = kIssuers});
  };
  const std::vector<HostCall> calls = {
      {"AddObject of an Analog Value",
       {},
       [](FakeScHost& host) {
         return host.stack.AddObject(kDevice, {ObjectType::analogValue, 7});
       }},
      {"AddObject of a Schedule",
       {},
       [](FakeScHost& host) {
         return host.stack.AddObject(kDevice, {ObjectType::schedule, 7});
       }},
      {"AddFileObject", {}, [](FakeScHost& host) { return host.stack.AddFileObject(kDevice, 9, true, false, 1); }},
      {"SetPropertyEnabled",
       {},
       [](FakeScHost& host) {
         return host.stack.SetPropertyEnabled(kDevice, FakeHost::kDeviceObject, description, true);
       }},
      {"SetServiceEnabled",
       {},
       [](FakeScHost& host) { return host.stack.SetServiceEnabled(kDevice, ServicesSupported::readRange, false); }},
      {"SetServiceEnabled that enables",
       [](FakeScHost& host) { host.stack.SetServiceEnabled(kDevice, ServicesSupported::readRange, false); },
       [](FakeScHost& host) { return host.stack.SetServiceEnabled(kDevice, ServicesSupported::readRange, true); }},
      {"UpdateValue",
       {},
       [](FakeScHost& host) { return host.stack.UpdateValue(kDevice, FakeHost::kDeviceObject, objectName); }},
      {"AddNetworkPortObjectWithNetworkNumber",
       {},
       [](FakeScHost& host) {
         return host.stack.AddNetworkPortObjectWithNetworkNumber(
             kDevice, 5, NetworkType::ipv4, ProtocolLevel::bacnetApplication, 9, NetworkNumberQuality::configured);
       }},
      // Refused, with a line that names how many data links there are.
      {"AddNetworkPortObjectWithNetworkNumber with every BACnet/IP data link claimed",
       [](FakeScHost& host) {
         // Port 5 takes the last free BACnet/IP data link, so the call below asks for one when
         // none is left. Its refusal is the normal result, and the state before the call becomes
         // the measure.
         host.stack.AddNetworkPortObjectWithNetworkNumber(
             kDevice, 5, NetworkType::ipv4, ProtocolLevel::bacnetApplication, 9, NetworkNumberQuality::configured);
       },
       [](FakeScHost& host) {
         return host.stack.AddNetworkPortObjectWithNetworkNumber(
             kDevice, 6, NetworkType::ipv4, ProtocolLevel::bacnetApplication, 10, NetworkNumberQuality::configured);
       }},
      {"SetBACnetSCCertificateFileObjects", withFiles, files},
      {"ActivateNetworkPortPendingChanges",
       [withFiles, files](FakeScHost& host) {
         // The files have to exist before they can be named, and naming them leaves the changes
         // pending. Without both there would be nothing for the activation to do.
         withFiles(host);
         files(host);
       },
       [](FakeScHost& host) { return host.stack.ActivateNetworkPortPendingChanges(kDevice, kPort); }},
      {"AddBACnetSCAcceptUri",
       {},
       [](FakeScHost& host) {
         return host.stack.AddBACnetSCAcceptUri(kDevice, kPort, 0, "wss://hub.example.com:4443/a-longer-path");
       }},
      {"SetBACnetSCHubFunctionConfig",
       [](FakeScHost& host) { host.stack.AddBACnetSCAcceptUri(kDevice, kPort, 0, "wss://hub:4443"); },
       [](FakeScHost& host) { return host.stack.SetBACnetSCHubFunctionConfig(kDevice, kPort, true, 8); }},
      {"SetBACnetSCHubConnector",
       {},
       [](FakeScHost& host) {
         return host.stack.SetBACnetSCHubConnector(kDevice, kPort, {}, "wss://primary.example.com:4443",
                                                   "wss://failover.example.com:4443");
       }},
      // A refusal puts back the hubs and the VMAC that the connector had.
      {"SetBACnetSCHubConnector to other hubs and a VMAC of its own",
       [](FakeScHost& host) {
         // The connector first gets hubs of its own, so a refused change has something to lose.
         // Starting from an unset connector, a failure to put them back would not show.
         host.stack.SetBACnetSCHubConnector(kDevice, kPort, {}, "wss://primary.example.com:4443",
                                            "wss://failover.example.com:4443");
       },
       [](FakeScHost& host) {
         static constexpr uint8_t kVmac[] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x42};
         return host.stack.SetBACnetSCHubConnector(kDevice, kPort, kVmac, "wss://other-primary.example.com:4443",
                                                   "wss://other-failover.example.com:4443");
       }},
      {"SetBACnetSCCompatibilityFlags",
       {},
       [](FakeScHost& host) { return host.stack.SetBACnetSCCompatibilityFlags(1); }},
      {"SetNetworkPortCommandInProgress",
       {},
       [](FakeScHost& host) {
         return host.stack.SetNetworkPortCommandInProgress(kDevice, kPort, NetworkPortCommand::restartPort);
       }},
      {"UpdateDeviceInstance", {}, [](FakeScHost& host) { return host.stack.UpdateDeviceInstance(kDevice, kDevice); }},
      {"UpdateDeviceInstance to another instance",
       {},
       [](FakeScHost& host) { return host.stack.UpdateDeviceInstance(kDevice, kDevice + 1); }},
      // Reads of the arrays that the port and a Timer build when they are read.
      {"ReadProperty of the issuer certificate files",
       [withFiles, files](FakeScHost& host) {
         // The three steps depend on each other in this order: the Files exist, the port names
         // them, and the activation takes them over. The array read then has two entries, 3 and 4.
         withFiles(host);
         files(host);
         host.stack.ActivateNetworkPortPendingChanges(kDevice, kPort);
       },
       Reading("0C 0E 00 00 02 1A 01 FF")},
      {"ReadProperty of the hub function's accept URIs",
       [](FakeScHost& host) {
         // Two URIs make the array hold more than one element, the first of them long, so that
         // building it takes several allocations.
         host.stack.AddBACnetSCAcceptUri(kDevice, kPort, 0, "wss://hub.example.com:4443/a-longer-path");
         host.stack.AddBACnetSCAcceptUri(kDevice, kPort, 0, "wss://[::1]:4443");
       },
       Reading("0C 0E 00 00 02 1B 40 00 0F")},
      {"ReadProperty of the direct connections' accept URIs",
       [](FakeScHost& host) { host.stack.AddBACnetSCAcceptUri(kDevice, kPort, 1, "wss://node.example.com:4443"); },
       Reading("0C 0E 00 00 02 1B 40 00 06")},
      {"ReadProperty of a Timer's State_Change_Values",
       [](FakeScHost& host) {
         host.stack.AddObject(kDevice, {ObjectType::timer, 1});
       },
       Reading("0C 07 C0 00 01 1A 01 8C")},
  };
  // The list is walked when the sweep asks for its operations, and each Calling copies its row, so
  // the operations don't depend on the list afterwards.
  Sweep([&] {
    std::vector<Operation> operations;
    for (const HostCall& call : calls) operations.push_back(Calling(call));
    // The stack's one device, with the UUID that the host gave before it: made whole, or not at all.
    operations.push_back({"AddDevice", [] {
                            auto host = std::make_shared<FakeScHost>();
                            // The UUID must be given before the device exists, because the check
                            // asks whether the new Device object shows it.
                            EXPECT_TRUE(host->stack.SetBACnetSCUuid(Hex(FakeScHost::kOwnUuid)));
                            auto answer = std::make_shared<bool>(false);
                            return Trial{[host, answer] { *answer = host->stack.AddDevice(FakeHost::kDevice); },
                                         [host, answer]() -> std::string {
                                           const bool exists = host->stack.GetDatabase().GetDefaultDevice();
                                           // A refusal has two duties: no device may be left in
                                           // the database, and the same call must succeed in the
                                           // check. After that the run goes on to the UUID test
                                           // below, so a device made at the second attempt is held
                                           // to the same standard.
                                           if (!*answer) {
                                             if (exists) return "refused, and the device is there";
                                             if (!host->stack.AddDevice(FakeHost::kDevice)) {
                                               return "refused, and refused again with memory to spare";
                                             }
                                           }
                                           // The device was made without a port, and reading its
                                           // property needs one. Adding it here, in the check,
                                           // keeps its allocations out of the act.
                                           host->AddIpPort();
                                           const std::string shown =
                                               host->Read(FakeHost::kDeviceObject, PropertyId::deviceUuid);
                                           return shown.find(FakeScHost::kOwnUuid) == std::string::npos
                                                      ? "the Device object shows the UUID as " + shown
                                                      : "";
                                         }};
                          }});
    // The UUID is taken once: a call that fails leaves it to be given again, and one that succeeds shows it.
    operations.push_back({"SetBACnetSCUuid", [] {
                            auto host = std::make_shared<FakeScHost>();
                            host->AddIpDevice();
                            auto uuid = std::make_shared<Octets8>(Hex(FakeScHost::kOwnUuid));
                            // The VMAC is noted before the call so that a refusal can be shown to
                            // have left it alone.
                            const BACnetSCVmac vmac = host->Link().GetVmac();
                            auto answer = std::make_shared<bool>(false);
                            return Trial{[host, uuid, answer] { *answer = host->stack.SetBACnetSCUuid(*uuid); },
                                         [host, uuid, answer, vmac]() -> std::string {
                                           // This comparison has to come before the second
                                           // attempt, since a successful attempt may itself change
                                           // the VMAC.
                                           if (!*answer && host->Link().GetVmac() != vmac) {
                                             return "a refused call changed the VMAC";
                                           }
                                           // A UUID that had been marked as given by the failed
                                           // call would be refused again here. When the second
                                           // attempt succeeds, the property is read below just as
                                           // after a first success.
                                           if (!*answer && !host->stack.SetBACnetSCUuid(*uuid)) {
                                             return "refused, and refused again with memory to spare";
                                           }
                                           const std::string shown =
                                               host->Read(FakeHost::kDeviceObject, PropertyId::deviceUuid);
                                           return shown.find(FakeScHost::kOwnUuid) == std::string::npos
                                                      ? "the Device object shows the UUID as " + shown
                                                      : "";
                                         }};
                          }});
    return operations;
  });
}

// The host's requests to another device: each goes out whole, or is refused and leaves nothing outstanding.
TEST_F(OutOfMemory, RequestsOfTheHost) {
  using enum ConfirmedService;
  // These are static so that the calls can use them without capturing them, and they are made
  // before the sweep starts. The address stands ahead of kPeer, which is built from it.
  static const std::vector<uint8_t> kPeerAddress = Hex(FakeHost::kPeerIpAddress);
  static const PeerFields kPeer{kPeerAddress, FakeHost::kIpPort, 0, {}};
  static const std::vector<uint8_t> kRecords = Hex("00 02 AA BB 00 00");
  static const std::vector<uint8_t> kStream(4000, 0x5A);  // in three segments
  constexpr ReadPropertyElement kValue{ObjectType::analogValue, 2, PropertyId::presentValue};
  constexpr ReadPropertyElement kSlot{ObjectType::analogValue, 2, PropertyId::priorityArray, 8};
  // A request that was sent comes back with a value and a refused one without, so this turns it
  // into the answer that HostCall wants.
  const auto sent = [](const SentRequest& request) { return request.has_value(); };
  const std::vector<HostCall> calls = {
      {"SendReadProperty",
       {},
       [=](FakeScHost& host) {
         return sent(host.stack.SendReadProperty(readProperty, kPeer, PropertyArrays(kValue)));
       }},
      {"SendReadProperty of several",
       {},
       [=](FakeScHost& host) {
         PropertyArrays reads(kValue);
         const FailingAllocator::Pause pause;
         reads.Append(kSlot);
         return sent(host.stack.SendReadProperty(readPropertyMultiple, kPeer, reads));
       }},
      {"SendWriteProperty",
       {},
       [=](FakeScHost& host) {
         return sent(host.stack.SendWriteProperty(
             writeProperty, kPeer, PropertyArrays(WritePropertyElement{kValue, Datatype::real, "21.5", 8})));
       }},
      {"SendWriteProperty of several",
       {},
       [=](FakeScHost& host) {
         return sent(
             host.stack.SendWriteProperty(writePropertyMultiple, kPeer,
                                          PropertyArrays(WritePropertyElement{kSlot, Datatype::characterString, "a"})));
       }},
      {"SendAtomicReadFile",
       {},
       [=](FakeScHost& host) { return sent(host.stack.SendAtomicReadFile(kPeer, 1, FileAccess::record, 2, 3)); }},
      {"SendAtomicWriteFile of records",
       {},
       [=](FakeScHost& host) {
         return sent(host.stack.SendAtomicWriteFile(kPeer, 1, FileAccess::record, -1, kRecords));
       }},
      {"SendAtomicWriteFile of a stream, segmented",
       {},
       [=](FakeScHost& host) {
         return sent(host.stack.SendAtomicWriteFile(kPeer, 1, FileAccess::stream, 0, kStream));
       }},
      {"SendReinitializeDevice",
       {},
       [=](FakeScHost& host) {
         return sent(host.stack.SendReinitializeDevice(kPeer, ReinitializedStateOfDevice::warmstart, {"ab"}));
       }},
      {"SendWhoIsWithLimits",
       {},
       [=](FakeScHost& host) { return host.stack.SendWhoIsWithLimits(1, 100, kPeer, /*broadcast=*/true); }},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    // The same judgement as for the other host calls applies: what the device shows of its own
    // objects must be unchanged after a refusal, and the same as in a successful run after a
    // success.
    for (const HostCall& call : calls) operations.push_back(Calling(call));
    return operations;
  });
}

// The host's calls that configure a BACnet/SC port: each succeeds whole, or fails and leaves the port as it was.
TEST_F(OutOfMemory, ConfigurationOfAPort) {
  // A device with its port and four File objects, whose port's written configuration the check compares.
  const auto makeHost = [] {
    // The host is built with allocations outside the act, its start-up events are dropped, and its
    // callbacks are wrapped last, after the one that opens WebSockets is set.
    auto host = std::make_shared<FakeScHost>();
    host->callbacks.CallbackInitiateWebsocket = [](std::string_view) { return true; };
    host->AddScDevice();
    for (const uint32_t file : {1u, 2u, 3u, 4u}) host->stack.AddFileObject(FakeHost::kDevice, file, true, false, 1);
    host->Run();
    host->TakeEvents();
    RunInHost(host->callbacks);
    return host;
  };
  const auto portOf = [](FakeScHost& host) -> BACnetStackNetworkPortSC& {
    // The reference points into the device's own state, so it is good only while the host lives.
    // The port must exist, as the pointer found is dereferenced without a test; makeHost adds it.
    return *host.Device().FindState<BACnetStackNetworkPortSC>(FakeScHost::kScPort);
  };
  const auto filesOf = [](const SCPortConfiguration& configuration) {
    // Writes the certificate, the signing request and then the issuers, each followed by a space,
    // with a dash for either of the first two when unset. Files 1, 2 and issuers 3, 4 give "1 2 3
    // 4 ", and a port with nothing set gives "- - ". The expected texts below need that last
    // space.
    std::string text;
    const SCCertificateReferences& files = configuration.files;
    for (const auto& file : {files.operationalCertificate, files.certificateSigningRequest})
      text += file ? std::to_string(file->GetInstance()) + " " : "- ";
    for (const BACnetObjectIdentifier& file : files.issuerCertificates)
      text += std::to_string(file.GetInstance()) + " ";
    return text;
  };
  // Answers what is wrong with the state that `call` left, given its answer.
  using Judged = std::function<std::string(FakeScHost&, bool)>;
  const auto operation = [&](std::string name, std::function<void(FakeScHost&)> before,
                             std::function<bool(FakeScHost&)> call, Judged judge) {
    // Unlike Calling, this runs no tick between the preparation and the call, nor after the call.
    // The judge sees the port just as the call left it and may run ticks itself.
    return Operation{std::move(name), [=] {
                       auto host = makeHost();
                       {
                         // The preparation must succeed whole, or the judge would blame the call
                         // for a state that it never started from.
                         const FailingAllocator::Pause pause;
                         before(*host);
                       }
                       auto answer = std::make_shared<bool>(false);
                       return Trial{[=] { *answer = call(*host); }, [=] { return judge(*host, *answer); }};
                     }};
  };
  static constexpr uint32_t kIssuers[] = {3, 4};
  static constexpr char kRefusedUri[] = "wss://refused.example:4443";
  const auto setFiles = [](FakeScHost& host) {
    return host.stack.SetBACnetSCCertificateFileObjects(
        FakeHost::kDevice, FakeScHost::kScPort,
        {.operationalCertificate = 1, .certificateSigningRequest = 2, .issuerCertificates = kIssuers});
  };
  // A read of one of the port's arrays, whole or by index: the answer that it gives with no failure, or the error
  // resources, out-of-memory.
  const auto reading = [&](PropertyId property, std::optional<uint32_t> index) {
    // An index is added in brackets, so the three reads of one property have different names, for
    // example with "[0]", with "[1]" and with nothing.
    const std::string name = "a read of " + std::to_string(static_cast<unsigned>(property)) +
                             (index ? "[" + std::to_string(*index) + "]" : std::string());
    const auto prepared = [=] {
      // Files and URIs are set so that none of the three arrays is empty and index 1 exists in
      // each. The files stay pending, as nothing activates them here.
      auto host = makeHost();
      const FailingAllocator::Pause pause;
      setFiles(*host);
      host->stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 0, "wss://hub-function.example:4443");
      host->stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 1, "wss://direct-connect.example:4443");
      return host;
    };
    // The read writes into the value and the error of this object, so it is kept in shared storage
    // until the check has looked at both.
    struct Answer {
      BACnetAbstractSyntaxType value;
      BACnetStackErrorContainer error;
      bool isServed = false;
    };
    const auto read = [=](FakeScHost& host, Answer& answer) {
      const PropertyRead request{property, index, answer.value, answer.error};
      // The port is asked directly and not through a frame, so the error can be seen as the port
      // gave it, before any service turns it into an answer.
      answer.isServed = portOf(host).GetNetworkPortProperty(request).IsServed();
    };
    const auto expected = std::make_shared<Octets8>();
    {
      // A first read on a host of its own gives the expected octets, and it must be served, or the
      // comparison would have nothing to go by.
      auto host = prepared();
      Answer answer;
      read(*host, answer);
      EXPECT_TRUE(answer.isServed) << name;
      *expected = EncodingOf(answer.value);
    }
    return Operation{name, [=] {
                       auto host = prepared();
                       auto answer = std::make_shared<Answer>();
                       return Trial{[=] { read(*host, *answer); },
                                    [=]() -> std::string {
                                      // A served read must be complete: an array that lost an
                                      // element for lack of memory encodes differently and is
                                      // reported with its octets.
                                      if (answer->isServed) {
                                        const Octets8 encoding = EncodingOf(answer->value);
                                        return encoding == *expected ? "" : "served " + ToHex(encoding);
                                      }
                                      // A read that was not served must name the lack of memory as
                                      // its reason. Another error, such as an unknown property,
                                      // would tell the peer something untrue about the port, so
                                      // its class and code are reported.
                                      if (answer->error.GetErrorClass() == ErrorClass::resources &&
                                          answer->error.GetErrorCode() == ErrorCode::outOfMemory) {
                                        return {};
                                      }
                                      return "failed with class " +
                                             std::to_string(static_cast<unsigned>(answer->error.GetErrorClass())) +
                                             " code " + std::to_string(answer->error.GetCode());
                                    }};
                     }};
  };
  Sweep([&] {
    std::vector<Operation> operations;
    // Three arrays by three ways of reading them make nine operations: the whole array, index 0,
    // which in BACnet is the array's size, and index 1, its first element.
    for (const PropertyId property : {PropertyId::issuerCertificateFiles, PropertyId::scHubFunctionAcceptUris,
                                      PropertyId::scDirectConnectAcceptUris}) {
      for (const std::optional<uint32_t> index :
           {std::optional<uint32_t>(), std::optional<uint32_t>(0u), std::optional<uint32_t>(1u)}) {
        operations.push_back(reading(property, index));
      }
    }
    // The temporary vector lives as long as the loop, and its elements can be changed, so each
    // operation is moved out of it at the end of the body.
    for (Operation& configuring : std::vector<Operation>{
             operation(
                 "SetBACnetSCCertificateFileObjects", [](FakeScHost&) {}, setFiles,
                 [&](FakeScHost&host, bool answer) -> std::string {
                   BACnetStackNetworkPortSC& port = portOf(host);
                   // A refused call must also close what it opened: changes still marked as
                   // pending would let a later activation apply a configuration that the host was
                   // told had failed.
                   if (!answer) return port.GetChangesPending() ? "refused, and left the pending changes open" : "";
                   return filesOf(port.GetConfiguration()) == "1 2 3 4 "
                              ? ""
                              : "pending " + filesOf(port.GetConfiguration());
                 }),
             operation(
                 "ActivateNetworkPortPendingChanges", [&](FakeScHost&host) { setFiles(host); },
                 [](FakeScHost&host) {
                   return host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, FakeScHost::kScPort);
                 },
                 [&](FakeScHost&host, bool answer) -> std::string {
                   BACnetStackNetworkPortSC& port = portOf(host);
                   // The active configuration is looked at here, not the written one, because the
                   // activation is what carries the one into the other. Before it nothing is
                   // active, so a refusal must still show "- - ".
                   const std::string active = filesOf(port.GetActiveConfiguration());
                   if (!answer) return active == "- - " ? "" : "refused, and activated " + active;
                   // Success takes both halves: all four files active and nothing left pending.
                   return active == "1 2 3 4 " && !port.GetChangesPending() ? "" : "activated " + active;
                 }),
             operation(
                 "AddBACnetSCAcceptUri", [](FakeScHost&) {},
                 [](FakeScHost&host) {
                   return host.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 0,
                                                          FakeScHost::kAcceptUri);
                 },
                 [](FakeScHost&host, bool answer) -> std::string {
                   // A URI that the data link took stays there when only the copy into the port failed.
                   const bool isAdded = !host.Link().GetHubFunctionRole().GetUris().empty();
                   return !answer || isAdded ? "" : "answered true, and the URI is not there";
                 }),
             // Taken back whole, or left pending as it was.
             operation(
                 "DiscardPendingChanges",
                 [&](FakeScHost&host) {
                   // The port ends up with 1 2 3 4 active and 1 2 pending, the issuers having been
                   // dropped after the activation. The two texts differ, so the check can tell a
                   // discard that worked from one that did not.
                   setFiles(host);
                   host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, FakeScHost::kScPort);
                   host.stack.SetBACnetSCCertificateFileObjects(
                       FakeHost::kDevice, FakeScHost::kScPort,
                       {.operationalCertificate = 1, .certificateSigningRequest = 2, .issuerCertificates = {}});
                 },
                 [&](FakeScHost&host) {
                   // Discarding gives no answer, so the answer is taken from whether changes are
                   // still pending afterwards.
                   portOf(host).DiscardPendingChanges();
                   return !portOf(host).GetChangesPending();
                 },
                 [&](FakeScHost&host, bool answer) -> std::string {
                   const std::string written = filesOf(portOf(host).GetConfiguration());
                   // The written configuration must be one of two whole states: "1 2 3 4 " again
                   // if the discard succeeded, or "1 2 " if it did not. A mixture, such as one
                   // issuer restored, matches neither.
                   return written == (answer ? "1 2 3 4 " : "1 2 ") ? "" : "left " + written;
                 }),
             // A certificate File that was written restarts the port at an activation, now or at the next one.
             operation(
                 "MarkCertificateFileChanged",
                 [&](FakeScHost&host) {
                   // File 1 is made the active certificate first, since only a File that the port
                   // uses concerns it when it is written.
                   setFiles(host);
                   host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, FakeScHost::kScPort);
                 },
                 [&](FakeScHost&host) { return portOf(host).MarkCertificateFileChanged(1); },
                 [&](FakeScHost&host, bool answer) -> std::string {
                   const BACnetStackNetworkPortSC& port = portOf(host);
                   // This holds whatever the answer was. The host has already written the File, so
                   // the port must remember the change even when memory ran out on the way; only
                   // the pending mark asked for below depends on the answer.
                   if (!port.HasCertificateConfigurationChanged()) return "the written certificate File is forgotten";
                   return !answer || port.GetChangesPending() ? "" : "answered true with no changes pending";
                 }),
             // A second URI that the listening host refuses: added and asked for again later, or not added.
             operation(
                 "AddBACnetSCAcceptUri that the listening host refuses",
                 [](FakeScHost&host) {
                   // The first URI is added and the hub function is turned on and run while the
                   // host still accepts it. The refusal is arranged after that, so it strikes the
                   // second URI alone.
                   host.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 0, FakeScHost::kAcceptUri);
                   host.stack.SetBACnetSCHubFunctionConfig(FakeHost::kDevice, FakeScHost::kScPort, true, 4);
                   host.Run();
                   host.TakeEvents();
                   host.refusedUris.insert(kRefusedUri);
                 },
                 [](FakeScHost&host) {
                   return host.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 0, kRefusedUri);
                 },
                 [](FakeScHost&host, bool answer) -> std::string {
                   const std::vector<std::string>& uris = host.Link().GetHubFunctionRole().GetUris();
                   const bool isAdded = std::ranges::find(uris, kRefusedUri) != uris.end();
                   // A URI that isn't there is right only after a refusal. One that is there goes
                   // on to the test below, whichever answer the call gave.
                   if (!isAdded) return answer ? "answered true, and the URI is not there" : "";
                   // The order matters: the host stops refusing, the earlier events are dropped,
                   // and only then do 600 seconds pass. A "listen" found afterwards is thus a new
                   // attempt and not the one that was refused.
                   host.refusedUris.clear();
                   host.TakeEvents();
                   host.Advance(600);
                   host.Run();
                   const bool isAskedAgain =
                       host.TakeEvents().find(std::string("listen ") + kRefusedUri) != std::string::npos;
                   return isAskedAgain ? "" : "added, and never listened on";
                 }),
             operation(
                 "SetBACnetSCHubConnector", [](FakeScHost&) {},
                 [](FakeScHost&host) {
                   return host.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, kPrimary,
                                                             "wss://failover");
                 },
                 [](FakeScHost&host, bool answer) -> std::string {
                   const bool isSet = host.Link().GetHubConnector().GetPrimaryWebsocket().uri == kPrimary;
                   // After a refusal nothing further is asked of the connector here. Whether the
                   // earlier hubs are put back is tested in CallsOfTheHost.
                   if (!answer) return {};
                   return isSet ? "" : "answered true, and the primary hub is not set";
                 }),
         }) {
      operations.push_back(std::move(configuring));
    }
    return operations;
  });
}

// A device on BACnet/IP with an object of every type, which executes every service, and whose host's callbacks run
// with every allocation succeeding.
std::shared_ptr<FakeHost> MakeDevice() {
  // Types are numbered from 0, so the loop below takes in 65 of them. The ranges of
  // ReadingEveryProperty in kConversations end at the same number and should move with it.
  constexpr uint16_t kHighestObjectType = 64;
  auto host = std::make_shared<FakeHost>();
  host->AddIpDevice();
  host->AcceptWrites();
  for (uint16_t type = 0; type <= kHighestObjectType; ++type) {
    // The answer is not looked at, so a type that the stack does not add is simply passed over.
    // Each object has instance 1, which the recorded conversations rely on.
    host->stack.AddObject(FakeHost::kDevice, {static_cast<ObjectType>(type), 1});
  }
  // The tick and the emptying of what was sent keep the start-up traffic out of the trials. The
  // callbacks are wrapped last, once they are all set.
  host->Run();
  host->TakeSent();
  RunInHost(host->callbacks);
  return host;
}

// Each piece whose selector's low two bits are 0 is a frame from one of eight peers, one whose bits are 3 lets up to a
// minute pass.
TEST_F(OutOfMemory, FramesThroughADevice) {
  Sweep([] {
    std::vector<Operation> operations;
    for (auto& [name, input] : Corpus("StackFrames")) {
      const auto pieces = std::make_shared<Pieces>(std::move(input));
      operations.push_back(
          {name, [pieces] {
             auto host = MakeDevice();
             // A pause in seconds, or a frame.
             auto steps = std::make_shared<std::vector<Step>>();
             for (const auto& [selector, octets] : *pieces) {
               // The pause is the piece's first octet modulo 60, so 7D, which is 125, gives 5
               // seconds. The result runs from 0 to 59, and a piece without octets gives 1, as
               // there is no first octet to read.
               if ((selector & 3) == 3) steps->emplace_back(uint64_t{octets.empty() ? 1u : octets[0] % 60u});
               // Pauses have been added by now, so this passes over them together with the
               // selectors whose low bits are 1 or 2, which add no step at all.
               if ((selector & 3) != 0) continue;
               // Bits 2 to 4 choose the sender, 2 to 9, and bit 5 the broadcast address. Selector
               // 2C has low bits 0, so it is a frame; 2C >> 2 is 11, 11 & 7 is 3, so the sender is
               // 5, and its bit 5 is set, so it comes by broadcast.
               const uint8_t sender = 2 + (selector >> 2 & 7);
               const bool broadcast = selector & 0x20;
               steps->emplace_back(FakeHost::Frame{
                   .octets = octets,
                   .peer = {0xC0, 0xA8, 0x01, sender, 0xBA, 0xC0},
                   .localEndpoint = Hex(broadcast ? FakeHost::kIpBroadcastAddress : FakeHost::kOwnIpAddress)});
             }
             return Trial{[host, steps] { Play(*host, *steps); }};
           }});
    }
    return operations;
  });
}

// Conversations with the device that reach into its services: each step is an APDU from one peer, or "+N", N seconds.
// The objects are instance 1 of each type, the device 389022 (object identifier 02 05 EF 9E).
struct Conversation {
  // The name is also the operation's name. The steps are kept as text and turned into frames by
  // ServicesOfADevice, so an APDU is written here without the headers that IpFrameOf puts in
  // front.
  std::string name;
  std::vector<std::string> steps;
  // With every optional property of every object enabled.
  bool isEveryPropertyEnabled = false;
};

// A segmented ReadPropertyMultiple of every property of instance 1 of each type from `first` to `last`, and the
// Segment-ACKs that fetch its segments.
Conversation ReadingEveryProperty(uint8_t invokeId, uint16_t first, uint16_t last) {
  // The logs, which the stack holds no state for here, abort the read.
  constexpr uint16_t kLogs[] = {20, 25, 27};
  char header[32];
  // The invoke ID goes into the request and into each Segment-ACK below. They must agree, or the
  // device could not match the acknowledgements to the answer that it is sending.
  std::snprintf(header, sizeof header, "02 75 %02X 0E", invokeId);
  std::string request = header;
  for (uint16_t type = first; type <= last; ++type) {
    if (std::ranges::find(kLogs, type) != std::end(kLogs)) continue;
    // An object identifier holds the type in its top 10 bits and the instance in the low 22. For
    // type 2 and instance 1 this gives 00800001, printed below as 00 80 00 01, the same octets
    // that the conversations use for the Analog Value.
    const uint32_t identifier = uint32_t{type} << 22 | 1;
    char specification[48];
    std::snprintf(specification, sizeof specification, " 0C %02X %02X %02X %02X 1E 09 08 1F", identifier >> 24,
                  identifier >> 16 & 0xFF, identifier >> 8 & 0xFF, identifier & 0xFF);
    request += specification;
  }
  Conversation conversation{
      "ReadPropertyMultiple of every property of types " + std::to_string(first) + " to " + std::to_string(last),
      {request},
      /*isEveryPropertyEnabled=*/true};
  // Sixteen acknowledgements follow, for sequence numbers 0 to 15, however many segments the
  // answer has. An answer of more than sixteen segments would not be fetched to its end.
  for (unsigned sequence = 0; sequence < 16; ++sequence) {
    char ack[16];
    std::snprintf(ack, sizeof ack, "40 %02X %02X 01", invokeId, sequence);
    conversation.steps.emplace_back(ack);
  }
  return conversation;
}

// Built when the program starts, with the four large reads first; these cover types 0 to 64
// between them. Each conversation is played on a device of its own, so one can't rely on what
// another wrote, but the steps inside one build on each other and must keep their order.
const std::vector<Conversation> kConversations = {
    ReadingEveryProperty(0x30, 0, 15),
    ReadingEveryProperty(0x31, 16, 31),
    ReadingEveryProperty(0x32, 32, 47),
    ReadingEveryProperty(0x33, 48, 64),
    {"ReadProperty of a value and of a priority array",
     {"00 05 01 0C 0C 00 80 00 01 19 55", "00 05 02 0C 0C 00 80 00 01 19 57",
      "00 05 03 0C 0C 00 80 00 01 19 57 29 08"}},
    {"ReadProperty of the object list, segmented",
     {"02 70 04 0C 0C 02 05 EF 9E 19 4C", "40 04 00 01", "40 04 01 01", "40 04 02 01", "40 04 03 01", "40 04 04 01",
      "40 04 05 01", "40 04 06 01", "40 04 07 01", "40 04 08 01"}},
    {"ReadPropertyMultiple of every property of several objects",
     {"00 05 05 0E 0C 00 00 00 01 1E 09 08 1F 0C 01 40 00 01 1E 09 08 1F 0C 04 40 00 01 1E 09 08 1F 0C 05 00 00 01 1E "
      "09 "
      "08 1F 0C 03 C0 00 01 1E 09 08 1F 0C 01 80 00 01 1E 09 08 1F"}},
    {"ReadPropertyMultiple of required and optional properties, segmented",
     {"02 73 06 0E 0C 02 05 EF 9E 1E 09 69 09 50 1F 0C 0E 00 00 01 1E 09 08 1F", "40 06 00 01", "40 06 01 01",
      "40 06 02 01", "40 06 03 01", "40 06 04 01", "40 06 05 01", "40 06 06 01", "40 06 07 01"}},
    {"ReadPropertyMultiple of properties and objects that do not exist",
     {"00 05 07 0E 0C 00 80 00 07 1E 09 55 1F 0C 00 80 00 01 1E 09 55 09 57 29 03 09 57 29 11 0A 02 00 1F"}},
    {"WriteProperty of a value at a priority, and its relinquishment",
     {"00 05 08 0F 0C 00 80 00 01 19 55 3E 44 42 28 00 00 3F 49 08", "00 05 09 0C 0C 00 80 00 01 19 57",
      "00 05 0A 0F 0C 00 80 00 01 19 55 3E 00 3F 49 08"}},
    {"WritePropertyMultiple of two objects",
     {"00 05 0B 10 0C 00 80 00 01 1E 09 55 2E 44 41 20 00 00 2F 39 0A 09 1C 2E 75 04 00 61 62 63 2F 1F 0C 01 40 00 01 "
      "1E 09 55 2E 91 01 2F 1F"}},
    {"WriteProperty of a weekly schedule and a date list",
     {"00 05 0C 0F 0C 04 40 00 01 19 7B 3E 0E B4 08 00 00 00 44 41 A0 00 00 B4 11 00 00 00 00 0F 0E 0F 0E 0F 0E 0F 0E "
      "0F 0E 0F 0E 0F 3F",
      "00 05 0D 0F 0C 01 80 00 01 19 17 3E 0C 7C 05 01 FF 1E A4 7C 05 01 FF A4 7C 05 1F FF 1F 2B 05 FF FF 3F",
      "00 05 0E 0C 0C 01 80 00 01 19 17"}},
    {"WriteProperty of a recipient list",
     {"00 05 0F 0F 0C 03 C0 00 01 19 66 3E 82 07 FE B4 00 00 00 00 B4 17 3B 3B 63 0C 02 00 00 05 21 07 10 82 05 E0 3F",
      "00 05 10 0C 0C 03 C0 00 01 19 66"}},
    {"SubscribeCOV, a change, and notifications over time",
     {"00 05 11 05 09 12 1C 00 80 00 01 29 01 39 3C", "00 05 12 05 09 13 1C 00 00 00 01 29 00 39 3C",
      "00 05 13 0F 0C 00 80 00 01 19 55 3E 44 42 C8 00 00 3F", "+1", "00 05 14 0C 0C 02 05 EF 9E 19 98",
      "00 05 1B 1A 0C 02 05 EF 9E 19 98 3E 21 01 31 05 3F", "+10", "+10", "+30"}},
    {"SubscribeCOVPropertyMultiple, a change, and its subscriptions",
     {"00 05 1A 1E 09 15 19 00 29 3C 39 05 4E 0C 00 80 00 01 1E 0E 09 55 0F 1C 3F 80 00 00 29 01 1F 4F",
      "00 05 1C 0F 0C 00 80 00 01 19 55 3E 44 41 00 00 00 3F", "+6", "00 05 1D 0C 0C 02 05 EF 9E 1A 01 E1"}},
    {"SubscribeCOVProperty with an increment, and a change",
     {"00 05 15 1C 09 14 1C 00 80 00 01 29 00 39 3C 4E 09 55 4F 5C 3F 80 00 00",
      "00 05 16 0F 0C 00 80 00 01 19 55 3E 44 40 00 00 00 3F", "+1"}},
    {"ReadProperty of a Timer's State_Change_Values, whole, by index and its size",
     {"00 05 1E 0C 0C 07 C0 00 01 1A 01 8C", "00 05 1F 0C 0C 07 C0 00 01 1A 01 8C 29 02",
      "00 05 20 0C 0C 07 C0 00 01 1A 01 8C 29 00"}},
    {"CreateObject with initial values, and its reading",
     {"00 05 17 0A 0E 09 02 0F 1E 09 4D 2E 75 05 00 41 42 43 44 2F 09 55 2E 44 3F 80 00 00 2F 1F",
      "00 05 18 0E 0C 00 80 00 02 1E 09 08 1F"}},
    {"A segmented WriteProperty",
     {"0C 05 19 00 01 0F 0C 00 80 00 01 19 1C 3E 75 21 00 61 62 63 64 65 66 67 68",
      "08 05 19 01 01 0F 69 6A 6B 6C 6D 6E 6F 70 71 72 73 74 75 76 77 78 79 7A 30 31 32 33 34 35 3F"}},
    {"AddListElement, ReadRange and RemoveListElement of a date list",
     {"00 05 21 0F 0C 01 80 00 01 19 17 3E A4 7C 05 01 FF 3F", "00 05 22 08 0C 01 80 00 01 19 17 3E A4 7C 05 02 FF 3F",
      "00 05 23 1A 0C 01 80 00 01 19 17 3E 21 01 31 05 3F", "00 05 24 1A 0C 01 80 00 01 19 17",
      "00 05 25 09 0C 01 80 00 01 19 17 3E A4 7C 05 01 FF 3F",
      "00 05 26 09 0C 01 80 00 01 19 17 3E A4 7C 05 09 FF 3F"}},
    {"AtomicReadFile and AtomicWriteFile, by stream and by record",
     {"00 05 27 06 C4 02 80 00 01 0E 31 00 21 10 0F", "00 05 28 06 C4 02 80 00 01 1E 31 00 21 02 1F",
      "00 05 29 07 C4 02 80 00 01 0E 31 00 63 61 62 63 0F",
      "00 05 2A 07 C4 02 80 00 01 1E 31 00 21 01 63 61 62 63 1F"}},
    {"CreateObject with an identifier, and DeleteObject",
     {"00 05 2B 0A 0E 1C 00 80 00 05 0F", "00 05 2C 0B C4 00 80 00 05", "00 05 2D 0B C4 00 80 00 05"}},
    {"DeviceCommunicationControl, ReinitializeDevice and the alarm services",
     {"00 05 2E 11 09 01 19 02", "00 05 2F 11 19 00", "00 05 30 14 09 01 1C 00 61 62 63", "00 05 31 1D",
      "00 05 32 1D 0C 00 00 00 01", "00 05 33 03", "00 05 34 04 09 00",
      "00 05 35 00 09 01 1C 00 00 00 01 29 03 3E 19 05 3F 4C 00 61 62 63 5E 19 06 5F"}},
    {"Private transfer, text messages and notifications that the device receives",
     {"00 05 36 12 09 07 19 01", "00 05 37 13 0C 02 00 00 05 29 00 3C 00 68 69 21",
      "00 05 38 01 09 01 1C 02 00 00 05 2C 00 00 00 01 39 00 4E 09 55 2E 44 41 20 00 00 2F 4F",
      "10 02 09 01 1C 02 00 00 05 2C 00 00 00 01 39 00 4E 09 55 2E 44 41 20 00 00 2F 4F",
      "10 05 0C 02 00 00 05 29 00 3C 00 68 69 21", "10 06 A4 7C 05 01 05 B4 0C 00 00 00"}},
    {"Who-Is, Who-Has, I-Am and I-Have",
     {"10 08", "10 08 09 00 1B 3F FF FF", "10 07 2C 00 00 00 01", "10 07 3D 07 00 44 65 76 69 63 65",
      "10 00 C4 02 00 00 05 22 01 E0 91 00 21 07", "10 01 C4 02 00 00 05 C4 00 00 00 01 75 04 00 61 62 63"}},
    {"Writes that the device refuses",
     {"00 05 39 0F 0C 00 80 00 01 19 55 3E 21 05 3F", "00 05 3A 0F 0C 01 40 00 01 19 55 3E 91 09 3F",
      "00 05 3B 0F 0C 00 00 00 01 19 55 3E 44 41 20 00 00 3F",
      "00 05 3C 10 0C 00 80 00 01 1E 09 55 2E 21 05 2F 1F 0C 01 40 00 01 1E 09 55 2E 91 09 2F 1F"}},
    {"PDUs that the device does not expect, and ones cut short",
     {"00 05 3D 0C 0C 00", "20 77 0F", "30 77 0C 0C 00 80 00 01 19 55 3E 44 41 20 00 00 3F", "40 77 00 01",
      "50 77 0F 91 02 91 20", "60 77 01", "70 77 00", "02 75 3E 0C", "00 05", "80 00 01"}},
};

// Puts the BACnet/IP and network headers before an APDU. The type in the first octet's top four
// bits chooses between two headers: 0, a confirmed request, gets the one that expects a reply. The
// text must hold at least one octet, as front() is called without a test.
std::vector<uint8_t> IpFrameOf(std::string_view apdu) {
  const bool confirmed = (Hex(apdu).front() >> 4) == 0;
  std::vector<uint8_t> frame = Hex(confirmed ? "81 0A 00 00 01 04" : "81 0A 00 00 01 00");
  const std::vector<uint8_t> octets = Hex(apdu);
  frame.insert(frame.end(), octets.begin(), octets.end());
  // The length counts the whole frame, header included, high octet first, so it can only be filled
  // in once the APDU is attached. For "10 08" the 6 octets of header and 2 of APDU make 8, and the
  // frame is 81 0A 00 08 01 00 10 08.
  frame[2] = static_cast<uint8_t>(frame.size() >> 8);
  frame[3] = static_cast<uint8_t>(frame.size());
  return frame;
}

// The device, whose host serves and takes the values that the conversations read, write and subscribe to.
std::shared_ptr<FakeHost> MakeServingDevice(bool isEveryPropertyEnabled) {
  using enum PropertyId;
  constexpr BACnetObjectIdentifier kValue{ObjectType::analogValue, 1};
  constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
  const std::shared_ptr<FakeHost> host = MakeDevice();
  // The pause covers the rest of this function, so enabling properties and serving values can't be
  // what fails.
  const FailingAllocator::Pause pause;
  BACnetDBDevice& device = host->Device();
  for (BACnetObjectIdentifier object : device.GetObjects()) {
    // The profile is fetched only when every property is wanted. It is null otherwise, and also
    // for a type that has none, and either way the object is left as MakeDevice made it.
    const ObjectProfile* profile = isEveryPropertyEnabled ? ObjectProfile::Of(object.GetObjectType()) : nullptr;
    if (!profile) continue;
    profile->Profiles().ForEach([&](PropertyId property, const BACnetPropertyProfile&) {
      // The profiles are walked in full, but only a property that this object type has is enabled.
      if (profile->Has(property)) device.SetPropertyEnabled(object, property, true);
    });
  }
  const auto allow = [&](BACnetObjectIdentifier object, std::initializer_list<PropertyId> properties) {
    for (const PropertyId property : properties) {
      // A property is enabled and made writable together, since the conversations both read and
      // write these. "Writes that the device refuses" counts on the split: the Analog Input isn't
      // in the calls below.
      device.SetPropertyEnabled(object, property, true);
      device.SetPropertyWritable(object, property, true);
    }
  };
  allow(kValue, {presentValue, description, priorityArray, relinquishDefault});
  allow({ObjectType::binaryValue, 1}, {presentValue});
  allow({ObjectType::schedule, 1}, {weeklySchedule});
  allow({ObjectType::calendar, 1}, {dateList});
  allow({ObjectType::notificationClass, 1}, {recipientList});
  // The value and the input are the two objects that the conversations subscribe to, and each must
  // be made subscribable on its Present_Value first.
  device.SetPropertySubscribable(kValue, presentValue, true);
  device.SetPropertySubscribable(kInput, presentValue, true);
  host->Serve(kValue, presentValue, 20.0f);
  host->Serve(kValue, relinquishDefault, 0.0f);
  // Array elements are counted from 1, as index 0 stands for the size, so the loop runs from 1 to
  // 16 inclusive.
  for (uint32_t slot = 1; slot <= 16; ++slot) host->Serve(kValue, priorityArray, true, slot);  // each slot NULL
  host->Serve(kInput, presentValue, 21.5f);
  host->Serve({ObjectType::binaryValue, 1}, presentValue, FakeHost::Enumerated{0});
  return host;
}

TEST_F(OutOfMemory, ServicesOfADevice) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const Conversation& conversation : kConversations) {
      // A pause in seconds, or a frame.
      auto steps = std::make_shared<std::vector<Step>>();
      for (const std::string& step : conversation.steps) {
        if (step.starts_with('+')) {
          // The number after the plus sign is read as decimal, so "+10" becomes a step of 10
          // seconds. A plus sign without digits would give 0, as strtoull reports no error here.
          steps->emplace_back(uint64_t{std::strtoull(std::string(step.substr(1)).c_str(), nullptr, 10)});
        } else {
          // Text that does not begin with a plus sign is taken as an APDU. Peer and local address
          // are the same for each frame, so the device sees one partner throughout, which
          // segmented exchanges and subscriptions need.
          steps->emplace_back(FakeHost::Frame{.octets = IpFrameOf(step),
                                              .peer = Hex(FakeHost::kPeerIpAddress),
                                              .localEndpoint = Hex(FakeHost::kOwnIpAddress)});
        }
      }
      // The steps are made once and shared by the runs, and Play only reads them. The flag is
      // copied out of the conversation, so the function needs nothing else from it.
      operations.push_back({conversation.name, [steps, all = conversation.isEveryPropertyEnabled] {
                              auto host = MakeServingDevice(all);
                              return Trial{[host, steps] { Play(*host, *steps); }};
                            }});
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
