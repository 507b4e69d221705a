// The messages and tables of the IP links with each allocation failing in turn: every BVLL message decoded, copied,
// rendered, built by its setters, encoded into too little room and decoded cut short, with the entries of a BBMD's
// tables and the IP packet around them. What says it is valid encodes what it does when nothing fails, and what fails
// says so.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/datalink/BACnetDataLinkLayer.h"
#include "stack/datalink/ipv4/BACnetBBMD.h"
#include "stack/datalink/ipv4/BACnetBVLLBDTEntry.h"
#include "stack/datalink/ipv4/BACnetBVLLFDTEntry.h"
#include "stack/datalink/ipv4/BACnetDataLinkIPv4.h"
#include "stack/datalink/ipv4/BACnetIPPacket.h"
#include "stack/datalink/ipv4/bvll/ControlMessages.h"
#include "stack/datalink/ipv4/bvll/NpduMessages.h"
#include "stack/datalink/ipv4/bvll/TableMessages.h"
#include "stack/datalink/ipv6/BACnetDataLinkIPv6.h"
#include "stack/datalink/ipv6/BACnetIPv6Packet.h"
#include "stack/datalink/mstp/BACnetDataLinkMSTP.h"
#include "stack/datalink/mstp/BACnetMSTPEngine.h"
#include "stack/datalink/mstp/BACnetMSTPPacket.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "support/FakeHost.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

class OutOfMemoryOfIpLinks : public OutOfMemory {};

// What a value encodes into `room` octets, or "none"; the sweep's own bookkeeping is not failed.
std::string Encoded(const ICodable& value, size_t room = 1 << 16) {
  // The optional lets the buffer be allocated inside the paused scope and still live after it.
  std::optional<Octets8> octets;
  {
    // This pause covers the buffer alone and ends before Encode, whose own allocations are what
    // the sweep fails.
    const FailingAllocator::Pause pause;
    octets.emplace(room);
  }
  BACnetStackErrorContainer error;
  const size_t length = value.Encode(*octets, error);
  // From here on just the result is turned into text, so the allocations are the test's own again.
  const FailingAllocator::Pause pause;
  octets->resize(length);
  // An encoding of length 0 is how a value says that it could not encode, for instance into too
  // little room.
  return octets->empty() ? "none" : ToHex(*octets);
}

// What rendering shows of a value, or "none" where it says it could not.
std::string Rendered(const IRenderable& value) {
  // The two lists are filled without a pause, so running out of memory while rendering is part of
  // what is tested.
  RenderElementList elements;
  RenderAttributes attributes;
  if (!value.GetElements(elements) || !value.GetAttributes(attributes)) return "none";
  // The type name is also fetched before the pause, so a failure inside GetTypeName is swept as
  // well.
  const std::string type = value.GetTypeName();
  const FailingAllocator::Pause pause;
  std::string shown = type;
  // The attributes go into the text in the order in which they were given, so a missing, shortened
  // or misplaced one makes it differ from the rendering of the whole run.
  for (const auto& [name, text] : attributes) shown += " " + name + "=" + text;
  return shown + " with " + std::to_string(elements.size()) + " elements";
}

// Each message of the twelve functions, as a peer sends it.
const std::vector<std::string> kMessages = {
    "81 00 00 06 00 30",
    "81 01 00 04",
    "81 01 00 0E 0A 00 01 05 BA C0 FF FF FF 00",
    "81 02 00 04",
    "81 03 00 18 0A 00 01 05 BA C0 FF FF FF FF 0A 00 02 05 BA C1 FF FF 00 00",
    "81 04 00 0E 0A 00 01 05 BA C0 01 00 10 08",
    "81 05 00 06 01 2C",
    "81 06 00 04",
    "81 07 00 0E 0A 00 03 07 BA C0 00 3C 00 5A",
    "81 08 00 0A 0A 00 03 07 BA C0",
    "81 09 00 08 01 00 10 08",
    "81 0A 00 08 01 00 10 08",
    "81 0B 00 08 01 00 10 08",
};

// A message decoded into the holder, copied, asked for every field, rendered, encoded whole, with too little room and
// as a header before an NPDU, and then given each shorter cut of itself. A copy that says it is valid is whole.
TEST_F(OutOfMemoryOfIpLinks, EveryBvllMessage) {
  // Each message becomes an operation of its own with its hex text in the name, so a fault says
  // which message it concerns.
  Sweep([] {
    std::vector<Operation> operations;
    for (const std::string& hex : kMessages) {
      operations.push_back({"the BVLL message " + hex, [hex] {
                              // Three results pass from the trial to its check: the copy, how it
                              // rendered, and how the message renders when nothing fails.
                              auto copied = std::make_shared<std::optional<BACnetBVLL>>();
                              auto seen = std::make_shared<std::string>();
                              auto whole = std::make_shared<std::string>();
                              {
                                // This reference is made while the trial is being set up, before
                                // any allocation is failed.
                                BACnetBVLL source;
                                BACnetStackErrorContainer error;
                                source.Decode(Hex(hex), error);
                                *whole = Rendered(source);
                              }
                              const Octets8 octets = Hex(hex);
                              // Two octets follow the message that are not part of it. Decoding
                              // must stop at the length in the header; if it took them in, the
                              // copy would not encode back to `hex`.
                              const Octets8 input = Hex(hex + " EE EE");
                              return Trial{[=] {
                                             BACnetBVLL bvll;
                                             BACnetStackErrorContainer error;
                                             // A refused decode is a proper outcome. The holder
                                             // `copied` stays empty, and the check passes.
                                             if (!bvll.Decode(input, error)) return;
                                             // The copy constructor runs first and the assignment
                                             // after it, on the same object. What the check sees
                                             // is therefore the result of the assignment, even
                                             // where the construction came out incomplete.
                                             copied->emplace(bvll);
                                             BACnetBVLL& copy = **copied;
                                             copy = bvll;
                                             // A copy that ran out of memory may be invalid, as
                                             // long as it says so. Then `copied` is filled but the
                                             // check leaves it alone.
                                             if (!copy.IsValid()) return;
                                             const std::string shown = Rendered(copy);
                                             {
                                               // Keeping the text for the check is bookkeeping, so
                                               // it is not failed, while the rendering just before
                                               // it was.
                                               const FailingAllocator::Pause pause;
                                               *seen = shown;
                                             }
                                             // The getters are asked of all messages, whatever
                                             // function they carry, and their answers are dropped.
                                             // What matters is that none of them lets an exception
                                             // out.
                                             std::optional<BIpAddress> forwarded = copy.GetForwardedNPDU();
                                             std::optional<BIpAddress> deleted =
                                                 copy.GetDeleteForeignDeviceTableEntry();
                                             (void)copy.GetResultCode();
                                             (void)copy.GetRegisterForeignDevice();
                                             (void)forwarded;
                                             (void)deleted;
                                             // The NPDU and its length are asked for just where
                                             // the message says that it has one.
                                             if (copy.HasNPDU()) {
                                               (void)copy.GetNPDU();
                                               (void)copy.GetNPDULength();
                                             }
                                             (void)copy.GetFunction();
                                             (void)copy.GetLength();
                                             (void)Encoded(copy, octets.size() - 1);
                                             // A fixed array needs no memory from the allocator,
                                             // so the calls that write into it fail through their
                                             // own allocations or not at all.
                                             std::array<uint8_t, 16> header{};
                                             (void)copy.EncodeHeaderOfNPDU(header, 0, error);
                                             (void)copy.GetNPDUOffset();
                                             // The message on its own, as the factory makes it.
                                             if (const auto message = BACnetBVLLBase::Factory(copy.GetFunction())) {
                                               (void)message->Decode(input, error);
                                               // Rendering the bare message goes past the holder,
                                               // so a failure is met by the message class itself.
                                               RenderAttributes attributes;
                                               (void)message->GetAttributes(attributes);
                                               (void)message->GetTypeName();
                                               // Clone may answer null when memory runs out, hence
                                               // the test. Three octets of room are fewer than the
                                               // four of a BVLL header, so this encoding has to
                                               // cope with a buffer that is too small too.
                                               if (const auto clone = message->Clone()) (void)Encoded(*clone, 3);
                                               // The fixed part is written from octet 4, behind the
                                               // type, the function and the two octets of length.
                                               std::array<uint8_t, 16> fixed{};
                                               (void)message->EncodeFixedPart(fixed, 4, error);
                                               // The message is reset after a decode that may have
                                               // stopped halfway, so Reset has to cope with partly
                                               // filled fields.
                                               message->Reset();
                                             }
                                             // Takes each proper prefix, from no octets up to one
                                             // short of the whole: a message of 6 octets gives
                                             // lengths 0 to 5. Each cut gets a new holder, so
                                             // nothing is left over from the one before.
                                             for (size_t length = 0; length < octets.size(); ++length) {
                                               BACnetBVLL cut;
                                               (void)cut.Decode(Octets(octets).first(length), error);
                                             }
                                           },
                                           [=]() -> std::string {
                                             // The check has nothing to say where the decode was
                                             // refused or the copy is invalid.
                                             if (!*copied || !(*copied)->IsValid()) return {};
                                             const std::string encoding = Encoded(**copied);
                                             // The texts are compared as they stand, so kMessages
                                             // must be written the way ToHex writes: upper case,
                                             // with single spaces.
                                             if (encoding != hex) return "a valid copy encodes " + encoding;
                                             // Rendering may give up and say "none", or show
                                             // everything. Something in between, such as a missing
                                             // attribute, is a fault.
                                             if (*seen != "none" && *seen != *whole) return "it renders as " + *seen;
                                             return {};
                                           }};
                            }});
    }
    return operations;
  });
}

// Each setter that builds a message that the stack sends. One that answers true leaves a valid message that encodes
// what it does when nothing fails; one that answers false leaves none that is valid.
TEST_F(OutOfMemoryOfIpLinks, EveryBvllMessageBuilt) {
  using Build = std::function<bool(BACnetBVLL&)>;
  // These are static so that the lambdas in `builds` can use them without capturing them. A copy
  // of such a lambda in a trial then takes no copy of the tables with it.
  static const std::vector<BACnetBVLLBDTEntry> kBdt = {
      BACnetBVLLBDTEntry(Hex("0A 00 01 05 BA C0"), Hex("FF FF FF FF")),
      BACnetBVLLBDTEntry(Hex("0A 00 02 05 BA C1"), Hex("FF FF 00 00"))};
  static const std::vector<BACnetBVLLFDTEntry> kFdt = {BACnetBVLLFDTEntry(Hex("0A 00 03 07 BA C0"), 60, 0)};
  static const Octets8 kNpdu = Hex("01 00 10 08");
  static const Octets8 kOrigin = Hex("0A 00 01 05 BA C0");
  // Each builds a message; where the second is true, it is then given the NPDU that a BBMD relays.
  const std::vector<std::tuple<std::string, Build, bool>> builds = {
      {"SetResultCode", [](BACnetBVLL& bvll) { return bvll.SetResultCode(BvlcResultCode::registerForeignDeviceNak); },
       false},
      {"SetNakResultCodeByFunction",
       [](BACnetBVLL& bvll) { return bvll.SetNakResultCodeByFunction(BvllFunction::readForeignDeviceTable); }, false},
      {"SetRegisterForeignDevice", [](BACnetBVLL& bvll) { return bvll.SetRegisterForeignDevice(300); }, false},
      {"SetOriginalUnicastNPDU", [](BACnetBVLL& bvll) { return bvll.SetOriginalUnicastNPDU(kNpdu.size()); }, true},
      {"SetOriginalBroadcastNPDU and SetNPDULength",
       [](BACnetBVLL& bvll) {
         // The length is first given as 2 and then corrected to the 4 octets of kNpdu, so that
         // SetNPDULength has a change to make.
         if (!bvll.SetOriginalBroadcastNPDU(2)) return false;
         bvll.SetNPDULength(kNpdu.size());
         return true;
       },
       true},
      {"SetDistributeBroadcastToNetwork and SetLength",
       [](BACnetBVLL& bvll) {
         if (!bvll.SetDistributeBroadcastToNetwork()) return false;
         // The length covers the header as well: 4 octets of it and 4 of kNpdu give 8.
         bvll.SetLength(static_cast<uint16_t>(4 + kNpdu.size()));
         return true;
       },
       true},
      {"SetForwardedNPDU", [](BACnetBVLL& bvll) { return bvll.SetForwardedNPDU(kOrigin, kNpdu.size()); }, true},
      {"SetReadBroadcastDistributionTableAck",
       [](BACnetBVLL& bvll) { return bvll.SetReadBroadcastDistributionTableAck(kBdt); }, false},
      {"SetReadForeignDeviceTableAck", [](BACnetBVLL& bvll) { return bvll.SetReadForeignDeviceTableAck(kFdt); }, false},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    for (const auto& [name, build, relays] : builds) {
      // Built once per entry while nothing fails. The expectations also catch an entry that does
      // not work even with memory to spare.
      BACnetBVLL expected;
      EXPECT_TRUE(build(expected)) << name;
      // Taken before the NPDU is added, because a trial in which the setter succeeds and SetNPDU
      // fails must still encode this.
      const std::string built = Encoded(expected);
      // For an entry that relays nothing, SetNPDU is not called, and `built` and `relayed` come
      // out the same.
      EXPECT_TRUE(!relays || expected.SetNPDU(kNpdu)) << name;
      const std::string relayed = Encoded(expected);
      operations.push_back({"BACnetBVLL::" + name, [build, relays, built, relayed] {
                              auto bvll = std::make_shared<BACnetBVLL>();
                              // The first answer is the setter's, the second that of SetNPDU. Both
                              // start as false.
                              auto answers = std::make_shared<std::pair<bool, bool>>();
                              return Trial{[=] {
                                             answers->first = build(*bvll);
                                             // The NPDU is offered only to a message that was
                                             // built, and only where the entry relays one. In the
                                             // other cases the second answer is false and the
                                             // check expects `built`.
                                             answers->second = answers->first && relays && bvll->SetNPDU(kNpdu);
                                           },
                                           [=]() -> std::string {
                                             if (!answers->first) {
                                               // After a refusal the message must not pass for
                                               // valid, or the stack could send one that is half
                                               // built.
                                               return bvll->IsValid() ? "valid after it answered false" : "";
                                             }
                                             // A message that could not take the NPDU is as it was.
                                             const std::string& expected = answers->second ? relayed : built;
                                             // The check encodes with the full room, so a
                                             // difference lies in the message and not in a buffer
                                             // that was too short.
                                             if (Encoded(*bvll) != expected) return "it encodes " + Encoded(*bvll);
                                             return {};
                                           }};
                            }});
    }
    return operations;
  });
}

// A BBMD's entry as the host and the wire give it: named, set, compared, encoded and decoded, rendered; a Foreign
// Device Table's entry encoded, decoded and rendered. What says it is set holds what it was given.
TEST_F(OutOfMemoryOfIpLinks, EntriesOfTheTables) {
  Sweep([] {
    // At 40 characters the name does not fit the in-place buffer of the common std::string
    // implementations. Storing it needs an allocation, so SetHostName has a failure to report.
    const std::string name(40, 'b');
    std::vector<Operation> operations;
    operations.push_back({"a BDT entry", [name] {
                            auto entry = std::make_shared<std::optional<BACnetBVLLBDTEntry>>();
                            // Starts as false, the same as a refusal.
                            auto named = std::make_shared<bool>();
                            const Octets8 address = Hex("0A 00 01 05 BA C0");
                            const Octets8 mask = Hex("FF FF FF 00");
                            return Trial{[=] {
                                           // The entry is constructed inside the action, so the
                                           // storing of its address and mask is swept along with
                                           // the calls that follow.
                                           entry->emplace(address, mask);
                                           BACnetBVLLBDTEntry& made = **entry;
                                           *named = made.SetHostName(name, 47808);
                                           // The address and the mask are set after the name. The
                                           // check then also shows that neither of them drops a
                                           // name already taken.
                                           made.SetHostIpAddress(address);
                                           made.SetDistributionMask(mask);
                                           (void)made.GetHostName();
                                           (void)made.IsResolved();
                                           (void)made.IsSameEntry(BACnetBVLLBDTEntry(address, mask));
                                           (void)made.GetSubnet().IsContiguous();
                                           (void)made.CalculateBBMDAddress();
                                           (void)BACnetBVLLBDTEntry::ParseIpv4Address("10.0.1.5");
                                           (void)Encoded(made, 9);
                                           const std::string encoding = Encoded(made);
                                           // Given just four octets, which is less than the six of
                                           // an address with its port, this entry has to refuse
                                           // the decode.
                                           BACnetBVLLBDTEntry decoded;
                                           BACnetStackErrorContainer error;
                                           (void)decoded.Decode(Octets(address).first(4), error);
                                           RenderAttributes attributes;
                                           (void)made.GetAttributes(attributes);
                                           (void)made.GetTypeName();
                                         },
                                         [=]() -> std::string {
                                           // Both answers are held to: after true the full name is
                                           // there, and after false there is none, so a refused
                                           // name must not leave a part of itself behind.
                                           if (*named && (*entry)->GetHostName() != name) return "its name is lost";
                                           if (!*named && (*entry)->HasHostName()) return "refused, it has a name";
                                           return {};
                                         }};
                          }});
    operations.push_back({"an FDT entry", [] {
                            // An entry of this table takes ten octets. Room for 9 is therefore one
                            // too little to encode it, and its first 3 are too few to decode it.
                            const Octets8 encoding = Hex("0A 00 03 07 BA C0 00 3C 00 5A");
                            // This trial has no check of its own. The calls are made for what the
                            // sweep watches by itself, such as an exception.
                            return Trial{[encoding] {
                              const BACnetBVLLFDTEntry entry(encoding, 60, 1000);
                              (void)Encoded(entry, 9);
                              BACnetBVLLFDTEntry decoded;
                              BACnetStackErrorContainer error;
                              (void)decoded.Decode(encoding, error);
                              (void)decoded.Decode(Octets(encoding).first(3), error);
                              RenderAttributes attributes;
                              (void)entry.GetAttributes(attributes);
                              (void)entry.GetTypeName();
                            }};
                          }});
    return operations;
  });
}

// A datagram decoded into a packet, cloned, rendered and encoded, a broadcast turned into a unicast, a packet given
// another BVLL and reset. A clone that says it is valid encodes what its source does.
TEST_F(OutOfMemoryOfIpLinks, PacketsOfBacnetIp) {
  // The last of these is a header alone: its length of 4 leaves no octets for an NPDU.
  const std::vector<std::string> datagrams = {"81 0A 00 08 01 00 10 08", "81 0B 00 08 01 00 10 08",
                                              "81 04 00 0E 0A 00 01 05 BA C0 01 00 10 08", "81 05 00 06 01 2C",
                                              "81 0A 00 04"};
  Sweep([&] {
    std::vector<Operation> operations;
    for (const std::string& hex : datagrams) {
      operations.push_back({"the datagram " + hex, [hex] {
                              auto input = std::make_shared<Octets8>(Hex(hex));
                              auto clone = std::make_shared<std::unique_ptr<BACnetPacket>>();
                              auto expected = std::make_shared<std::string>();
                              {
                                // The reference goes through the same decode and encode with
                                // nothing failing. Where the packet is invalid even then, the
                                // reference is empty text, which Encoded does not return, so a
                                // clone that called itself valid would be caught.
                                BACnetIPPacket packet;
                                BACnetStackErrorContainer error;
                                packet.Decode(*input, error);
                                *expected = packet.IsValid() ? Encoded(packet) : "";
                              }
                              return Trial{[=] {
                                             BACnetIPPacket packet;
                                             BACnetStackErrorContainer error;
                                             // A refused datagram leaves the clone null, and the
                                             // check passes.
                                             if (!packet.Decode(*input, error)) return;
                                             *clone = packet.Clone();
                                             RenderElementList elements;
                                             (void)packet.GetElements(elements);
                                             (void)Encoded(packet, 5);
                                             (void)packet.IsOriginalBroadcast();
                                             // Only a packet with an original broadcast can be
                                             // turned into a unicast, so of these datagrams the
                                             // one starting 81 0B gets here. The clone was taken
                                             // before, so it still has to encode the broadcast.
                                             if (packet.Is(BvllFunction::originalBroadcastNpdu)) {
                                               packet.TurnBroadcastIntoUnicast();
                                               (void)Encoded(packet);
                                             }
                                             BACnetIPPacket other;
                                             // The second packet takes over the BVLL and the first
                                             // is reset right after it, so neither may depend on
                                             // what the other holds.
                                             other.SetBVLL(packet.GetBVLL());
                                             packet.Reset();
                                           },
                                           [=]() -> std::string {
                                             // Clone may give null or a clone that says it is
                                             // invalid. Both are ways of reporting the failure.
                                             if (!*clone || !(*clone)->IsValid()) return {};
                                             const std::string encoding = Encoded(**clone);
                                             if (encoding != *expected) return "a valid clone encodes " + encoding;
                                             return {};
                                           }};
                            }});
    }
    return operations;
  });
}

// A BACnet/IP link that is a BBMD, called as its port and the host call it: its addresses set and asked, its tables
// filled, searched, aged and emptied, broadcasts distributed, a NAK sent, a registration as a foreign device made and
// let lapse, the claim taken and given back, and the link reset. An entry that the BBMD says it took is in its table.
TEST_F(OutOfMemoryOfIpLinks, ABbmdAndItsLink) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back(
        {"a BBMD's link called by its port and its host", [] {
           auto host = std::make_shared<FakeHost>();
           host->AddIpDevice();
           // The link does its start-up work and the frames from it are thrown away, so the trial
           // begins with a settled link.
           host->Run();
           host->TakeSent();
           // Wrapped after the device is added and the host has run, so that the trial finds each
           // callback that was set by then already paused.
           RunInHost(host->callbacks);
           // The first answer stands for both entries of the Broadcast Distribution Table, the
           // second for the foreign device.
           auto added = std::make_shared<std::pair<bool, bool>>();
           auto bdt = std::make_shared<size_t>();
           auto fdt = std::make_shared<size_t>();
           // The inputs are made here, while nothing fails, and held by pointer. The closure below
           // captures by value, and copying a pointer needs no memory where copying the octets
           // would.
           const auto peer = std::make_shared<BACnetBVLLBDTEntry>(Hex("0A 00 01 05 BA C0"), Hex("FF FF FF FF"));
           const auto own = std::make_shared<BACnetBVLLBDTEntry>(Hex(FakeHost::kOwnIpAddress), Hex("FF FF FF FF"));
           const auto foreign = std::make_shared<Octets8>(Hex("0A 00 03 07 BA C0"));
           const auto npdu = std::make_shared<Octets8>(Hex("01 00 10 08"));
           const auto ownAddress = std::make_shared<Octets8>(Hex(FakeHost::kOwnIpAddress));
           const auto subnetMask = std::make_shared<Octets8>(Hex("FF FF FF 00"));
           // Stands for a message received from the foreign device that asks for a broadcast to be
           // distributed. The relaying and the NAK below both take their addressee from such
           // parameters.
           const auto received = std::make_shared<BACnetNetworkParameters>();
           received->SetConnectionString(*foreign);
           received->SetBvllFunction(BvllFunction::distributeBroadcastToNetwork);
           return Trial{
               [=] {
                 // AddIpDevice has made the port behind link 0, without which there would be no
                 // link to refer to here.
                 BACnetDataLinkIPv4& link = *host->stack.GetDataLinkLayer().GetIpv4DataLink(0);
                 BACnetBBMD& bbmd = link.GetBBMD();
                 const Octets8& address = *ownAddress;
                 const Octets8& mask = *subnetMask;
                 link.SetLocalAddress(address);
                 link.SetLocalSubnetMask(mask);
                 (void)link.GetLocalIpv4Address();
                 (void)link.GetLocalSubnetMask();
                 (void)link.IsSubnetBroadcastAddress(address);
                 (void)link.IsUsableSourceAddress(*foreign);
                 bbmd.SetEnabled(true);
                 // The mask is the same FF FF FF 00 that the link was given, written as one
                 // number.
                 bbmd.SetLocalSubnet(Ipv4Subnet{HostOf(address), 0xFFFFFF00});
                 // The peer is added only once the link's own entry is in, so a true answer stands
                 // for two entries, the number that the check expects.
                 added->first =
                     bbmd.AddBroadcastDistributionTableEntry(*own) && bbmd.AddBroadcastDistributionTableEntry(*peer);
                 // Index 0 is the link's own entry, because it was added first.
                 bbmd.SetHostBDTEntryIndex(0);
                 (void)bbmd.GetHostBDTEntryPtr();
                 (void)bbmd.IsOwnAddress(address);
                 // The entry is given 60 seconds to live, so the ageing a few calls later should
                 // find it still current.
                 added->second = bbmd.AddForeignDevice(*foreign, 60);
                 (void)bbmd.FindForeignDevice(*foreign);
                 (void)bbmd.CountForeignDevicesAtAddress(*foreign);
                 (void)bbmd.DistributeLocallyOriginatedBroadcast(*npdu);
                 // The packet counts as valid only if both setters answered true. With the NPDU
                 // missing it is marked invalid, and the BBMD is still handed it and must cope.
                 BACnetIPPacket forward;
                 forward.SetValid(forward.GetBVLL().SetForwardedNPDU(*foreign) && forward.GetBVLL().SetNPDU(*npdu));
                 (void)bbmd.ProcessOutgoingMessageBBMD(*received, forward);
                 BACnetIPPacket nak;
                 (void)bbmd.SendDistributeBroadcastToNetworkNak(*received, nak);
                 // The sizes are read after the ageing and before anything is deleted, so the
                 // check also covers an ageing that would drop a fresh entry.
                 bbmd.AgeForeignDeviceTable();
                 *bdt = bbmd.GetBroadcastDistributionTable().size();
                 *fdt = bbmd.GetForeignDeviceTable().size();
                 (void)bbmd.DeleteForeignDevice(*foreign);
                 // The tables are emptied after their sizes were noted; in the other order the
                 // check would find 0 in both.
                 bbmd.ClearForeignDeviceTable();
                 bbmd.ClearBroadcastDistributionTable();
                 (void)link.RegisterAsForeignDevice(AddressFrom<BIpAddress>(*foreign), 60);
                 (void)link.SendIAmAsForeignDevice(*received);
                 (void)link.Loop();
                 // The claim names the device and the port that AddIpDevice made, so releasing and
                 // claiming again gives the link back to the same port.
                 const NetworkPortClaim claim{FakeHost::kDevice, FakeHost::kIpPort};
                 (void)link.IsClaimedBy(claim);
                 link.ReleaseFromNetworkPort(claim);
                 link.ClaimForNetworkPort(claim);
                 // The resets come last, since the calls before them need the link's addresses and
                 // claim.
                 link.ResetForReuse();
                 link.Reset();
               },
               [=]() -> std::string {
                 // The size is judged only where the BBMD said that it took the entries. After a
                 // refusal, one entry or none is equally acceptable.
                 if (added->first && *bdt != 2) return "a BDT entry that it took is missing";
                 if (added->second && *fdt != 1) return "a foreign device that it took is missing";
                 return {};
               }};
         }});
    return operations;
  });
}

// A BACnet/IPv6 port bound to its link, which is made a BBMD with a peer, a foreign device of another BBMD, and a plain
// node again, sends to a peer whose address it does not know yet, ages its tables and is released and reset.
TEST_F(OutOfMemoryOfIpLinks, AnIpv6Link) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back({"an IPv6 link called by its port", [] {
                            auto host = std::make_shared<FakeHost>();
                            host->AddIpDevice();
                            // Expected to succeed, so that a set-up without the IPv6 port is not
                            // mistaken for a trial that passed.
                            EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(
                                FakeHost::kDevice, 6, NetworkType::ipv6, ProtocolLevel::bacnetApplication, 0,
                                NetworkNumberQuality::unknown));
                            // The host runs once the IPv6 port is there too, so that its start-up
                            // work is over before allocations fail.
                            host->Run();
                            host->TakeSent();
                            RunInHost(host->callbacks);
                            // An address here is 18 octets, 16 of IPv6 and 2 of port. As fixed
                            // arrays the two are copied into the closure without an allocation.
                            const BIpv6Address own{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xBA, 0xC0};
                            const BIpv6Address peer{0x20, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0xBA, 0xC0};
                            // The frame has 13 octets, as its length field 00 0D says, and its
                            // destination 00 00 07 is the VMAC made on the next line. Nothing in
                            // the trial has told the link which IPv6 address belongs to that VMAC.
                            const auto frame = std::make_shared<Octets8>(Hex("82 01 00 0D 05 EF 9E 00 00 07 01 00 04"));
                            const auto vmac = std::make_shared<Octets8>(Hex("00 00 07"));
                            return Trial{[=] {
                              BACnetDataLinkIPv6& link = host->stack.GetDataLinkLayer().GetIpv6DataLink();
                              const NetworkPortClaim claim{FakeHost::kDevice, 6};
                              // The claim is that of port 6, added above. The calls that follow
                              // act on a link that has an owner.
                              link.BindNetworkPort(claim);
                              // The address is set before the modes are tried, so that both the
                              // BBMD and the registration as a foreign device find the link with
                              // an address of its own.
                              link.SetLocalAddress(own);
                              (void)link.SetMode(IPMode::bbmd);
                              (void)link.AddBroadcastDistributionTableEntry(peer);
                              for (const auto& device : link.GetForeignDeviceTable())
                                (void)link.GetRemainingSeconds(device);
                              (void)BACnetDataLinkIPv6::IsUnicastToVmac(*frame, *vmac);
                              (void)BACnetDataLinkIPv6::IsUnicastToUnresolvedVmac(*frame);
                              (void)link.SendEncodedPacket(*frame, *vmac, false);
                              (void)link.Loop();
                              // The peer is removed while the link is still a BBMD, before the
                              // mode goes back to normal.
                              link.ClearBroadcastDistributionTable();
                              (void)link.SetMode(IPMode::normal);
                              (void)link.RegisterAsForeignDevice(peer, 60);
                              (void)link.GetForeignDeviceBbmdAddress();
                              (void)link.RenewForeignDeviceRegistration();
                              (void)link.SetMode(IPMode::normal);
                              // The port is released and the link reset after all other calls.
                              // There is no check, so a trial passes when the sweep itself finds
                              // nothing wrong.
                              link.ReleaseNetworkPort();
                              link.Reset();
                            }};
                          }});
    return operations;
  });
}

// A BACnet/IPv6 packet takes its addresses from its link, which has stripped them from what the packet decodes.
void AddressAnIpv6Packet(BACnetPacket& packet) {
  // AsIPv6Packet answers null for an MS/TP packet, which is then left as it is. The reference and
  // the trial both have to come through here after decoding, or their encodings would differ in
  // the addresses.
  if (BACnetIPv6Packet* ipv6 = packet.AsIPv6Packet()) ipv6->SetOriginalUnicastNPDU({0, 0, 7}, {0x05, 0xEF, 0x9E});
}

// An MS/TP port's link and its engine as the port and the serial side call them: its MAC set and read from the host,
// its byte mode configured, frames and replies queued, received frames taken, the engine reset; and the frames of
// MS/TP and of BACnet/IPv6 decoded, cloned, encoded and reset.
TEST_F(OutOfMemoryOfIpLinks, AnMstpLinkAndThePacketsOfTheOtherLinks) {
  Sweep([] {
    std::vector<Operation> operations;
    operations.push_back({"an MS/TP link and its engine", [] {
                            auto host = std::make_shared<FakeHost>();
                            host->AddDevice();
                            host->AddIpPort(FakeHost::kIpPort, 10);
                            // The host is given a MAC for port 3 before the port is added, so that
                            // ReadMacFromHost has an answer to find.
                            host->Serve({ObjectType::networkPort, 3}, PropertyId::macAddress, Octets8{1});
                            EXPECT_TRUE(host->stack.AddNetworkPortObjectWithNetworkNumber(
                                FakeHost::kDevice, 3, NetworkType::mstp, ProtocolLevel::bacnetApplication, 30,
                                NetworkNumberQuality::configured));
                            // The table is emptied before its first three entries are filled, so
                            // the rest are known to be unset.
                            host->callbacks.mstpSerialEntries = {};
                            // The plus turns the lambda into a plain function pointer. The
                            // functions do nothing, so they need no pause; RunInHost does not wrap
                            // these entries.
                            std::fill_n(
                                host->callbacks.mstpSerialEntries.begin(), 3, +[] {});
                            // Runs after the serial entries are filled in, so that the link meets
                            // them during start-up and not for the first time in the trial.
                            host->Run();
                            host->TakeSent();
                            RunInHost(host->callbacks);
                            const auto npdu = std::make_shared<Octets8>(Hex("01 00 10 08"));
                            const auto mac = std::make_shared<Octets8>(Octets8{5});
                            // The MAC set by hand is 2 while the host serves 1, so reading it from
                            // the host after setting it brings a different value.
                            const auto ownMac = std::make_shared<Octets8>(Octets8{2});
                            return Trial{[=] {
                              BACnetDataLinkMSTP& link = host->stack.GetDataLinkLayer().GetFirstMstpDataLink();
                              (void)link.SetMac(*ownMac);
                              (void)link.GetMac();
                              (void)link.ReadMacFromHost();
                              // The link takes the serial functions from the callbacks first, so
                              // the refresh that follows works with the current ones.
                              link.UpdateByteModeFunctions(host->callbacks);
                              (void)link.RefreshByteModeConfiguration();
                              (void)link.CanSendSubordinateReply();
                              (void)link.QueueSubordinateReply(*npdu, 5, 1);
                              (void)link.TakeDroppedReplyCount();
                              (void)link.SendEncodedPacket(*npdu, *mac, false);
                              // The link may have no engine, and the calls on it are then left
                              // out.
                              if (BACnetMSTPEngine* engine = link.GetEngine()) {
                                // The instance is that of the port added above.
                                engine->SetNetworkPortInstance(3);
                                // Puts a default configuration in place before frames and replies
                                // are queued, so the queueing is tried after a change of
                                // configuration.
                                engine->ApplyConfiguration(MstpConfiguration{});
                                (void)engine->IsConfigured();
                                (void)engine->HasTransmitRoom();
                                (void)engine->IsReplyWindowOpen();
                                (void)engine->QueueFrame(*npdu, 5);
                                (void)engine->QueueReply(*npdu, 5, 1);
                                // A frame is released only if there is one to look at. Peeking
                                // leaves it in place, and the release is what gives it up.
                                if (engine->PeekReceivedFrame()) engine->ReleaseReceivedFrame();
                                (void)engine->TakeDroppedReplyCount();
                                // The reset is asked for after the queue calls, when there may be
                                // frames waiting.
                                engine->RequestReset();
                              }
                              link.ClaimForNetworkPort({FakeHost::kDevice, 3});
                              // Last, because it clears what the calls before it have set.
                              link.Reset();
                            }};
                          }});
    // Each entry makes a new packet on demand, so the reference and the trial start from equal
    // ones. TryMake answers null when there is no memory for it.
    const std::vector<std::pair<std::string, std::function<std::unique_ptr<BACnetPacket>()>>> packets = {
        {"an MS/TP packet 01 04 00 05 01 0C 0C 02 05 EF 9E 19 4B", [] { return TryMake<BACnetMSTPPacket>(); }},
        {"an IPv6 packet 01 04 00 05 01 0C 0C 02 05 EF 9E 19 4B", [] { return TryMake<BACnetIPv6Packet>(); }},
    };
    for (const auto& [name, make] : packets) {
      // The octets are read out of the name: the search starts at "packet", so the blank it finds
      // is the one after that word, and "an IPv6 packet 01 04" gives "01 04". A name without the
      // word would not work.
      const std::string hex = name.substr(name.find(' ', name.find("packet")) + 1);
      operations.push_back({name, [hex, make] {
                              auto input = std::make_shared<Octets8>(Hex(hex));
                              auto clone = std::make_shared<std::unique_ptr<BACnetPacket>>();
                              auto expected = std::make_shared<std::string>();
                              {
                                // Nothing fails while the reference is made, so the packet is used
                                // without asking whether it is there.
                                const std::unique_ptr<BACnetPacket> packet = make();
                                BACnetStackErrorContainer error;
                                packet->Decode(*input, error);
                                // The addresses are added before the encoding is taken, in the
                                // same order as in the trial.
                                AddressAnIpv6Packet(*packet);
                                *expected = Encoded(*packet);
                              }
                              return Trial{[=] {
                                             std::unique_ptr<BACnetPacket> packet = make();
                                             // Without a packet there is nothing to judge, and the
                                             // clone stays null.
                                             if (!packet) return;
                                             BACnetStackErrorContainer error;
                                             if (!packet->Decode(*input, error)) return;
                                             // Has to come before Clone, so that the clone carries
                                             // the addresses that the reference has.
                                             AddressAnIpv6Packet(*packet);
                                             *clone = packet->Clone();
                                             (void)Encoded(*packet, 3);
                                             // The source is reset before the check encodes the
                                             // clone, so a clone that still leaned on its source
                                             // would show here.
                                             packet->Reset();
                                           },
                                           [=]() -> std::string {
                                             // A null or invalid clone is an admitted failure.
                                             // Just a clone that says it is valid is held to the
                                             // reference.
                                             if (!*clone || !(*clone)->IsValid()) return {};
                                             const std::string encoding = Encoded(**clone);
                                             if (encoding != *expected) return "a valid clone encodes " + encoding;
                                             return {};
                                           }};
                            }});
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
