// The network layer with each allocation failing in turn. Every network-layer message is built by its constructors and
// setters, decoded from an NPDU (also truncated and malformed), encoded (also into too little room), copied and
// rendered: a value that says it is valid encodes what it does when nothing fails, and a refusal is told. A router
// hears every message that it handles, also with its routing table, its held messages and its proxy table full, and
// still routes afterwards.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/DeviceTables.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/network/BACnetLearnedRouteCache.h"
#include "stack/network/BACnetNPDU.h"
#include "stack/network/BACnetNetworkLayer.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/network/BACnetPacket.h"
#include "stack/network/BACnetSourceRateLimiter.h"
#include "stack/network/LocalNetworkPorts.h"
#include "stack/network/messages/FixedMessages.h"
#include "stack/network/messages/FreeFormMessages.h"
#include "stack/network/messages/NetworkListMessages.h"
#include "stack/network/messages/RoutingTableMessages.h"
#include "stack/network/router/BACnetPhysicalRouter.h"
#include "stack/network/router/BACnetVirtualRouter.h"
#include "stack/network/router/RouterClock.h"
#include "stack/objects/ports/BACnetStackNetworkPortMSTP.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/RouterInSweep.h"
#include "stack/oom/ScInSweep.h"
#include "stack/services/discovery/BACnetWhoIsRequest.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "support/FakeScHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// Builds lists of named operations and hands each list to the fixture's Sweep. An operation is a
// name and a factory that sets up fresh state and returns a Trial: an action, often followed by a
// check that returns an empty string when satisfied or a sentence that tells what went wrong.
// Where a result is compared, the expected one is worked out while the list is being built, before
// any trial of that operation. Action and check share what they work on through shared pointers
// that both lambdas copy. The router tests go on to ask whether the router still carries a frame
// after the action.
class OutOfMemoryOfNetwork : public OutOfMemory {};

// Each way that the stack renders a value and the values that it holds, through the guard that turns exhausted memory
// into "(no memory)".
void Render(const IRenderable& value, unsigned depth = 0) {
  // Type name, attributes and elements each go through a guard of their own, so memory that runs
  // out in one of them does not keep the others from being tried.
  RenderForLog([&] { return value.GetTypeName(); });
  RenderForLog([&] {
    RenderAttributes attributes;
    value.GetAttributes(attributes);
    return std::string();
  });
  // Depth bounds the walk down nested values: a value at depth 0 or 1 has its elements rendered,
  // and one at depth 2 only has them listed. Each nested call runs inside this lambda but brings
  // its own three guards.
  RenderForLog([&] {
    RenderElementList elements;
    if (value.GetElements(elements) && depth < 2) {
      for (const RenderElement& element : elements) {
        if (element.value) Render(*element.value, depth + 1);
      }
    }
    // The guard wants a string, and the point here is the walk itself, so an empty one is handed
    // back.
    return std::string();
  });
}

// What an NPDU's decoding gave.
struct Decoded {
  // What Decode returned. It is compared as it stands, so octets that are refused must be refused
  // with the same count when memory fails, unless a failure is recorded.
  size_t used = 0;
  bool isValid = false;
  // Filled for the expected result only. A trial leaves it empty, and its check encodes the NPDU
  // itself.
  Octets8 encoding;
};

// Leaves the encoding out on purpose: a trial calls this as its action, and encoding there would
// mix the allocations of the encoder with those of the decoder.
Decoded DecodeNpdu(BACnetNPDU& npdu, const Octets8& octets, BACnetStackErrorContainer& error) {
  Decoded decoded;
  decoded.used = npdu.Decode(octets, error);
  decoded.isValid = npdu.IsValid();
  return decoded;
}

// NPDUs that carry a network-layer message of each type, and ones that are cut short or malformed.
const std::vector<std::pair<std::string, std::string>> kNpdus = {
    {"Who-Is-Router-To-Network of no network", "01 80 00"},
    {"Who-Is-Router-To-Network of network 40", "01 80 00 00 28"},
    {"Who-Is-Router-To-Network of one octet", "01 80 00 28"},
    {"I-Am-Router-To-Network of two networks", "01 80 01 00 28 00 32"},
    {"I-Am-Router-To-Network of no network", "01 80 01"},
    {"I-Am-Router-To-Network of an odd length", "01 80 01 00 28 00"},
    {"I-Could-Be-Router-To-Network", "01 80 02 00 28 32"},
    {"I-Could-Be-Router-To-Network cut short", "01 80 02 00 28"},
    {"Reject-Message-To-Network", "01 80 03 01 00 28"},
    {"Reject-Message-To-Network of an unknown reason", "01 80 03 09 00 28"},
    {"Reject-Message-To-Network cut short", "01 80 03 01"},
    {"Router-Busy-To-Network of one network", "01 80 04 00 1E"},
    {"Router-Busy-To-Network of every network", "01 80 04"},
    {"Router-Busy-To-Network of an odd length", "01 80 04 00"},
    {"Router-Available-To-Network of two networks", "01 80 05 00 1E 00 28"},
    {"Initialize-Routing-Table query", "01 80 06 00"},
    {"Initialize-Routing-Table of two ports", "01 80 06 02 00 28 01 00 00 32 02 03 AA BB CC"},
    {"Initialize-Routing-Table of no body", "01 80 06"},
    {"Initialize-Routing-Table that declares more ports than it holds", "01 80 06 02 00 28 01 00"},
    {"Initialize-Routing-Table with an octet after its ports", "01 80 06 01 00 28 01 00 FF"},
    {"Initialize-Routing-Table of a port to network 0", "01 80 06 01 00 00 01 00"},
    {"Initialize-Routing-Table whose port info runs past its end", "01 80 06 01 00 28 01 05 AA BB CC"},
    {"Initialize-Routing-Table of a port cut short", "01 80 06 01 00 28"},
    {"Initialize-Routing-Table-Ack of one port", "01 80 07 01 00 28 01 02 AA BB"},
    {"Initialize-Routing-Table-Ack of no data", "01 80 07"},
    {"Initialize-Routing-Table-Ack cut short", "01 80 07 02 00 28 01 00 00"},
    {"Establish-Connection-To-Network", "01 80 08 00 28 1E"},
    {"Establish-Connection-To-Network cut short", "01 80 08 00 28"},
    {"Disconnect-Connection-To-Network", "01 80 09 00 28"},
    {"Disconnect-Connection-To-Network of three octets", "01 80 09 00 28 00"},
    {"Disconnect-Connection-To-Network of no body", "01 80 09"},
    {"What-Is-Network-Number", "01 80 12"},
    {"What-Is-Network-Number with an octet", "01 80 12 00"},
    {"Network-Number-Is", "01 80 13 00 0A 01"},
    {"Network-Number-Is of network 0", "01 80 13 00 00 01"},
    {"Network-Number-Is of flag 2", "01 80 13 00 05 02"},
    {"Network-Number-Is cut short", "01 80 13 00"},
    {"a vendor's message with data", "01 80 80 01 04 DE AD"},
    {"a vendor's message of only its vendor", "01 80 FF 00 07"},
    {"a vendor's message of one octet", "01 80 80 01"},
    {"a removed message type for another network", "01 A0 00 1E 01 05 FF 0A 01 02"},
    {"a reserved message type for another network", "01 A0 00 1E 00 FF 14"},
    {"a removed message type for this node", "01 80 0A 01"},
    {"a reserved message type for this node", "01 80 14 01"},
    {"a message from another network", "01 88 00 0A 01 05 00 00 28"},
    {"a message with no type", "01 80"},
    {"an NPDU of one octet", "01"},
    {"an NPDU of another version", "02 00"},
    {"a destination cut short", "01 20 00"},
    {"a destination on network 0", "01 20 00 00 00 FF"},
    {"a source of no address", "01 08 00 0A 00"},
    {"a source on network 65535", "01 08 FF FF 01 05"},
    {"a destination with no hop count", "01 20 00 1E 01 05"},
};

// Decodes whole into a fresh NPDU, or after an earlier message, whose failure must leave it invalid.
Operation DecodingNpdu(const std::string& name, const Octets8& octets) {
  // Taken from an ordinary decoding while the operation is being made. For malformed octets it
  // records the refusal and whatever such an NPDU encodes, so valid and invalid input go through
  // the same comparison.
  auto expected = std::make_shared<Decoded>();
  {
    BACnetNPDU npdu;
    BACnetStackErrorContainer error;
    *expected = DecodeNpdu(npdu, octets, error);
    expected->encoding = EncodingOf(npdu);
  }
  return {name + ", decoded", [=] {
            // Made in the factory and not in the action, so each trial decodes into an NPDU that
            // has held nothing before, and the making of these three holders is no part of the
            // action.
            auto npdu = std::make_shared<BACnetNPDU>();
            auto decoded = std::make_shared<Decoded>();
            auto error = std::make_shared<BACnetStackErrorContainer>();
            return Trial{[=] { *decoded = DecodeNpdu(*npdu, octets, *error); },
                         [=]() -> std::string {
                           // The first of three ways to pass or fail: the same count, the same
                           // validity and the same encoding mean that the lost allocation, if
                           // there was one, made no difference.
                           if (decoded->used == expected->used && decoded->isValid == expected->isValid &&
                               EncodingOf(*npdu) == expected->encoding) {
                             return {};
                           }
                           // From here on the result differs from the expected one. That is
                           // allowed only if the caller can learn of it, so the error container
                           // must have been set.
                           if (!error->IsSet()) return "decodes otherwise and records no failure";
                           // A recorded error does not excuse a wrong value that calls itself
                           // valid: a caller that asks only IsValid would go on to send it.
                           if (decoded->isValid && EncodingOf(*npdu) != expected->encoding) {
                             return "a valid NPDU encodes " + ToHex(EncodingOf(*npdu));
                           }
                           // What is left is a decoding that recorded its failure, with an NPDU
                           // that either says it is invalid or still encodes as expected.
                           return {};
                         }};
          }};
}

// Drops both the count and the error, so malformed octets give an NPDU in whatever state the
// decoder left it. The callers compare against the encoding of this same object, which makes that
// state usable as a source too.
std::shared_ptr<const BACnetNPDU> NpduOf(const Octets8& octets) {
  auto npdu = std::make_shared<BACnetNPDU>();
  BACnetStackErrorContainer error;
  npdu->Decode(octets, error);
  return npdu;
}

// Encodes a decoded NPDU whole and into one octet too few, and its message alone, also into no room.
Operation EncodingNpdu(const std::string& name, const Octets8& octets) {
  // Decoded once and shared by the trials of this operation. It is held as const, since a trial
  // that changed it would spoil the expected octets for the next.
  const std::shared_ptr<const BACnetNPDU> npdu = NpduOf(octets);
  const Octets8 whole = EncodingOf(*npdu);
  // A borrowed pointer into the NPDU. It stays good because the lambda below copies the shared
  // pointer that owns the NPDU along with it.
  const auto* message = npdu->GetNetworkLayerMessage();
  const Octets8 body = message ? EncodingOf(*message) : Octets8{};
  // With a whole of 7 octets and a message of 4, the rooms are 7, 6, 12, 3 and 0 octets. They are
  // allocated here, ahead of the action, so that only the encoders' own allocations are met in it.
  // An empty encoding has no octet to take away, and its smaller room is then 0 as well.
  return {name + ", encoded", [=] {
            // The rooms: the NPDU's and one octet less, the message's with room to spare, one octet less and none.
            auto rooms = std::make_shared<std::vector<Octets8>>(
                std::vector<Octets8>{Octets8(whole.size()), Octets8(whole.empty() ? 0 : whole.size() - 1),
                                     Octets8(body.size() + 8), Octets8(body.empty() ? 0 : body.size() - 1), Octets8()});
            // One count for each room, starting at 0. An NPDU without a network-layer message
            // leaves the last three untouched, and the check for too little room then holds for it
            // without a case of its own.
            auto used = std::make_shared<std::vector<size_t>>(rooms->size());
            return Trial{[=] {
                           BACnetStackErrorContainer encodingError;
                           (*used)[0] = npdu->Encode((*rooms)[0], encodingError);
                           (*used)[1] = npdu->Encode((*rooms)[1], encodingError);
                           // Rooms 0 and 1 belonged to the whole NPDU, so the message alone starts
                           // at index 2.
                           if (const auto* held = npdu->GetNetworkLayerMessage()) {
                             for (size_t index = 2; index < rooms->size(); ++index) {
                               (*used)[index] = held->Encode((*rooms)[index], encodingError);
                             }
                           }
                         },
                         [=]() -> std::string {
                           // Only the octets that Encode says it wrote are compared. Should it
                           // refuse, the count is 0 and the empty result differs from any whole
                           // that has octets, so this operation asks encoding to succeed even
                           // while memory fails.
                           const Octets8 encoded((*rooms)[0].begin(), (*rooms)[0].begin() + (*used)[0]);
                           if (encoded != whole) return "encodes " + ToHex(encoded);
                           // Too little room must be answered with 0, not with the part that did
                           // fit, because a caller would send a count above 0 as a frame.
                           if ((*used)[1] != 0) return "encodes into one octet too few";
                           // The room has 8 octets to spare, so this shows that the count is the
                           // length of the message and not that of the room.
                           if (message && (*used)[2] != body.size()) return "its message encodes otherwise";
                           if ((*used)[3] != 0 || (*used)[4] != 0) return "its message encodes into too little room";
                           return {};
                         }};
          }};
}

// Copies a decoded NPDU by its copy constructor and its assignment, and clones its message.
Operation CopyingNpdu(const std::string& name, const Octets8& octets) {
  // Source and expected octets are fixed once for the operation; the trials copy from the source
  // and leave it as it was.
  const std::shared_ptr<const BACnetNPDU> npdu = NpduOf(octets);
  const Octets8 whole = EncodingOf(*npdu);
  return {name + ", copied and rendered", [=] {
            auto assigned = std::make_shared<BACnetNPDU>();
            // A unique_ptr cannot be copied, while action and check each copy what they capture.
            // Wrapping it in a shared_ptr lets the action fill it and the check read it.
            auto copied = std::make_shared<std::unique_ptr<BACnetNPDU>>();
            auto clone = std::make_shared<std::unique_ptr<BACnetNetworkLayerProtocolMessage>>();
            return Trial{[=] {
                           *assigned = *npdu;
                           *copied = TryMake<BACnetNPDU>(*npdu);
                           // NPDUs that carry an APDU, and many malformed ones, hold no
                           // network-layer message; the clone then stays null and the check passes
                           // over it.
                           if (const auto* message = npdu->GetNetworkLayerMessage()) {
                             *clone = message->Clone();
                             Render(*message);
                           }
                           Render(*npdu);
                         },
                         [=]() -> std::string {
                           // A copy that ran out of memory may say it is invalid, and that passes.
                           // What may not happen is a copy that says it is valid and has lost part
                           // of what it copied.
                           if (assigned->IsValid() && EncodingOf(*assigned) != whole) return "a valid copy differs";
                           // Null means that the object itself could not be made, which passes
                           // like an invalid copy.
                           if (*copied && (*copied)->IsValid() && EncodingOf(**copied) != whole) {
                             return "a valid copy made by its constructor differs";
                           }
                           const auto* message = npdu->GetNetworkLayerMessage();
                           // A clone is held to more than a copy: it is either null or encodes as
                           // its source does, with no question about its validity. The message can
                           // be dereferenced here, since a clone exists only where there was one
                           // to clone.
                           if (*clone && EncodingOf(**clone) != EncodingOf(*message)) return "a clone differs";
                           return {};
                         }};
          }};
}

// A message built by its constructor or its setters: `make` answers whether its setters took what they were given.
using Maker = std::function<bool(std::unique_ptr<BACnetNetworkLayerProtocolMessage>&)>;

// Wraps a setter for one message type into a Maker, which deals in the base class, so that
// messages of different types can stand in one list.
template <class Message>
Maker Made(std::function<bool(Message&)> set) {
  return [set](std::unique_ptr<BACnetNetworkLayerProtocolMessage>& made) {
    auto message = TryMake<Message>();
    // Without memory for the object the answer is false and `made` stays null, which the check of
    // Building takes as a refusal.
    if (!message) return false;
    // Called before the move, while the concrete type is still at hand. The message is handed over
    // even after a refusal, so the caller can still encode and destroy it.
    const bool isTaken = set(*message);
    made = std::move(message);
    return isTaken;
  };
}

// Runs the maker once in the ordinary way for the expected octets and again in each trial. The
// comparison is made only if the maker answers true; one that ends in false is there to drive its
// refusals, and its encoding is not judged.
Operation Building(const std::string& name, const Maker& make) {
  auto expected = std::make_shared<Octets8>();
  {
    std::unique_ptr<BACnetNetworkLayerProtocolMessage> message;
    make(message);
    // The answer of the maker is ignored here, so a maker that answers false still leaves an
    // encoding behind without its being used.
    if (message) *expected = EncodingOf(*message);
  }
  return {name + ", built", [=] {
            auto message = std::make_shared<std::unique_ptr<BACnetNetworkLayerProtocolMessage>>();
            auto isTaken = std::make_shared<bool>(false);
            return Trial{[=] { *isTaken = make(*message); },
                         [=]() -> std::string {
                           // A maker that says yes must also have produced a message: a null one
                           // after a true answer counts as a failure, and is tested first so that
                           // it is not dereferenced.
                           if (*isTaken && (!*message || EncodingOf(**message) != *expected)) {
                             return "its setters took what they were given, and it encodes otherwise";
                           }
                           return {};
                         }};
          }};
}

const Octets8 kPortInfo = Hex("AA BB CC");
const std::vector<uint16_t> kNetworks = {30, 40, 50};

std::vector<BACnetRoutingTableEntry> Entries(size_t count) {
  std::vector<BACnetRoutingTableEntry> entries;
  for (size_t index = 0; index < count; ++index) {
    // Networks run from 1, since an entry for network 0 is not valid, and the ports go round from
    // 1 to 6: index 5 gives network 6 on port 6, index 6 gives network 7 on port 1. Each entry has
    // port info, so copying a table has more than its list to allocate.
    entries.emplace_back(static_cast<uint16_t>(index + 1), static_cast<uint8_t>(index % 6 + 1), kPortInfo);
  }
  return entries;
}

// The tables and the long data are static, so they are built on the first call, ahead of the
// trials that use them, and the lambdas below can name them without capturing them.
std::vector<std::pair<std::string, Maker>> Makers() {
  static const std::vector<BACnetRoutingTableEntry> kFull = Entries(BACnetInitializeRoutingTable::kMaxPorts);
  static const std::vector<BACnetRoutingTableEntry> kTooMany = Entries(BACnetInitializeRoutingTable::kMaxPorts + 1);
  static const std::vector<BACnetRoutingTableEntry> kOne = Entries(1);
  // One octet over the limit, for setters that must refuse it.
  static const Octets8 kTooLong(BACnetNetworkLayerRawMessage::kMaxDataLength + 1);
  return {
      {"Who-Is-Router-To-Network of network 40", Made<BACnetWhoIsRouterToNetwork>([](auto& message) {
         // The message was made by its default constructor; assigning a second one runs the
         // constructor that takes a network. Reading the number back keeps the answer false if the
         // value did not arrive.
         message = BACnetWhoIsRouterToNetwork(40);
         return message.GetNetworkNumber() == 40;
       })},
      {"I-Am-Router-To-Network of three networks", Made<BACnetIAmRouterToNetwork>([](auto& message) {
         // One network is added alone and three as a list, which gives 20, 30, 40, 50. Index 3
         // must therefore be 50 and index 4 must have nothing.
         return message.AddNetworkNumber(20) && message.AddNetworkNumbers(kNetworks) &&
                message.GetNetworkNumber(3) == 50 && !message.GetNetworkNumber(4);
       })},
      {"Router-Busy-To-Network of three networks",
       Made<BACnetRouterBusyToNetwork>([](auto& message) { return message.AddNetworkNumbers(kNetworks); })},
      {"Router-Available-To-Network of one network",
       Made<BACnetRouterAvailableToNetwork>([](auto& message) { return message.AddNetworkNumber(30); })},
      {"Reject-Message-To-Network", Made<BACnetRejectMessageToNetwork>([](auto& message) {
         message = BACnetRejectMessageToNetwork(NetworkRejectReason::routerBusy, 40);
         return true;
       })},
      {"Reject-Message-To-Network of an unknown reason", Made<BACnetRejectMessageToNetwork>([](auto& message) {
         // Reason 7 is given to the constructor to drive what it does with it. Answering false
         // keeps Building from comparing the result.
         message = BACnetRejectMessageToNetwork(NetworkRejectReason{7}, 40);
         return false;
       })},
      {"Network-Number-Is", Made<BACnetNetworkNumberIs>([](auto& message) {
         message = BACnetNetworkNumberIs(10, NetworkNumberQuality::configured);
         return true;
       })},
      {"Network-Number-Is of network 0 and flag 2", Made<BACnetNetworkNumberIs>([](auto& message) {
         // Three bad combinations in a row, each replacing the one before: network 0 with flag 2,
         // a good network with flag 2, and a good network with quality 9. None is meant to be
         // kept, so the answer is false.
         message = BACnetNetworkNumberIs(0, BACnetNetworkNumberIs::Flag{2});
         message = BACnetNetworkNumberIs(10, BACnetNetworkNumberIs::Flag{2});
         message = BACnetNetworkNumberIs(10, NetworkNumberQuality{9});
         return false;
       })},
      {"a vendor's message", Made<BACnetNetworkLayerVendorProprietaryMessage>([](auto& message) {
         // The refused second call comes after the good one, so the encoding that Building
         // compares also shows whether the refusal disturbed the data already held.
         return message.SetData(kPortInfo) && !message.SetData(kTooLong);
       })},
      {"a raw message", Made<BACnetNetworkLayerRawMessage>([](auto& message) {
         message = BACnetNetworkLayerRawMessage(NetworkMessageType{0x0A}, kPortInfo);
         // The body length is asked first because the assignment copies the data: if that copy was
         // lost the length is not 3, and the maker answers false instead of claiming a message
         // that it does not have.
         return message.GetBodyLength() == kPortInfo.size() && !message.SetData(kTooLong);
       })},
      {"Initialize-Routing-Table of two ports", Made<BACnetInitializeRoutingTable>([](auto& message) {
         // The second port is added only if the first was taken, and the maker answers true only
         // with both in the table, in this order.
         return message.AddPort(BACnetRoutingTableEntry(40, 1, kPortInfo)) &&
                message.AddPort(BACnetRoutingTableEntry(50, 2));
       })},
      {"Initialize-Routing-Table of as many ports as it holds, and one more",
       Made<BACnetInitializeRoutingTable>([](auto& message) {
         // True needs a full table and two refusals: one entry too many added singly, and a list
         // that is too long given whole. Both refusals have to leave the full table as it was for
         // the encodings to agree.
         return message.SetPorts(kFull) && !message.AddPort(kFull.front()) && !message.SetPorts(kTooMany);
       })},
      {"Initialize-Routing-Table-Ack of two ports", Made<BACnetInitializeRoutingTableAck>([](auto& message) {
         return message.SetPorts(kOne) && message.AddPort(BACnetRoutingTableEntry(40, 1, kPortInfo));
       })},
      {"Initialize-Routing-Table of a port cloned", Made<BACnetInitializeRoutingTable>([](auto& message) {
         // Clone hands back the base type and may hand back null. A dynamic_cast of null gives
         // null, so one test of `entry` covers a failed clone and a clone of the wrong type.
         const std::unique_ptr<BACnetObjectBase> clone = BACnetRoutingTableEntry(40, 1, kPortInfo).Clone();
         const auto* entry = dynamic_cast<const BACnetRoutingTableEntry*>(clone.get());
         // `entry` points into `clone`, which owns the object until the lambda returns, so the
         // port has to be added before then.
         return entry && entry->IsEqual(BACnetRoutingTableEntry(40, 1, kPortInfo)) && message.AddPort(*entry);
       })},
      {"Initialize-Routing-Table-Ack of no data", Made<BACnetInitializeRoutingTableAck>([](auto& message) {
         // Something must be held before it can be cleared. If the port could not be added there
         // is nothing to show, and the maker answers false.
         if (!message.AddPort(BACnetRoutingTableEntry(40, 1, kPortInfo))) return false;
         message.ClearRoutingTableData();
         return !message.HasRoutingTableData();
       })},
  };
}

TEST_F(OutOfMemoryOfNetwork, NetworkLayerMessages) {
  Sweep([] {
    std::vector<Operation> operations;
    for (const auto& [name, hex] : kNpdus) {
      // The operations copy these octets into their lambdas, since this vector is gone after the
      // turn of the loop while the trials run later.
      const Octets8 octets = Hex(hex);
      operations.push_back(DecodingNpdu(name, octets));
      operations.push_back(EncodingNpdu(name, octets));
      operations.push_back(CopyingNpdu(name, octets));
    }
    for (const auto& [name, make] : Makers()) operations.push_back(Building(name, make));
    return operations;
  });
}

// " 00 64 00 65 ...": `count` network numbers from `first` on, as an I-Am-Router-To-Network lists them.
std::string NetworkList(uint16_t first, unsigned count) {
  // Numbers are added up as unsigned int and not wrapped to 16 bits, so `first + count - 1` must
  // stay within 65535 for each to print as two octets. The calls here end at 115 and 215.
  std::string hex;
  for (unsigned index = 0; index < count; ++index) {
    // Wide enough even if both values printed as eight digits: with two spaces and the terminator
    // that is 19 characters. The usual text is six, such as " 00 64" for network 100.
    char number[24];
    std::snprintf(number, sizeof number, " %02X %02X", (first + index) >> 8, (first + index) & 0xFF);
    hex += number;
  }
  return hex;
}

// Before the trial, with nothing failing: what the router holds already. In the trial, after the frames and the time:
// what the host calls.
using RouterCall = std::function<void(Router&)>;

// One scenario for a router. Either function may be left empty, and an empty std::function tests
// false and is skipped. The braces in the lists below stand for such a gap where only a later
// member is given.
struct RouterExchange {
  std::string name;
  std::vector<Step> steps;
  RouterCall setUp = {};
  RouterCall call = {};
};

BACnetNetworkLayer& LayerOf(Router& router) { return router.host.stack.GetNetworkLayer(); }

// Every route that the table holds, learned from the neighbour on BACnet/IP.
void FillRoutingTable(Router& router) {
  BACnetPhysicalRouter& table = LayerOf(router).GetPhysicalRouter();
  // The routes have to go through a port that exists. The port is looked up by its network, 10, so
  // that its identifier need not be known here.
  const BACnetRouterPort* port = table.FindPortByNetworkNumber(10);
  // A failed ASSERT returns from this helper only; the exchange that called it goes on with the
  // table as it is, and the test is marked as failed.
  ASSERT_TRUE(port);
  const Octets8 neighbour = Hex(Router::kNeighbour);
  // Networks 100 and up, as many as there are places. The frames below that name network 100,
  // written 00 64, therefore meet a route that the table holds.
  for (uint16_t network = 100; network < 100 + BACnetPhysicalRouter::MAX_ROUTER_ROUTES; ++network) {
    table.StoreRoute(network, port->portId, true, neighbour);
  }
  // Equality shows two things at once: each route was stored, and there was none before, so the
  // trial starts with a table that is exactly full.
  EXPECT_EQ(table.GetRoutes().size(), BACnetPhysicalRouter::MAX_ROUTER_ROUTES);
}

// `count` devices of network 30 in the proxy table, each of them heard just now, and silent for `timeout` seconds once
// it is to be probed.
void FillProxyTable(Router& router, uint32_t count, uint16_t timeout) {
  auto* port = router.host.Device().FindState<BACnetStackNetworkPortMSTP>(Router::kMstpPort);
  ASSERT_TRUE(port);
  port->SetDeviceAddressProxyEnable(true);
  port->SetDeviceAddressProxyTimeout(timeout);
  // Time is played after the settings and before `now` is read, so the entries below are stamped
  // with the time that the router has reached.
  router.Play(uint64_t{1});
  BACnetStackDeviceAddressProxyTable& table = router.host.Device().GetTables().addressProxy;
  const auto now = static_cast<int64_t>(router.host.now);
  for (uint32_t instance = 1; instance <= count; ++instance) {
    // Two octets, high one first, so that more than 255 stations have different addresses:
    // instance 300 is at 01 2C.
    const uint8_t mac[] = {static_cast<uint8_t>(instance >> 8), static_cast<uint8_t>(instance)};
    // Device instances start at 1001. The Who-Is in the exchange for a full proxy table asks for 1
    // to 1004 (03 EC), and so reaches the stations 1 to 4 of this range.
    const BACnetIAmRequest iAm(instance + 1000, 480, Segmentation::noSegmentation, 7);
    // Stops at the first station that is not added. When `count` is the whole capacity, entries
    // that were there already leave room for fewer stations; the total still reaches `count`, and
    // so the check below asks for at least that many and not for exactly that many.
    if (table.LearnFromIAm(30, mac, iAm, now) != BACnetStackDeviceAddressProxyTable::LearnResult::added) break;
  }
  EXPECT_GE(table.GetEntryCount(), count);
}

void FillProxyTableWhole(Router& router) {
  // The longest timeout gives the entries the least cause to age out while the frames are played,
  // so the table is still full when one more station speaks.
  FillProxyTable(router, BACnetStackDeviceAddressProxyTable::kCapacity,
                 BACnetStackDeviceAddressProxyTable::kMaxTimeout);
}

// A ReadProperty for a station on network 30, which the router carries to the line also where it answers Who-Is in
// place of the stations.
const FromIp kReadOfAStation{"01 24 00 1E 01 05 FF 02 75 07 0C 0C 02 00 00 05 19 4B"};
// The end of the frame above, from the service choice on. These octets belong to the request and
// stay the same when the router rewrites the network header in front of them.
constexpr std::string_view kRead = "0C 0C 02 00 00 05 19 4B";

TEST_F(OutOfMemoryOfNetwork, FramesThroughARouterWithFullTables) {
  // A Who-Is for device 1 alone. The leading space lets it be joined to a header written as hex.
  const std::string apdu = " 10 08 09 01 19 01";
  const std::vector<RouterExchange> exchanges = {
      {"I-Am-Router-To-Network of two lists of networks",
       {FromIp{"01 80 01" + NetworkList(100, 16), true}, FromMstp{7, "01 80 01" + NetworkList(200, 16)}}},
      {"I-Am-Router-To-Network of a network more than the routing table holds",
       {FromMstp{7, "01 80 01 01 2C"}},
       FillRoutingTable},
      {"Who-Is-Router-To-Network of every network, with the routing table full",
       {FromMstp{5, "01 80 00"}, FromIp{"01 80 00", true}},
       FillRoutingTable},
      {"Initialize-Routing-Table query, with the routing table full", {FromIp{"01 80 06 00"}}, FillRoutingTable},
      {"Initialize-Routing-Table update, accepted",
       {FromIp{"01 80 06 03 00 28 01 00 00 32 01 02 AA BB 00 64 00 00"}},
       [](Router& router) { LayerOf(router).SetAcceptRoutingTableUpdates(true); }},
      {"Initialize-Routing-Table update, accepted, with the routing table full",
       {FromIp{"01 80 06 02 01 2C 01 00 00 64 00 00"}},
       [](Router& router) {
         // The update in this exchange names network 300 on port 1 and network 100 on port 0,
         // which in BACnet asks for the entry to be removed. Filling the table first means that
         // 100 is there to remove and that 300 meets a table without room.
         FillRoutingTable(router);
         LayerOf(router).SetAcceptRoutingTableUpdates(true);
       }},
      {"Router-Busy and Router-Available of every network, with the routing table full",
       {FromIp{"01 80 04"}, uint64_t{1}, FromIp{"01 80 05"}},
       FillRoutingTable},
      {"Reject-Message-To-Network of a learned route", {FromIp{"01 80 03 01 00 64"}}, FillRoutingTable},
      {"frames for more unknown networks than the router holds messages for, then their routes",
       {FromIp{"01 24 00 28 01 63 FF" + apdu}, FromIp{"01 24 00 29 01 63 FF" + apdu},
        FromIp{"01 24 00 2A 01 63 FF" + apdu}, FromIp{"01 24 00 2B 01 63 FF" + apdu},
        FromIp{"01 24 00 2C 01 63 FF" + apdu}, FromMstp{7, "01 80 01 00 28 00 29 00 2A"}, uint64_t{3}}},
      {"a frame for a network of a learned route", {FromIp{"01 24 00 64 01 63 FF" + apdu}}, FillRoutingTable},
      {"an I-Am of a station more than the proxy table holds, and Who-Is for stations it holds",
       {FromMstp{9, "01 00 10 00 C4 02 00 27 0F 22 01 E0 91 03 21 07"},
        FromIp{"01 20 FF FF 00 FF 10 08 09 01 1A 03 EC", true}, FromIp{"01 20 00 1E 00 FF" + apdu}},
       FillProxyTableWhole},
      {"seconds of a proxy table of three devices that time out in one",
       {uint64_t{2}, uint64_t{2}},
       [](Router& router) { FillProxyTable(router, 3, 1); }},
      {"virtual networks and their devices, announced",
       {uint64_t{1}},
       {},
       [](Router& router) {
         BACnetNetworkLayer& layer = LayerOf(router);
         // Each network is added ahead of the device that lives on it, and device 78 ahead of its
         // change to 79.
         layer.AddVirtualNetwork(500);
         layer.AddVirtualNetwork(501);
         layer.AddVirtualDevice(500, 77);
         layer.AddVirtualDevice(501, 78);
         layer.UpdateVirtualDeviceInstance(78, 79);
         layer.RequestVirtualRouterAnnouncements();
         // The steps of an exchange are played before its call, so the time in which the requested
         // announcements can go out has to be played here, at the end of the call.
         router.Play(uint64_t{1});
       }},
      {"NPDUs that a data link hands up decoded, and one that it sends",
       {},
       {},
       [](Router& router) {
         static const std::vector<Octets8> kNpdus = {Hex("01 80 00"), Hex("01 80 12"),
                                                     Hex("01 24 00 1E 01 05 FF 10 08 09 01 19 01")};
         static const Octets8 kNeighbour = Hex(Router::kNeighbour);
         BACnetNetworkLayer& layer = LayerOf(router);
         for (const Octets8& npdu : kNpdus) {
           auto incoming = BACnetPacket::CreateForDataLinkType(DataLinkType::ipv4);
           auto outgoing = BACnetPacket::CreateForDataLinkType(DataLinkType::ipv4);
           // A packet that could not be made ends the call. Nothing is reported, because the check
           // that follows asks only whether the router still routes.
           if (!incoming || !outgoing) return;
           BACnetStackErrorContainer error;
           BACnetNetworkParameters parameters;
           // The peer address and the port stand in the parameters as a data link would have set
           // them, since this path starts above the link.
           parameters.SetConnectionString(kNeighbour);
           parameters.SetNetworkPortInstance(FakeHost::kIpPort);
           if (incoming->DecodeNPDU(npdu, error) == 0) return;
           // The last argument is the APDU. The third NPDU is 13 octets long, a header of 7 and
           // the APDU 10 08 09 01 19 01, so its last 6 are taken; a network-layer message has none
           // and gives an empty view. The view points into the static list, which outlives the
           // call.
           layer.ProcessNPDUOnly(*incoming, parameters, *outgoing, error,
                                 incoming->GetNPDU().IsNetworkLayerMessage() ? Octets() : Octets(npdu).last(6));
         }
         BACnetNetworkParameters parameters;
         parameters.SetClientBroadcast(DataLinkType::ipv4, 40, {});
         BACnetNPDU npdu;
         layer.PrepareOutgoingNPDU(parameters, &router.host.Device(), npdu);
         layer.ResolveClientRoute(40);
       }},
      {"frames between local devices",
       {},
       {},
       [](Router& router) {
         static const Octets8 kFrame = Hex("01 00 10 08");
         BACnetNetworkLayer& layer = LayerOf(router);
         layer.EnqueueInternalDelivery(kFrame);
         // The second frame is queued while the first still waits, so the queue is driven both
         // when empty and when it already holds something.
         layer.EnqueueInternalDelivery(kFrame);
         layer.TakeInternalDeliveries();
       }},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    // Each exchange is run twice, by a router that does not answer for its stations and by one
    // that does.
    for (const bool isProxying : {false, true}) {
      for (const RouterExchange& exchange : exchanges) {
        operations.push_back({(isProxying ? "through a proxy, " : "") + exchange.name, [exchange, isProxying] {
                                // A new router for each trial: what a lost allocation did to one
                                // router's tables cannot carry over into the next trial.
                                auto router = std::make_shared<Router>(isProxying);
                                if (exchange.setUp) {
                                  exchange.setUp(*router);
                                  // Takes away what the router sent during the setting up, so that
                                  // the check does not meet it among the frames of the trial.
                                  router->Drain();
                                }
                                return Trial{[router, exchange] {
                                               for (const Step& step : exchange.steps) router->Play(step);
                                               if (exchange.call) exchange.call(*router);
                                             },
                                             [router] { return router->CheckStillRoutes(kReadOfAStation, kRead); }};
                              }});
      }
    }
    return operations;
  });
}

// A packet that a router forwards: an I-Am-Router-To-Network, and a ReadProperty of device 5 from a remote network.
const Octets8 kRouterMessage = Hex("01 80 01 00 28 00 32");
// Control octet 08 announces a source only, network 40 and address 63, so the APDU follows at once
// with no hop count between. The addressing sweep further down decodes the same frame.
const Octets8 kRemoteRead = Hex("01 08 00 28 01 63 02 75 07 0C 0C 02 00 00 05 19 4B");

// A packet that a value decoded from `octets`; its NPDU set into another packet; both cloned, encoded and rendered.
Operation CopyingPacket(const std::string& name, const Octets8& octets) {
  auto source = std::make_shared<BACnetPacket>();
  BACnetStackErrorContainer error;
  // Decoded once for the operation. The trials clone it, read its NPDU and render it, and leave it
  // unchanged.
  source->Decode(octets, error);
  const Octets8 whole = EncodingOf(*source);
  // Kept apart from `whole` because SetNPDU carries over the header alone: the other packet has no
  // APDU, so only the encoding of its NPDU can be compared.
  const Octets8 header = EncodingOf(source->GetNPDU());
  return {name + ", its packet cloned and its NPDU set in another", [=] {
            auto clone = std::make_shared<std::unique_ptr<BACnetPacket>>();
            auto other = std::make_shared<BACnetPacket>();
            return Trial{[=] {
                           *clone = source->Clone();
                           other->SetNPDU(source->GetNPDU());
                           Render(*source);
                         },
                         [=]() -> std::string {
                           // A null clone or one that says it is invalid passes as a refusal; a
                           // valid one has to carry header and APDU in full.
                           if (*clone && (*clone)->IsValid() && EncodingOf(**clone) != whole) {
                             return "a valid clone encodes " + ToHex(EncodingOf(**clone));
                           }
                           if (other->IsValid() && EncodingOf(other->GetNPDU()) != header) {
                             return "a valid packet given the NPDU encodes " + ToHex(EncodingOf(other->GetNPDU()));
                           }
                           return {};
                         }};
          }};
}

// What addressing a message gave: whether it was addressed, to which connection and data link, and its NPDU's DNET.
std::string AddressedAs(bool isAddressed, const BACnetNetworkParameters& parameters) {
  // A fixed text for a refusal, so that nothing is read from parameters that may have been filled
  // only in part.
  if (!isAddressed) return "not addressed";
  return ToHex(parameters.GetConnectionString()) + " on data link " +
         std::to_string(static_cast<unsigned>(parameters.GetDataLinkType())) + " to network " +
         std::to_string(parameters.GetDestinationNetwork()) + " " + ToHex(parameters.GetDestinationAddress());
}

// The device addresses a message by a BACnet address, which it finds its own ports for; a failure addresses nothing.
Operation AddressingByAddress(const std::string& name, uint16_t network, const Octets8& mac) {
  const auto make = [] {
    auto host = std::make_shared<FakeHost>();
    host->AddIpDevice();
    // Run and TakeSent let the device do and send what it does at its start, and drop it, so that
    // addressing begins from a settled host.
    host->Run();
    host->TakeSent();
    return host;
  };
  const auto expected = std::make_shared<std::string>();
  {
    // The expected text comes from a host of its own. The trials build theirs with the same
    // function, so both start from the same ports and addresses.
    const auto host = make();
    BACnetNetworkParameters parameters;
    *expected =
        AddressedAs(parameters.SetClientNetworkParameters(BACnetAddress(network, mac), &host->Device()), parameters);
  }
  return {"the device addresses " + name, [=] {
            auto host = make();
            auto address = std::make_shared<BACnetAddress>(network, mac);
            auto parameters = std::make_shared<BACnetNetworkParameters>();
            auto isAddressed = std::make_shared<bool>(false);
            return Trial{[=] { *isAddressed = parameters->SetClientNetworkParameters(*address, &host->Device()); },
                         [=]() -> std::string {
                           const std::string addressed = AddressedAs(*isAddressed, *parameters);
                           // Being refused passes. An answer of true must come with the very same
                           // connection, data link, network and address, for otherwise the message
                           // would go to somebody else.
                           if (*isAddressed && addressed != *expected) return "addressed as " + addressed;
                           return {};
                         }};
          }};
}

// A BACnet/SC node answers a network-layer message of a removed type with a Reject-Message-To-Network, which its link
// copies into a packet of its own: whatever it sends is the whole answer.
Operation RejectedOverSecureConnect() {
  // An Encapsulated-NPDU with message id 00 02 and the originating address of node 7, around the
  // NPDU 01 80 0A 01: a network-layer message of type 0A.
  const std::string kRemoved = "01 08 00 02 " + FakeScHost::Vmac(7) + " 01 80 0A 01";
  const auto expected = std::make_shared<std::string>();
  {
    auto host = JoinedToAHub();
    Deliver(*host, FromTheHub(kRemoved));
    *expected = host->TakeEvents();
  }
  return {"a BACnet/SC node's Reject-Message-To-Network", [=] {
            auto host = JoinedToAHub();
            // The frame is built ahead of the action, so the allocations that are made to fail
            // there are those of receiving and answering it.
            auto frame = std::make_shared<FakeHost::Frame>(FromTheHub(kRemoved));
            return Trial{[host, frame] { Deliver(*host, *frame); },
                         [host, expected]() -> std::string {
                           // A frame that it could not take is answered with a NAK instead.
                           const std::string sent = host->TakeEvents();
                           // " 01 80" is the start of an NPDU that holds a network-layer message.
                           // If it is absent no Reject was sent, which passes; if it is there, the
                           // events must match the expected ones entirely, so a shortened answer
                           // does not.
                           if (sent.find(" 01 80") == std::string::npos || sent == *expected) return {};
                           return "sends " + sent;
                         }};
          }};
}

TEST_F(OutOfMemoryOfNetwork, PacketsAndAddresses) {
  Sweep([] {
    return std::vector<Operation>{
        CopyingPacket("an I-Am-Router-To-Network", kRouterMessage),
        CopyingPacket("a ReadProperty from a remote network", kRemoteRead),
        AddressingByAddress("a peer on its network", kLocalNetwork, Hex("C0 A8 01 05 BA C0")),
        AddressingByAddress("a peer on a remote network", 40, Hex("05")),
        AddressingByAddress("a broadcast on its network", kLocalNetwork, {}),
        AddressingByAddress("a global broadcast", kGlobalBroadcastNetwork, {}),
        RejectedOverSecureConnect(),
    };
  });
}

// A router's own tables, which hold a fixed number of entries, driven past what they hold; the proxy table's lists
// are made under the guard that its callers put around them.
void DriveRouterTables() {
  using enum DataLinkType;
  // Lives for one run of the action. Most answers below are dropped, and calls are joined with &&
  // or || simply to use their values; the trial has no check, so what counts is that the calls get
  // through.
  BACnetPhysicalRouter router;
  static const Octets8 mac = Hex("C0 A8 01 14 BA C0");
  // One port more than the table takes, with port n on network 10n. Ports 1 to 4 are BACnet/IP and
  // those from 5 on are BACnet/SC, which gives the questions below both types to compare.
  for (uint8_t port = 1; port <= BACnetPhysicalRouter::kMaxPorts + 1; ++port) {
    router.AddPort(port, static_cast<uint16_t>(port * 10), port > 4 ? sc : ipv4);
  }
  router.SetRoutingEnabled(true);
  router.FindPort(2) && router.FindPortByNetworkNumber(20) && router.FindPortByNetworkType(sc);
  router.IsPortEnabled(1) && router.IsBACnetSCPort(5) && router.AreBothBACnetSCPorts(5, 6);
  router.GetMaxRoutedNpduLength(1, 5);
  router.SetPortDisableReason(3, PortDisableReason::outOfService, true);
  // Port 4 moves from network 40 to 41. With that done, 40 is no longer a port's own network when
  // a message is held for it further down.
  router.CanUpdatePortNetworkNumber(40, 41) && router.UpdatePortNetworkNumber(40, 41);
  for (uint16_t network = 100; network < 100 + BACnetPhysicalRouter::MAX_ROUTER_ROUTES; ++network) {
    // Even networks go through port 1 and odd ones through port 2. The calls below rely on it: 104
    // is marked busy on port 1, and 105 is forgotten on port 2.
    router.LearnRouteFromNetwork(network, static_cast<uint8_t>(network % 2 + 1), mac, {.second = 5});
  }
  router.StoreRoute(300, 1, false);
  // The first entry moves the operator's network 300 from port 1 to port 2, and the second gives
  // port 0 for the learned network 101.
  const BACnetRoutingTableEntry update[] = {{300, 2}, {101, 0}};
  router.ApplyRoutingTableUpdate(update);
  router.MakeRouteDecision({.ingressPortId = 1, .dnet = 102});
  router.FindRoute(102) && router.IsOperatorRoute(300) && router.GetRoutePort(103) &&
      router.IsDirectlyConnectedNetwork(10);
  router.GetNextHopMac(104);
  router.SetLearnedRouteBusy(104, 1, true, {.second = 6});
  router.SetLearnedRoutesBusyOnPort(2, true, {.second = 6});
  router.ExpireBusyRoutes({.second = 60});
  router.AgeLearnedNextHops({.second = 4000});
  router.ForgetLearnedRoute(105, 2);
  static const Octets8 kData = Hex("01 24 00 28 01 63 FF 10 08");
  // One network more than there are places for messages, starting at 40, so the last call meets a
  // full store.
  for (uint16_t network = 40; network < 40 + BACnetPhysicalRouter::kMaxHeldMessages + 1; ++network) {
    router.HoldMessage({.heldAt = {.second = 7}, .ingressPortId = 1, .ingressNetwork = 10, .dnet = network}, kData);
  }
  router.GetHeldMessageCount() && router.IsRouteSearchPending(40, 1);
  router.TakeHeldMessageForNetwork(40);
  router.TakeExpiredHeldMessage({.second = 100});
  router.DropHeldMessagesOnPort(1);
  // Each of the ten comes at second 8, so no time passes in which a budget could recover.
  for (int search = 0; search < 10; ++search) router.AllowRouteSearch({.second = 8});
  for (int answer = 0; answer < 10; ++answer) router.AllowAnswerToSource(1, mac, 4, {.second = 8});

  BACnetSourceRateLimiter limiter(2, 1, 10);
  for (uint32_t source = 0; source < 10; ++source) limiter.Allow(source, mac, 6, 1, source, true);
  limiter.Clear();
  BACnetLearnedRouteCache routes;
  for (uint16_t network = 1; network <= BACnetLearnedRouteCache::kCapacity + 1; ++network) {
    routes.Learn(network, ipv4, 1, mac);
  }
  routes.Find(2) && routes.Forget(2, mac);
  RouterClock clock;
  for (uint32_t tick = 0; tick < 3; ++tick) clock.Observe({.second = 9 + tick, .tick = tick * 100});
  // The clock last observed second 11 at tick 200. The question is whether 1 second has passed
  // since second 9.
  clock.HasExpired({.second = 9}, {.seconds = 1, .tickSpan = 50}, {.second = 11, .tick = 200});
  BACnetVirtualRouter::DecodeDeviceAddress(BACnetVirtualRouter::EncodeDeviceAddress(77).Get());
}

void DriveProxyTable(BACnetStackDeviceAddressProxyTable& table) {
  using Table = BACnetStackDeviceAddressProxyTable;
  static const uint8_t kOwnMac[] = {1};
  const Table::NetworkTimeout networks[] = {{30, 60}, {40, 0}, {50, 60}};
  // The networks come first, since the entries made below belong to networks 30 and 50.
  table.SetNetworks(networks);
  // The first entry of an empty table is the router's own, which grows its list.
  Table::OwnAddress own[] = {{30, {}}, {50, {}}};
  for (Table::OwnAddress& address : own) address.mac.Assign(kOwnMac);
  table.UpdateOwnEntries(own, BACnetIAmRequest(1, 1476, Segmentation::noSegmentation, 7), 99);
  const BACnetIAmRequest iAm(9, 480, Segmentation::noSegmentation, 7);
  table.SetSubordinateEntry(50, 7, iAm, 99);
  table.SnapshotNetworks();
  table.HaveNetworksChanged() && table.IsProxyEnabledForNetwork(30);
  // Stations 2 to 5 announce devices 102 to 105 on network 30.
  for (uint8_t station = 2; station < 6; ++station) {
    const uint8_t mac[] = {station};
    table.LearnFromIAm(30, mac, BACnetIAmRequest(station + 100u, 480, Segmentation::noSegmentation, 7), 100);
  }
  const uint8_t moved[] = {9};
  // Device 102 was heard at address 2 and now speaks from address 9, which drives the path of a
  // known device that has moved.
  table.LearnFromIAm(30, moved, BACnetIAmRequest(102, 480, Segmentation::noSegmentation, 7), 101);
  table.NoteTrafficFrom(30, moved, 102);
  table.FindEntryByAddress(30, moved) && table.FindEntryByDevice(30, 103);
  // Found and released by device 9 and by the same 7 with which the entry was set, not by its
  // network 50.
  table.FindSubordinateEntry(9, 7);
  table.ReleaseSubordinateEntry(9, 7, 104);
  table.SetSubordinateEntry(50, 8, iAm, 104);
  table.RemoveSubordinateEntry(9, 8);
  table.UpdateOwnEntries(own, BACnetIAmRequest(1, 1476, Segmentation::noSegmentation, 7), 105);
  TryAllocate([&] {
    table.GetNetworks();
    table.GetNetworksToSweep(106);
    // Time 1000 lies far past the entries made at about 100 with a timeout of 60, so they are due.
    // If an earlier list in this lambda runs out of memory, this call and the next are skipped.
    table.AgeEntries(1000);
    table.GetEntriesForWhoIs(BACnetWhoIsRequest(100, 110));
  });
  table.MarkNetworkSwept(30, 106);
  BACnetDeviceAddressProxyTableEntry entry;
  table.GetEntryAt(0, 60, entry);
  table.ClearNetwork(30);
  table.RemoveNetwork(50);
}

// The addressing record of a message and the header that it gives, filled and read as the layers do, also with
// addresses that are too long; a packet's questions about its APDU; the network layer's questions about its networks.
void DriveAddressing(FakeHost& host) {
  static const Octets8 kPeer = Hex("C0 A8 01 05 BA C0");
  // One octet more than the longest address that an NPDU may carry, for the setters that have to
  // refuse it.
  static const Octets8 kTooLong(BACNET_NPDU_MAX_DLEN + 1, 7);
  static const Octets8 kVmac = Hex("00 00 07");
  BACnetNetworkParameters parameters;
  parameters.SetConnectionString(kPeer) && parameters.SetConnectionString({});
  parameters.SetRelayAddress(kTooLong) && parameters.SetRelayAddress(kPeer);
  parameters.SetOriginatingVirtualAddress(kVmac) && parameters.SetOriginatingVirtualAddressFromString("0102030405G6");
  parameters.SetIpv6Vmac(kVmac);
  parameters.SetDestinationAddress(kTooLong) && parameters.SetSourceAddress(kTooLong);
  parameters.SetSourceNetwork(40);
  parameters.SetSourceAddress(kPeer);
  parameters.SetNpduPriority(NetworkPriority::urgent) && parameters.SetNpduPriority(NetworkPriority{9});
  parameters.SetHopCount(9);
  parameters.SetRouterPortId(1);
  parameters.GetPeerFields();
  // Adds up the lengths only so that each getter is called and its result used; the sum has no
  // meaning.
  static_cast<void>(parameters.GetRateLimitedAddress().size() + parameters.GetRemoteSourceAddress().size() +
                    parameters.GetScVmac().size() + parameters.GetIpv6Vmac().size() +
                    parameters.GetRelayAddress().size());
  BACnetNetworkParameters::IsInternalPeerAddress(parameters.GetConnectionString());
  parameters.SetDestinationToVirtualDevice(host.Device(), 77);
  parameters.SetClientBroadcast(DataLinkType::ipv4, 40, kTooLong);

  BACnetNPDU npdu;
  // A refusal answers false, and || then goes on to the next: a destination too long, a source too
  // long, and a source with no address.
  npdu.SetDestination(40, kTooLong) || npdu.SetSource(40, kTooLong) || npdu.SetSource(40, {});
  npdu.SetFromOnlyNetworkParameters(parameters);
  npdu.SetFromNetworkParameters(parameters, true);
  static_cast<void>(npdu.GetCarriedSourceLength() + npdu.GetDestinationAddress().size() +
                    npdu.GetSourceAddress().size());
  npdu.SetNetworkLayerMessageAndTakeControl(NetworkMessageType::whatIsNetworkNumber, nullptr);
  npdu.Reset();

  BACnetStackErrorContainer error;
  BACnetPacket packet;
  packet.Decode(kRemoteRead, error);
  packet.IsConfirmedRequest() && packet.IsUnconfirmedRequest() && packet.IsDiscardedUnconfirmedRequest();
  packet.GetConfirmedRequestPDU() && packet.GetConfirmedRequestInvokeId();
  packet.IsForbiddenWhenInitiationDisabled() && packet.IsForbiddenWhileUnconfigured();
  // The APDU leaves the packet and goes back into it in one expression, so its ownership passes
  // through the temporary and is not lost between the two calls.
  packet.InsertAPDUAndTakeOwnership(packet.ReleaseAPDU());
  packet.InsertAPDUAndTakeOwnership(nullptr);
  packet.Reset();

  const BACnetNetworkLayer& layer = host.stack.GetNetworkLayer();
  // Made as its one user makes it, under the guard that answers exhausted memory.
  std::optional<LocalNetworkPorts> ports;
  // The optional lets the object be made inside the guard and used after it. If the constructor
  // runs out of memory the optional stays empty, and the questions below are asked only after a
  // true answer.
  if (TryAllocate([&] { ports.emplace(&host.Device()); })) {
    ports->IsNetworkOfLocalPort(40) && ports->FindFirstDataLinkType() && ports->FindNetworkPortForNetwork(0) &&
        ports->ResolveSixOctetMacDataLinkType(0);
  }
  layer.FindRouterPort(1) && layer.HasEnabledPortOnNetwork(40) && layer.IsRouterPortNetwork(40) &&
      layer.IsVirtualDevice(77);
  // `npdu` was reset above, so this and the three questions after it are put to a header that
  // holds no addresses.
  BACnetNetworkLayer::HasUsableSourceAddress(npdu);
  layer.IsForHostedVirtualDevice(npdu) && layer.IsBetweenVirtualDevices(npdu) &&
      layer.IsFromMainDeviceToVirtualDevice(npdu);
  layer.ResolveParametersPortId(parameters);
  const BACnetVirtualRouter& virtualRouter = layer.GetVirtualRouter();
  virtualRouter.FindVirtualDevice(500, kVmac) && virtualRouter.GetVirtualDevices(500) &&
      virtualRouter.GetVirtualNetworkNumber(77);
}

TEST_F(OutOfMemoryOfNetwork, TablesOfARouter) {
  Sweep([] {
    return std::vector<Operation>{
        {"a physical router's ports, routes, held messages and budgets, and the caches beside them",
         [] { return Trial{DriveRouterTables}; }},
        {"a message's addressing, header and packet, and the network layer's questions",
         [] {
           // The host and its device are set up ahead of the action, which leaves only the
           // allocations of the addressing calls to fail.
           auto host = std::make_shared<FakeHost>();
           host->AddIpDevice();
           return Trial{[host] { DriveAddressing(*host); }};
         }},
        {"a proxy table's networks, learned, subordinate and own entries",
         [] {
           auto table = std::make_shared<BACnetStackDeviceAddressProxyTable>();
           return Trial{[table] { DriveProxyTable(*table); },
                        [table]() -> std::string {
                          // Each entry that it lists names a network that it proxies.
                          for (size_t index = 0; index < table->GetEntryCount(); ++index) {
                            BACnetDeviceAddressProxyTableEntry entry;
                            // Each index below the count must give an entry, also after the table
                            // has lost entries part of the way through the action.
                            if (!table->GetEntryAt(index, 0, entry)) return "an entry that cannot be read";
                          }
                          return {};
                        }};
         }},
    };
  });
}

// A route learned since the last tick: once a tick has memory again, the BACnet/IP port's Routing_Table shows it,
// whichever allocation the tick before lost.
TEST_F(OutOfMemoryOfNetwork, RoutingTableOfARouteLearned) {
  Sweep([] {
    return std::vector<Operation>{
        {"a tick after a route to network 100 is learned",
         [] {
           auto router = std::make_shared<Router>(false);
           // A first tick gets the start of the router over with, so that the tick in the action
           // has the new route to take up.
           router->Play(uint64_t{1});
           router->Drain();
           BACnetPhysicalRouter& table = LayerOf(*router).GetPhysicalRouter();
           const BACnetRouterPort* port = table.FindPortByNetworkNumber(10);
           // Stored outside the action: the route is sure to be in the table, and what can fail is
           // only the tick that should show it.
           EXPECT_TRUE(port && table.StoreRoute(100, port->portId, true, Hex(Router::kNeighbour)));
           return Trial{
               [router] { router->Play(uint64_t{1}); },
               [router]() -> std::string {
                 // The second tick, played in the check. It must make up for whatever the first
                 // one lost, so a failed update may not be taken as done.
                 router->Play(uint64_t{1});
                 router->Drain();
                 const std::string read = router->host.Read({ObjectType::networkPort, 1}, PropertyId::routingTable);
                 // 09 64 is context tag 0 with a length of one octet and the value 100, the
                 // network number of the entry. The space after it ends the search text at a whole
                 // octet.
                 if (read.find("09 64 ") != std::string::npos) return {};
                 return "port 1's Routing_Table reads " + read;
               }};
         }},
    };
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
