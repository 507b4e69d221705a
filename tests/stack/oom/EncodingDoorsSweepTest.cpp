// The ways into the encoding, the network layer's headers and the log that no other sweep takes, each run once with
// each of its allocations failing in turn (or a share of them, chosen by the seed that the run prints): a held
// network-layer message released once its route is known, the attributes that values and nodes render into a map
// that already holds some, the refusals of an NPDU's and a network record's setters and of an enumeration's
// assignment while the log holds their lines, and the readings through the interfaces that every value, message and
// packet shares. A message goes on whole or not at all, a rendering that fails leaves the map as it was, and a
// refusal or a reading answers what it answers with no failure.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"
#include "stack/datalink/ipv4/bvll/BACnetBVLL.h"
#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/containers/BACnetSequenceOf.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/encoding/rendering/RenderableValue.h"
#include "stack/enums/AccessEnums.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetNPDU.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"
#include "stack/network/messages/BACnetNetworkLayerProtocolMessage.h"
#include "stack/network/messages/FreeFormMessages.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/Sweep.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/properties/BACnetPropertyReference.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "stack/types/time/BACnetDateTime.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

class EncodingDoorsSweep : public OutOfMemory {};

using Octets8 = std::vector<uint8_t>;

// Held messages

// A Who-Is-Router-To-Network for network 50, sent through the router to station 0x63 of network 40, whose route no
// one has told it yet; then the I-Am-Router-To-Network of station 7 on the line, which releases it.
const FromIp kRoutedSearch{"01 A0 00 28 01 63 FF 00 00 32"};
const FromMstp kRouteOfNetwork40{7, "01 80 01 00 28"};

// The frames of what Router::Drain gives.
std::vector<std::string> FramesOf(const std::string& line) {
  std::vector<std::string> frames;
  for (size_t start = 0; start < line.size();) {
    const size_t end = std::min(line.find(" | ", start), line.size());
    frames.push_back(line.substr(start, end - start));
    start = end + 3;
  }
  return frames;
}

// Nothing, when every frame on the line that carries the held message carries it whole.
std::string CheckReleasedWhole(const std::string& line, const std::string& whole) {
  const std::string header = whole.substr(0, whole.size() - std::string_view(" 00 32").size());
  for (const std::string& frame : FramesOf(line)) {
    if (frame.starts_with(header) && frame != whole) return "the held message goes on as " + frame;
  }
  return {};
}

TEST_F(EncodingDoorsSweep, HeldMessageReleasedWithItsBody) {
  std::string whole;
  {
    Router router(false);
    router.Play(kRoutedSearch);
    router.Drain();
    router.Play(kRouteOfNetwork40);
    const std::string line = router.Drain();
    // The one frame of the line that carries the search on, with its body.
    for (const std::string& frame : FramesOf(line)) {
      if (frame.ends_with(" 00 00 32")) whole = frame;
    }
    ASSERT_FALSE(whole.empty()) << line;
  }
  Sweep([&] {
    return std::vector<Operation>{{"a network-layer message held for an unknown network, then released", [whole] {
                                     auto router = std::make_shared<Router>(false);
                                     router->Play(kRoutedSearch);
                                     router->Drain();
                                     return Trial{[=] { router->Play(kRouteOfNetwork40); },
                                                  [=] {
                                                    const std::string fault =
                                                        CheckReleasedWhole(router->Drain(), whole);
                                                    return fault.empty() ? router->CheckStillRoutes() : fault;
                                                  }};
                                   }}};
  });
}

// Attributes

// Each value renders its attributes into a map that holds one already: with a failure, it answers false and leaves
// the map as it was, or answers and adds what it does with none.
Operation AttributesOf(std::string name, std::vector<std::shared_ptr<const IRenderable>> values) {
  const RenderAttributes given = {{"given", "as it was"}};
  struct Rendered {
    std::vector<bool> answers;
    std::vector<RenderAttributes> attributes;
  };
  const auto render = [values, given] {
    auto rendered = std::make_shared<Rendered>();
    rendered->answers.resize(values.size());
    rendered->attributes.assign(values.size(), given);
    return rendered;
  };
  const auto fill = [values](Rendered& rendered) {
    for (size_t index = 0; index < values.size(); ++index) {
      rendered.answers[index] = values[index]->GetAttributes(rendered.attributes[index]);
    }
  };
  const std::shared_ptr<Rendered> whole = render();
  fill(*whole);
  return {std::move(name), [=] {
            auto rendered = std::make_shared<Rendered>();
            {
              const FailingAllocator::Pause pause;
              rendered = render();
            }
            return Trial{[=] { fill(*rendered); },
                         [=]() -> std::string {
                           for (size_t index = 0; index < values.size(); ++index) {
                             const RenderAttributes& left = rendered->attributes[index];
                             const bool answer = rendered->answers[index];
                             if (answer == whole->answers[index] && left == whole->attributes[index]) continue;
                             if (!answer && left == given) continue;
                             std::string shown =
                                 values[index]->GetTypeName() + (answer ? " answers true" : "") + " and leaves";
                             for (const auto& [key, text] : left) shown += " " + key + "=" + text;
                             return shown;
                           }
                           return {};
                         }};
          }};
}

TEST_F(EncodingDoorsSweep, AttributesLeftAsTheyWereWhenShort) {
  Sweep([] {
    const std::string longText = "a text that is longer than any short string holds";
    auto unknown = std::make_shared<BACnetStackUnknownAPDU>();
    EXPECT_TRUE(unknown->SetBuffer(Hex("00 01 02 03 04 05 06 07 08 09")));
    EXPECT_TRUE(unknown->SetTag(BACnetTag(9, true, 10)));
    auto tagged = std::make_shared<BACnetAbstractSyntaxType>();
    EXPECT_TRUE(tagged->Emplace<BACnetPrimitiveREAL>(1.5f));
    tagged->SetContextTagNumber(3);
    auto list = std::make_shared<BACnetSequenceOf<BACnetPrimitiveUINT>>();
    EXPECT_TRUE(list->Emplace(7u));
    auto node = std::make_shared<RenderableValue>(longText);
    node->SetAttribute("first", longText);
    node->SetAttribute("second", longText);
    auto contextual = std::make_shared<BACnetPrimitiveObjectIdentifier>(ObjectType::device, 4'000'000);
    contextual->SetContextTagNumber(2);
    auto entry = std::make_shared<BACnetBVLLBDTEntry>(Hex("C0 A8 01 05 BA C0"), Hex("FF FF FF FF"));
    EXPECT_TRUE(entry->SetHostName("a-host-name-longer-than-a-short-string.example", 47808));
    // A packet of each network-layer message with attributes, and its NPDU and message.
    std::vector<std::shared_ptr<const IRenderable>> messages;
    for (const std::string_view npdu : {"01 80 00 00 28", "01 80 02 00 28 32", "01 80 03 01 00 28",
                                        "01 80 06 01 00 28 01 00", "01 80 07 01 00 28 00 00", "01 80 08 00 28 3C",
                                        "01 80 09 00 28", "01 80 13 00 0A 01", "01 80 80 00 07 AA BB"}) {
      auto packet = std::make_shared<BACnetPacket>();
      BACnetStackErrorContainer error;
      EXPECT_GT(packet->Decode(Hex(npdu), error), 0u) << npdu;
      const BACnetNetworkLayerProtocolMessage* message = packet->GetNPDU().GetNetworkLayerMessage();
      EXPECT_TRUE(message) << npdu;
      messages.push_back(packet);
      messages.push_back(std::shared_ptr<const IRenderable>(packet, &packet->GetNPDU()));
      if (message) messages.push_back(std::shared_ptr<const IRenderable>(packet, message));
    }
    messages.push_back(std::make_shared<BACnetNetworkLayerRawMessage>(NetworkMessageType{0x14}, Hex("01 02")));
    // A BACnet/IP frame of each function whose message adds attributes of its own, and the message alone.
    std::vector<std::shared_ptr<const IRenderable>> frames;
    const auto decoded = [&frames](std::shared_ptr<ICodable> value, std::string_view frame) {
      BACnetStackErrorContainer error;
      EXPECT_GT(value->Decode(Hex(frame), error), 0u) << frame;
      frames.push_back(std::dynamic_pointer_cast<const IRenderable>(value));
    };
    constexpr std::string_view kResult = "81 00 00 06 00 30";
    constexpr std::string_view kRegister = "81 05 00 06 00 3C";
    constexpr std::string_view kDelete = "81 08 00 0A C0 A8 01 05 BA C0";
    constexpr std::string_view kUnicast = "81 0A 00 08 01 00 10 08";
    constexpr std::string_view kForwarded = "81 04 00 0E C0 A8 01 05 BA C0 01 00 10 08";
    for (const std::string_view frame : {kResult, kRegister, kDelete, kUnicast, kForwarded}) {
      decoded(std::make_shared<BACnetBVLL>(), frame);
    }
    decoded(std::make_shared<BACnetBVLCResult>(), kResult);
    decoded(std::make_shared<BACnetRegisterForeignDevice>(), kRegister);
    decoded(std::make_shared<BACnetDeleteForeignDeviceTableEntry>(), kDelete);
    decoded(std::make_shared<BACnetOriginalUnicastNPDU>(), kUnicast);
    decoded(std::make_shared<BACnetForwardedNPDU>(), kForwarded);
    return std::vector<Operation>{
        AttributesOf("attributes of packets, their NPDUs and network-layer messages", messages),
        AttributesOf("attributes of BACnet/IP frames and their messages", frames),
        AttributesOf(
            "attributes of primitives",
            {std::make_shared<BACnetPrimitiveCharSTRING>(longText), std::make_shared<BACnetPrimitiveTIME>(12, 0, 0, 0),
             std::make_shared<BACnetPrimitiveDATE>(124, 5, 31, 5), std::make_shared<BACnetPrimitiveUINT64>(UINT64_MAX),
             std::make_shared<BACnetPrimitiveUINT>(7u), std::make_shared<BACnetPrimitiveINT>(-7),
             std::make_shared<BACnetPrimitiveREAL>(0.25f), std::make_shared<BACnetPrimitiveDOUBLE>(0.125),
             std::make_shared<BACnetPrimitiveBOOL>(true), std::make_shared<BACnetPrimitiveNULL>(),
             std::make_shared<BACnetPrimitiveENUM>(7), contextual,
             std::make_shared<BACnetPrimitiveOctSTRING>(Hex("01 02 03")),
             std::make_shared<BACnetPrimitiveBitSTRING>(std::vector<bool>{true, false, true})}),
        AttributesOf("attributes of an unknown value, containers, a node built by hand, a priority array, a router "
                     "entry, a BDT entry and an FDT entry",
                     {unknown, tagged, list, node, std::make_shared<BACnetPriorityArray>(),
                      std::make_shared<BACnetRouterEntry>(), entry,
                      std::make_shared<BACnetBVLLFDTEntry>(Hex("C0 A8 01 06 BA C0"), 60, 0)}),
    };
  });
}

// Refusals while lines are held

// Addresses one octet longer than a DADR and an SADR hold, and a VMAC that is too short.
const Octets8 kLongDadr = Hex("01 02 03 04 05 06 07 08");
const Octets8 kLongSadr = Hex("01 02 03 04 05 06 07");
const Octets8 kShortVmac = Hex("01 02 03");

// An NPDU given addresses that it cannot carry, and no message.
const Calls<BACnetNPDU> kNpduRefusals = {
    [](BACnetNPDU& npdu) -> int64_t { return npdu.SetDestination(5, kLongDadr, 255); },
    [](BACnetNPDU& npdu) -> int64_t { return npdu.SetSource(5, {}); },
    [](BACnetNPDU& npdu) -> int64_t { return npdu.SetSource(5, kLongSadr); },
    [](BACnetNPDU& npdu) -> int64_t {
      return npdu.SetNetworkLayerMessageAndTakeControl(NetworkMessageType::whoIsRouterToNetwork, nullptr);
    },
    [](BACnetNPDU& npdu) -> int64_t {
      // An answer to a peer of network 5 that gave no address of its own.
      BACnetNetworkParameters parameters;
      parameters.SetDestinationNetwork(5);
      return npdu.SetFromOnlyNetworkParameters(parameters);
    },
};

// A network record given addresses, a priority and a VMAC that it refuses. The NPDU stays as it is.
const Calls<BACnetNPDU> kParameterRefusals = {
    [](BACnetNPDU&) -> int64_t { return BACnetNetworkParameters().SetDestinationAddress(kLongDadr); },
    [](BACnetNPDU&) -> int64_t { return BACnetNetworkParameters().SetSourceAddress(kLongSadr); },
    [](BACnetNPDU&) -> int64_t { return BACnetNetworkParameters().SetNpduPriority(NetworkPriority{4}); },
    [](BACnetNPDU&) -> int64_t { return BACnetNetworkParameters().SetOriginatingVirtualAddress(kShortVmac); },
    [](BACnetNPDU&) -> int64_t { return BACnetNetworkParameters().SetOriginatingVirtualAddressFromString("0102"); },
    [](BACnetNPDU&) -> int64_t {
      return BACnetNetworkParameters().SetOriginatingVirtualAddressFromString("0102030405GG");
    },
    [](BACnetNPDU&) -> int64_t {
      return BACnetNetworkParameters().SetClientBroadcast(DataLinkType::ipv4, 5, kLongDadr);
    },
};

TEST_F(EncodingDoorsSweep, AddressingRefusedWhileLinesAreHeld) {
  Sweep([] {
    return std::vector<Operation>{
        Refusal<BACnetNPDU>("an NPDU's setters refused", kNpduRefusals),
        Refusal<BACnetNPDU>("a network record's setters refused", kParameterRefusals),
        Refusal<BACnetDoorValue>("an enumeration assigned a value outside its domain",
                                 {[](BACnetDoorValue& value) -> int64_t {
                                   const BACnetDoorValue outside(DoorValue{9});
                                   value = outside;
                                   return value.IsValid();
                                 }}),
    };
  });
}

// Readings through the shared interfaces

// What a value of each kind answers through the interfaces that it shares with every other, and the conversions of a
// failure: each is the same whatever fails.
struct Shared {
  BACnetAbstractSyntaxType container;
  BACnetSequenceOf<BACnetPrimitiveUINT> list;
  BACnetDateTime dateTime{BACnetPrimitiveDATE(124, 5, 31, 5), BACnetPrimitiveTIME(12, 0, 0, 0)};
  BACnetReadAccessSpecification specification{ObjectType::analogInput, 1};
  BACnetPacket confirmed;
  BACnetPacket unconfirmed;
  std::unique_ptr<BACnetNetworkLayerProtocolMessage> message;
};

std::shared_ptr<const Shared> MakeShared() {
  const FailingAllocator::Pause pause;
  auto shared = std::make_shared<Shared>();
  EXPECT_TRUE(shared->container.Emplace<BACnetPrimitiveREAL>(2.5f));
  BACnetStackErrorContainer error;
  BACnetPrimitiveTIME late;
  {
    const LenientDateTimeGuard lenient(error);
    EXPECT_EQ(late.Decode(Hex("B4 19 00 00 00"), error), 5u);
  }
  EXPECT_TRUE(shared->container.InsertObjectAndTakeControl(CloneOf(late)));
  EXPECT_TRUE(shared->list.Emplace(7u));
  EXPECT_TRUE(shared->list.Emplace(8u));
  EXPECT_TRUE(shared->specification.InsertPropertyReferenceAndTakeControl(
      std::make_unique<BACnetPropertyReference>(PropertyId::presentValue)));
  EXPECT_GT(shared->confirmed.Decode(Hex("01 04 02 75 01 0C 0C 02 05 EF 9E 19 4B"), error), 0u);
  EXPECT_GT(shared->unconfirmed.Decode(Hex("01 00 10 08"), error), 0u);
  BACnetNetworkLayerProtocolMessage::FactoryStatus status{};
  shared->message = BACnetNetworkLayerProtocolMessage::Factory(NetworkMessageType::iAmRouterToNetwork, status);
  EXPECT_TRUE(shared->message);
  return shared;
}

using Readings = std::vector<int64_t>;

void Read(const Shared& shared, Readings& readings) {
  const BACnetAbstractSyntaxType& container = shared.container;
  readings.push_back(container.GetAs<BACnetPrimitiveREAL>() != nullptr);
  readings.push_back(container.GetAs<BACnetPrimitiveTIME>(1) != nullptr);
  readings.push_back(static_cast<int64_t>(container.GetDatatypeAt(1)));
  readings.push_back(container.GetObjectByDatatype(Datatype::real) != nullptr);
  readings.push_back(container.HasOutOfRangeDateOrTime());
  // Each through its base, as the codec and the containers call them.
  const BACnetConstructed& constructed = shared.dateTime;
  readings.push_back(static_cast<int64_t>(constructed.GetDatatype()));
  readings.push_back(&constructed.GetSchema() == &BACnetDateTime::kSchema);
  const BACnetObjectBase& list = shared.list;
  readings.push_back(static_cast<int64_t>(list.GetDatatype()));
  readings.push_back(static_cast<int64_t>(list.GetMinimumMemoryCount()));
  readings.push_back(list.IsEqual(shared.list) && list.MatchesListEntry(shared.list));
  const IReadAccessEntry& entry = shared.specification;
  readings.push_back(static_cast<int64_t>(entry.CountListedProperties()));
  // The comparisons of the primitives that compare numbers and fields.
  const BACnetPrimitiveUINT small(8u);
  const BACnetPrimitiveUINT64 large(8u);
  const BACnetPrimitiveNULL null;
  const BACnetPrimitiveDATE date(124, 5, 31, 5);
  const BACnetPrimitiveTIME time(12, 0, 0, 0);
  readings.push_back(small.IsEqual(large) + 2 * large.IsEqual(small) + 4 * null.IsEqual(BACnetPrimitiveNULL()) +
                     8 * null.IsEqual(small) + 16 * date.IsEqual(BACnetPrimitiveDATE(124, 5, 31, 5)) +
                     32 * time.IsEqual(date));
  // Coded through the interface of everything that codes itself.
  std::array<uint8_t, 8> room{};
  BACnetStackErrorContainer error;
  const ICodable& codable = small;
  readings.push_back(static_cast<int64_t>(codable.Encode(room, error)));
  BACnetPrimitiveUINT decoded;
  ICodable& decoding = decoded;
  readings.push_back(static_cast<int64_t>(decoding.Decode(Octets(room).first(2), error)));
  BACnetPrimitiveDATE setDate;
  BACnetPrimitiveTIME setTime;
  readings.push_back(setDate.SetValue(124, 13, 1, 1) + 2 * setDate.SetValue(124, 12, 1, 1) +
                     4 * setTime.SetValue(24, 0, 0, 0) + 8 * setTime.SetValue(23, 59, 59, 99));
  readings.push_back(shared.confirmed.IsConfirmedRequest() + 2 * shared.confirmed.IsUnconfirmedRequest() +
                     4 * shared.unconfirmed.IsConfirmedRequest() + 8 * shared.unconfirmed.IsUnconfirmedRequest());
  // A message through the base of every network-layer message.
  readings.push_back(static_cast<int64_t>(shared.message->GetMessageType()));
  // A failure's answer in each of the forms that a refusal returns.
  const int number = Failed{};
  const BACnetObjectBase* pointer = Failed{};
  const std::unique_ptr<BACnetObjectBase> owned = Failed{};
  const std::optional<Octets8> none = Failed{};
  readings.push_back(number + 2 * (pointer != nullptr) + 4 * (owned != nullptr) + 8 * none.has_value());
}

TEST_F(EncodingDoorsSweep, ReadingsThroughSharedInterfaces) {
  const auto shared = MakeShared();
  Readings whole;
  Read(*shared, whole);
  Sweep([&] {
    return std::vector<Operation>{{"readings through the interfaces that values, messages and packets share", [=] {
                                     auto readings = std::make_shared<Readings>();
                                     {
                                       const FailingAllocator::Pause pause;
                                       readings->reserve(whole.size());
                                     }
                                     return Trial{
                                         [=] { Read(*shared, *readings); },
                                         [=]() -> std::string { return *readings == whole ? "" : "reads otherwise"; }};
                                   }}};
  });
}

// A list entry held as encoded octets, matched against the same value built: the match encodes the one to compare it,
// and may answer only that they differ when memory runs out.
TEST_F(EncodingDoorsSweep, ListEntryMatchedAgainstItsEncoding) {
  Sweep([] {
    auto encoded = std::make_shared<BACnetAbstractSyntaxType>();
    auto built = std::make_shared<BACnetAbstractSyntaxType>();
    const BACnetPrimitiveCharSTRING text("a text that is longer than any short string holds");
    EXPECT_TRUE(encoded->InsertEncodedObject(text));
    EXPECT_TRUE(built->InsertObjectAndTakeControl(CloneOf(text)));
    const BACnetObjectBase& entry = *built;
    EXPECT_TRUE(entry.MatchesListEntry(*encoded));
    return std::vector<Operation>{{"a list entry matched against its encoding", [=] {
                                     auto answers = std::make_shared<std::pair<bool, bool>>();
                                     return Trial{
                                         [=] {
                                           const BACnetObjectBase& left = *built;
                                           const BACnetObjectBase& right = *encoded;
                                           *answers = {left.MatchesListEntry(right), right.MatchesListEntry(left)};
                                         },
                                         [] { return std::string(); }};
                                   }}};
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
