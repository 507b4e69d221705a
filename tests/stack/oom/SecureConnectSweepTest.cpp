// BACnet/SC with each allocation failing in turn: every BVLC-SC message built by its setters, encoded whole and short,
// decoded whole, cut short and damaged, and rendered; the packets that carry them; a node's hub connector, direct
// connections and address resolution driven through their states by frames and ticks; and the hub function's
// connections. A message or packet that a failure leaves is whole or reset, a setter that refuses changes nothing, and
// a node or hub still works afterwards.

#include <algorithm>
#include <array>
#include <map>
#include <optional>

#include "allocator/FailingAllocator.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/datalink/sc/BACnetSCPacket.h"
#include "stack/datalink/sc/messages/Messages.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/objects/ports/BACnetStackNetworkPortSC.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/HostInSweep.h"
#include "stack/oom/ScInSweep.h"
#include "stack/oom/Sweep.h"
#include "support/FakeScHost.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

class OutOfMemoryOfSecureConnect : public OutOfMemory {};

// What an operation left, told as text; with every allocation succeeding it is the one outcome, and a failure must
// leave that or what `refused` tells.
struct Probe {
  // Comparing runs this as the trial's action, the part in which an allocation may fail. Whatever
  // it works on has to be made earlier, while the Probe is built.
  std::function<void()> act;
  // Reads the state that act filled, so the two lambdas have to share that state, here through
  // shared pointers.
  std::function<std::string()> shown;
  // The outcomes allowed when memory ran out, one to a line. Left empty it allows none, and then a
  // failed allocation must not show in the outcome at all.
  std::function<std::string()> refused = {};
  // What it leaves with every allocation succeeding, where the test knows it.
  std::string expected = {};
};

// Makes an Operation whose trials are held against its first one. Each trial gets a new Probe from
// make, but they share whole, which the first check fills. That first trial has to run with no
// allocation failing, or a damaged outcome would become the measure for the rest. An empty string
// from the check means that the trial passed.
Operation Comparing(std::string name, std::function<Probe()> make) {
  const auto whole = std::make_shared<std::optional<std::string>>();
  return {std::move(name), [make, whole] {
            auto probe = std::make_shared<Probe>(make());
            return Trial{[probe] { probe->act(); },
                         [probe, whole]() -> std::string {
                           const std::string now = probe->shown();
                           // Entered by the first check alone. Where the Probe names an expected
                           // outcome, the reference itself is tested against it; otherwise
                           // whatever the first trial left is taken as the measure.
                           if (!whole->has_value()) {
                             *whole = now;
                             if (!probe->expected.empty() && now != probe->expected) return "leaves " + now;
                           }
                           if (now == **whole) return {};
                           // One refusal, or several, each on a line of its own.
                           const std::string refused = probe->refused ? probe->refused() : std::string();
                           // Goes through the allowed refusals line by line, and a whole line has
                           // to match. With the lines "0" and "8 undecoded" and an outcome of "8
                           // undecoded", the first pass compares "0" and moves at to 2, and the
                           // second matches. On the last line find gives npos, which min cuts to
                           // the size, so end + 1 ends the loop.
                           for (size_t at = 0; at < refused.size();) {
                             const size_t end = std::min(refused.find('\n', at), refused.size());
                             if (refused.compare(at, end - at, now) == 0) return {};
                             at = end + 1;
                           }
                           return "left " + now + " where it leaves " + **whole +
                                  (refused.empty() ? "" : " or, refused, " + refused);
                         }};
          }};
}

// Messages

std::string Shown(const BACnetSCBVLL& message) { return ToHex(EncodingOf(message)); }

// The encoding of an untouched message of this function, against which a reset message is
// compared. Failures are paused because this text is a yardstick and has to come out complete.
std::string FreshOf(BvlcFunction function) {
  const FailingAllocator::Pause pause;
  return Shown(*BACnetSCBVLL::BvllFactory(function));
}

const std::string kVmacA = "02 00 00 00 00 07";
const std::string kVmacB = "02 00 00 00 00 64";
const std::string kUuid = "DD 00 00 00 00 00 00 00 00 00 00 00 00 00 00 07";
const std::string kUri = "77 73 73 3A 2F 2F 6E 6F 64 65 2D 37 2E 65 78 61 6D 70 6C 65 3A 34 34 34 33";  // node-7
// The Encapsulated-NPDU in kFrames writes the length 00 14 before these twenty octets, so the two
// have to change together.
const std::string kLongData = "AA BB CC DD EE FF 00 11 22 33 44 55 66 77 88 99 AB CD EF 01";

// A frame of each message, with every part of the header that the message may carry.
const std::vector<std::pair<std::string, std::string>> kFrames = {
    {"a BVLC-Result ACK", "00 00 00 01 06 00"},
    {"a BVLC-Result NAK with details", "00 04 00 02 " + kVmacB + " 06 01 22 00 07 00 93 41 42 43"},
    {"an Encapsulated-NPDU with both VMACs and both option lists",
     "01 0F 00 03 " + kVmacA + " " + kVmacB + " 81 22 00 01 01 A3 00 14 " + kLongData + " 01 01 00 10 08"},
    {"an Address-Resolution", "02 04 00 04 " + kVmacB},
    {"an Address-Resolution-ACK of two URIs", "03 08 00 05 " + kVmacA + " " + kUri + " 20 " + kUri},
    {"an Advertisement", "04 08 00 06 " + kVmacA + " 02 01 05 E9 05 D9"},
    {"an Advertisement-Solicitation", "05 04 00 07 " + kVmacB},
    {"a Connect-Request", "06 02 00 08 22 00 01 01 " + kVmacA + " " + kUuid + " 18 00 05 D9"},
    {"a Connect-Accept with two destination options",
     "07 02 00 09 A1 00 03 AA BB CC 22 00 01 00 " + kVmacB + " " + kUuid + " FF FF EF 8F"},
    {"a Disconnect-Request", "08 00 00 0A"},
    {"a Disconnect-ACK", "09 00 00 0B"},
    {"a Heartbeat-Request", "0A 00 00 0C"},
    {"a Heartbeat-ACK with a destination option", "0B 02 00 0D 41"},
    {"a Proprietary-Message", "0C 08 00 0E " + kVmacA + " 01 F4 07 " + kLongData},
};

// Frames that no message takes, or takes only in part.
const std::vector<std::pair<std::string, std::string>> kDamagedFrames = {
    {"an unknown function", "0D 00 00 01"},
    {"a destination option cut short", "01 02 00 01 22 00"},
    {"a data option list whose last option says more follow", "01 01 00 01 A3 00 01 AA 01 00 10 08"},
    {"a NAK whose details are not UTF-8", "00 00 00 01 06 01 00 00 07 00 93 C3 28 FF 41 42 43 44 45 46 47 48 49 4A"},
    {"an Address-Resolution-ACK with a control octet in a URI", "03 00 00 01 " + kUri + " 20 61 09 62 20 " + kUri},
    {"an Advertisement whose maximum BVLC length is too small", "04 00 00 01 01 00 05 E8 05 D9"},
    {"a Connect-Request from the broadcast VMAC", "06 00 00 01 FF FF FF FF FF FF " + kUuid + " 18 00 05 D9"},
    {"a BVLC-Result ACK with an octet after it", "00 00 00 01 06 00 00"},
    {"a BVLC-Result of result code 2", "00 00 00 01 06 02"},
    {"an Encapsulated-NPDU whose APDU is of no known type", "01 00 00 01 01 00 90 00"},
};

std::string TooManyOptions() {
  // Each 81 says that another option follows, and the closing 01 says that none does. The bound of
  // the loop is inclusive, so the 81 octets alone already exceed kMaxOptionsInList, and the frame
  // stays too long if that limit is changed.
  std::string frame = "0A 02 00 01";
  for (unsigned option = 0; option <= BACnetSCBVLL::kMaxOptionsInList; ++option) frame += " 81";
  return frame + " 01";
}

Octets8 Uuid7() { return Hex(kUuid); }

// Each decodes into a message that the factory made, which is then what the frame says or reset.
void AddDecoding(std::vector<Operation>& operations, const std::string& name, const Octets8& frame,
                 bool isWhole = false) {
  // The first octet picks the class to decode into, so the frame must not be empty. A function
  // code that is not known has no message class; such a frame is left to AddPacketDecoding, which
  // takes any code.
  const BvlcFunction function{frame.front()};
  if (!IsKnownFunction(function)) return;
  // The outcome is the number of octets used and the message encoded again. The complete
  // Disconnect-Request gives "4: 08 00 00 0A". A decoding that ran out of memory must instead give
  // 0 and the encoding of a fresh message, so that nothing half decoded stays behind. With isWhole
  // set, the first trial must also reproduce the frame octet for octet.
  operations.push_back(Comparing("Decode of " + name, [frame, function, isWhole] {
    auto message = std::shared_ptr<BACnetSCBVLL>(BACnetSCBVLL::BvllFactory(function));
    auto used = std::make_shared<size_t>(0);
    return Probe{[message, frame, used] {
                   // Made inside the action, so that filling it in is exposed to the failing
                   // allocation too.
                   BACnetStackErrorContainer error;
                   *used = message->Decode(frame, error);
                 },
                 [message, used] { return std::to_string(*used) + ": " + Shown(*message); },
                 [function] { return "0: " + FreshOf(function); },
                 isWhole ? std::to_string(frame.size()) + ": " + ToHex(frame) : std::string()};
  }));
}

// Into a packet that keeps what it cannot decode of an Encapsulated-NPDU, or not.
void AddPacketDecoding(std::vector<Operation>& operations, const std::string& name, const Octets8& frame) {
  // Both modes are swept, because keeping allows one more outcome than not keeping does.
  for (const bool keep : {false, true}) {
    operations.push_back(
        Comparing((keep ? "BACnetSCPacket::Decode, keeping, of " : "BACnetSCPacket::Decode of ") + name, [frame, keep] {
          auto packet = std::make_shared<BACnetSCPacket>();
          // Part of the set-up, because the mode has to be in place before Decode runs.
          packet->SetKeepUndecodedContent(keep);
          auto used = std::make_shared<size_t>(0);
          // Tells the octets used, then the encoding where the packet is valid and encodes to
          // something, then whether an APDU was kept undecoded. A packet that decoded nothing
          // therefore reads as a bare "0", which is the plain refusal below.
          const auto shown = [packet, used] {
            std::string text = std::to_string(*used);
            const Octets8 encoding = EncodingOf(*packet);
            if (packet->IsValid() && !encoding.empty()) text += " " + ToHex(encoding);
            return text + (packet->HasUndecodedApdu() ? " undecoded" : "");
          };
          return Probe{[packet, frame, used] {
                         BACnetStackErrorContainer error;
                         *used = packet->Decode(frame, error);
                       },
                       shown,
                       // Kept as a frame whose APDU memory could not hold.
                       [keep, frame] {
                         // Function 1 is the Encapsulated-NPDU, the one message with an APDU to
                         // keep. For a frame of 8 octets a keeping packet may end as "0" or as "8
                         // undecoded": refused outright, or taken in full with the APDU left as
                         // octets. In every other case a refusal has to leave "0".
                         return keep && frame.front() == 1 ? "0\n" + std::to_string(frame.size()) + " undecoded"
                                                           : std::string("0");
                       }};
        }));
  }
}

// A message that the factory made, taken through its setters: one that refuses leaves the message as it was, and
// one that memory let do all that it does with none failing makes the same frame.
using Setter = std::function<bool(BACnetSCBVLL&)>;

// Lets a setter written for one message class stand in a list of setters for the base class.
template <class Message>
Setter As(std::function<bool(Message&)> setter) {
  // The cast is not checked at run time. A setter made with As must therefore go only into a
  // Building call whose function makes the factory return that Message.
  return [setter](BACnetSCBVLL& message) { return setter(static_cast<Message&>(message)); };
}

// Runs the setters in order on one message and records "1" or "0" for each. The first check stores
// the answers and the finished frame as the reference. A later trial may have other answers, since
// a setter may refuse for want of memory, but a refusal must leave the message alone, and equal
// answers must lead to an equal frame.
Operation Building(const std::string& name, BvlcFunction function, std::vector<Setter> setters) {
  const auto whole = std::make_shared<std::optional<std::pair<std::string, std::string>>>();
  return {"the setters of " + name, [function, setters, whole] {
            auto message = std::shared_ptr<BACnetSCBVLL>(BACnetSCBVLL::BvllFactory(function));
            auto answers = std::make_shared<std::string>();
            return Trial{[message, setters, answers] {
                           for (const Setter& setter : setters) {
                             std::string before;
                             {
                               // The copy for comparison is the test's own memory. Without the
                               // pause the failure could strike here and the setter would go
                               // unexercised.
                               const FailingAllocator::Pause pause;
                               before = Shown(*message);
                             }
                             // The one statement of the loop that runs with failures on; the pause
                             // after it lasts until the end of the pass and covers the
                             // bookkeeping.
                             const bool isDone = setter(*message);
                             const FailingAllocator::Pause pause;
                             *answers += isDone ? "1" : "0";
                             // Compares encodings, so a change that does not show in the encoded
                             // frame goes unnoticed here.
                             if (!isDone && Shown(*message) != before) *answers += "(changed)";
                           }
                         },
                         [message, answers, whole]() -> std::string {
                           const std::string made = Shown(*message);
                           if (!whole->has_value()) *whole = std::pair(*answers, made);
                           // Tested before the frames are compared, because a refusal that altered
                           // something is wrong whatever the answers were.
                           if (answers->find("(changed)") != std::string::npos) {
                             return "a setter that refused changed the message: " + *answers;
                           }
                           // Frames are compared only where the answers agree. Against a reference
                           // of "1101", a trial that answered "1001" passes without a look at its
                           // frame, as one setter less took effect; a trial that answered "1101"
                           // has to encode to the same octets.
                           if (*answers == (*whole)->first && made != (*whole)->second) {
                             return "every setter took its value, and the message is " + made;
                           }
                           return {};
                         }};
          }};
}

// Lists, for each message, the setter steps that Building plays. Steps share one message, so their
// order matters: a later step meets what the earlier ones left. Refused values are placed after
// accepted ones, so that there is content for a wrong refusal to damage.
std::vector<Operation> BuildingEveryMessage() {
  using enum BvlcFunction;
  // Static, so that the lambdas below can use them without capturing them, and made while the list
  // is built rather than while a setter runs.
  static const Octets8 kA = Hex(kVmacA);
  static const Octets8 kB = Hex(kVmacB);
  static const std::string kUriText = "wss://node-7.example:4443";
  // Two usable URIs with an empty one and one with a space between them. The step that asks
  // whether the URI at index 1 is kUris.back() is true only if the two in the middle were passed
  // over.
  static const std::vector<std::string> kUris = {kUriText, "", "has a space", "wss://node-7.backup.example:4443"};
  // value() throws if the octets do not make an identity, so a wrong length in the constants shows
  // at once and not as a refused setter.
  const SCNodeDescription node{
      IdentityFrom<BACnetSCVmac>(kA).value(), IdentityFrom<BACnetSCUuid>(Uuid7()).value(), {6144, 1497}, 1};
  // Building counts this pair as one setter. If the second call refused after the first had taken
  // its address, the step would be reported as a refusal that changed the message.
  const Setter addresses = [](BACnetSCBVLL& message) {
    return message.SetOriginatingVirtualAddress(kA) && message.SetDestinationVirtualAddress(kB);
  };
  // One option carries twenty octets of data and the other none, so that adding them covers both
  // an option with contents to copy and an option without.
  static const BACnetSCHeaderOption kLongOption(0x23, Hex(kLongData));
  static const BACnetSCHeaderOption kShortOption(0x01);
  // Three octets, where a VMAC has six.
  static const Octets8 kShortVmac = Hex("01 02 03");
  const Setter longDataOption = [](BACnetSCBVLL& message) { return message.AddDataOption(kLongOption); };
  const Setter id = [](BACnetSCBVLL& message) {
    message.SetMessageId(0x1234);
    return true;
  };
  // Refused for their values.
  const Setter badVmac = [](BACnetSCBVLL& message) { return message.SetDestinationVirtualAddress(kShortVmac); };
  // In the Encapsulated-NPDU's steps the removal of destination options of type 2 stands twice on
  // purpose: the first takes out what SetHelloCapabilities put in, and the second finds nothing,
  // answers false and must leave the message as it is.
  std::vector<Operation> operations = {
      Building("a BVLC-Result NAK", result,
               {id, addresses, badVmac, As<BACnetSCBVLCResult>([](BACnetSCBVLCResult& nak) {
                  // The long details text makes the NAK need more than its fixed fields, and the
                  // message already holds an ID and addresses that a failure must not disturb.
                  return nak.SetNak(connectRequest, 0x22, ErrorClass::communication, ErrorCode::headerEncodingError,
                                    "Hello destination option must contain a one-octet capabilities field");
                })}),
      Building(
          "an Encapsulated-NPDU", encapsulatedNpdu,
          {id, addresses, longDataOption, [](BACnetSCBVLL& message) { return message.AddDataOption(kShortOption); },
           [](BACnetSCBVLL& message) { return message.SetHelloCapabilities(1); },
           [](BACnetSCBVLL& message) { return message.RemoveDataOptionsOfType(1) == 1; },
           [](BACnetSCBVLL& message) { return message.RemoveDestinationOptionsOfType(2) == 1; },
           [](BACnetSCBVLL& message) { return message.RemoveDestinationOptionsOfType(2) == 1; }}),
      Building("an Address-Resolution-ACK", addressResolutionAck,
               {addresses, As<BACnetSCAddressResolutionACK>([](BACnetSCAddressResolutionACK& ack) {
                  return ack.AddWebsocketUris(kUris, 1497).has_value();
                }),
                As<BACnetSCAddressResolutionACK>([](BACnetSCAddressResolutionACK& ack) {
                  // Joined by one space, the first and last of kUris come to 25 + 1 + 32 = 58
                  // octets, so a limit of the header plus 60 lies just above what both need.
                  return ack.AddWebsocketUris(kUris, ack.GetHeaderLength() + 60).has_value();
                }),
                As<BACnetSCAddressResolutionACK>(
                    [](BACnetSCAddressResolutionACK& ack) { return ack.GetWebsocketUri(1) == kUris.back(); })}),
      Building("an Advertisement", advertisement,
               {addresses, As<BACnetSCAdvertisement>([](BACnetSCAdvertisement& advertisement) {
                  return advertisement.SetAll(SCHubConnectorState::connectedToPrimary, true, {1600, 1497});
                }),
                As<BACnetSCAdvertisement>([](BACnetSCAdvertisement& advertisement) {
                  return advertisement.SetHubConnectionStatus(SCHubConnectorState::connectedToFailover);
                }),
                As<BACnetSCAdvertisement>([](BACnetSCAdvertisement& advertisement) {
                  // 3 is no state of the hub connector, so this is refused for its value, and the
                  // state set by the step before has to survive.
                  return advertisement.SetHubConnectionStatus(SCHubConnectorState{3});
                }),
                As<BACnetSCAdvertisement>(
                    [](BACnetSCAdvertisement& advertisement) { return advertisement.SetAcceptDirectConnections(2); }),
                As<BACnetSCAdvertisement>([](BACnetSCAdvertisement& advertisement) {
                  // Refused for the BVLC length of 1000: in the frames above 05 E9, which is 1513,
                  // is taken and 05 E8 is too small. The direct-connection flag given here differs
                  // from the one already set, so a SetAll that stored it before checking the
                  // lengths would be caught.
                  return advertisement.SetAll(SCHubConnectorState::connectedToPrimary, false, {1000, 1497});
                }),
                As<BACnetSCAdvertisement>(
                    [](BACnetSCAdvertisement& advertisement) { return advertisement.SetMaximumNPDULength(61328); }),
                As<BACnetSCAdvertisement>(
                    [](BACnetSCAdvertisement& advertisement) { return advertisement.SetMaximumBVLCLength(1513); })}),
  };
  // Both messages are driven through the same BACnetSCConnectMessage setters, so one list of steps
  // serves the request and the accept.
  for (const BvlcFunction function : {connectRequest, connectAccept}) {
    operations.push_back(Building(
        function == connectRequest ? "a Connect-Request" : "a Connect-Accept", function,
        {id, As<BACnetSCConnectMessage>([node](BACnetSCConnectMessage& message) { return message.SetAll(node); }),
         As<BACnetSCConnectMessage>([node](BACnetSCConnectMessage& message) {
           // Works on a copy, since node has to stay usable for the other steps. A VMAC of six FF
           // octets is the broadcast address and cannot name a node.
           SCNodeDescription reserved = node;
           reserved.vmac.fill(0xFF);
           return message.SetAll(reserved);
         }),
         As<BACnetSCConnectMessage>([node](BACnetSCConnectMessage& message) {
           // The same node with one maximum far too small. The rest is valid, so the refusal must
           // come from the NPDU length and must undo nothing that the first SetAll stored.
           SCNodeDescription small = node;
           small.maximums.npdu = 100;
           return message.SetAll(small);
         }),
         [](BACnetSCBVLL& message) { return message.SetHelloCapabilities(3); },
         As<BACnetSCConnectMessage>(
             [](BACnetSCConnectMessage& message) { return message.GetNode().helloCapabilities == 3; }),
         [](BACnetSCBVLL& message) { return message.RemoveDestinationOptionsOfType(2) == 1; }}));
  }
  // These messages get the steps that the base class offers and no payload setters. Whether a
  // given one takes addresses is not asserted; the answers of the first trial are the measure for
  // the later ones.
  for (const BvlcFunction function : {addressResolution, advertisementSolicitation, disconnectRequest, disconnectAck,
                                      heartbeatRequest, heartbeatAck, proprietaryMessage}) {
    operations.push_back(Building(std::string("a ") + GetBvlcFunctionName(function), function,
                                  {id, addresses,
                                   [](BACnetSCBVLL& message) {
                                     // Clears the ID and addresses of the steps before, so that
                                     // the Hello capabilities are then set on an emptied message
                                     // rather than on a filled one.
                                     message.Reset();
                                     return true;
                                   },
                                   [](BACnetSCBVLL& message) { return message.SetHelloCapabilities(2); }}));
  }
  return operations;
}

// A message encodes into room enough, and into none shorter.
Operation EncodingShort(const std::string& name, const Octets8& frame) {
  // No refusals are given to Comparing, so a failed allocation must not alter any of the lengths:
  // encoding has to give the same answers with and without memory.
  return Comparing("Encode, also short, of " + name, [frame] {
    auto message = std::shared_ptr<BACnetSCBVLL>(BACnetSCBVLL::BvllFactory(BvlcFunction{frame.front()}));
    BACnetStackErrorContainer error;
    message->Decode(frame, error);
    auto written = std::make_shared<std::string>();
    // Made in the set-up at full size; the action then only takes views of its beginning, which
    // need no memory.
    auto output = std::make_shared<Octets8>(frame.size());
    return Probe{[message, frame, written, output] {
                   BACnetStackErrorContainer error;
                   // Tries each room from none to the whole frame. For the four octets of a
                   // Heartbeat-Request the outcome reads "0 0 0 0 4 ": four refusals and one
                   // success. The same message is encoded each time, so a refused attempt must not
                   // spoil the next.
                   for (size_t room = 0; room <= frame.size(); ++room) {
                     const size_t length = message->Encode(MutableOctets(*output).first(room), error);
                     const FailingAllocator::Pause pause;
                     *written += std::to_string(length) + " ";
                   }
                 },
                 [written] { return *written; }};
  });
}

// Rendering may give up part of its tree when memory runs out, but never throws.
Operation Rendering(const std::string& name, const Octets8& frame) {
  // The Trial has an action and no check, because a tree that is cut short is acceptable. What
  // fails here is an exception that gets out of one of the calls.
  return {"the rendering of " + name, [frame] {
            auto packet = std::make_shared<BACnetSCPacket>();
            // With keeping on, a frame whose APDU cannot be read still leaves something to render.
            packet->SetKeepUndecodedContent(true);
            BACnetStackErrorContainer error;
            packet->Decode(frame, error);
            return Trial{[packet] {
              RenderElementList elements;
              packet->GetElements(elements);
              // A frame that the packet refused leaves no message. The elements of the packet
              // itself have been asked for by then, so that case is rendered too.
              const BACnetSCBVLL* message = packet->GetBVLL();
              if (!message) return;
              // The name is thrown away; the call is made for the memory that it may ask for.
              message->GetTypeName();
              RenderAttributes attributes;
              message->GetAttributes(attributes);
              message->GetElements(elements);
            }};
          }};
}

// A packet that a receiver kept with an APDU that it could not decode, made again whole, cloned, and given another
// message: each call does all that it does, or reports that it could not.
Operation ThePacketsOwnCalls() {
  // Folds four answers into one text. The refusals below allow a clone or a new message to be
  // missing, alone or together, but each of them begins with "taken": the undecoded APDU has to be
  // taken over even when an allocation fails.
  return Comparing("BACnetSCPacket's own calls", [] {
    auto packet = std::make_shared<BACnetSCPacket>();
    // Has to come before Decode, since without it the unreadable APDU would not be there for
    // TakeUndecodedApdu.
    packet->SetKeepUndecodedContent(true);
    BACnetStackErrorContainer error;
    packet->Decode(Hex("01 00 00 01 01 00 10 08 09"), error);
    auto outcome = std::make_shared<std::string>();
    return Probe{[packet, outcome] {
                   BACnetStackErrorContainer error;
                   const bool isTaken = packet->TakeUndecodedApdu(error);
                   // Cloned before the packet is given another message, so the clone is one of a
                   // packet that carries an NPDU.
                   std::unique_ptr<BACnetPacket> clone = packet->Clone();
                   packet->SetBVLLAndTakeControl(BACnetSCBVLL::BvllFactory(BvlcFunction::heartbeatRequest));
                   // Noted before Reset, which drops the message. If one were still there
                   // afterwards the outcome would end in " kept", which neither the expected text
                   // nor a refusal contains.
                   const bool hasMessage = packet->GetBVLL() != nullptr;
                   packet->Reset();
                   const FailingAllocator::Pause pause;
                   *outcome = std::string(isTaken ? "taken" : "none") + (clone ? " cloned" : " no clone") +
                              (hasMessage ? " given" : " not given") + (packet->GetBVLL() ? " kept" : "");
                 },
                 [outcome] { return *outcome; },
                 [] { return std::string("taken no clone given\ntaken cloned not given\ntaken no clone not given"); },
                 "taken cloned given"};
  });
}

TEST_F(OutOfMemoryOfSecureConnect, EveryMessage) {
  // Builds one long list of operations: the setters first, then for each sample frame the decoding
  // into a message, the decoding into a packet in both modes, the short encodings and the
  // rendering, then the cut frames, and last the damaged ones.
  Sweep([] {
    std::vector<Operation> operations = BuildingEveryMessage();
    operations.push_back(ThePacketsOwnCalls());
    for (const auto& [name, hex] : kFrames) {
      const Octets8 frame = Hex(hex);
      // An Encapsulated-NPDU leaves its NPDU to the packet.
      AddDecoding(operations, name, frame, /*isWhole=*/frame.front() != 1);
      AddPacketDecoding(operations, name, frame);
      operations.push_back(EncodingShort(name, frame));
      operations.push_back(Rendering(name, frame));
      // Cut short anywhere: refused, or taken as far as it goes, as with every allocation succeeding.
      for (size_t length = 1; length < frame.size(); ++length) {
        // A frame of 4 octets is cut to 1, 2 and 3. Cutting starts at 1 because AddDecoding reads
        // the first octet to choose the class. No expected outcome is given, as some cuts still
        // make a message.
        AddDecoding(operations, name + " cut to " + std::to_string(length),
                    Octets8(frame.begin(), frame.begin() + length));
      }
    }
    // A copy, because the list with too many options is built at run time from kMaxOptionsInList
    // and cannot stand in the constant table.
    std::vector<std::pair<std::string, std::string>> damaged = kDamagedFrames;
    damaged.emplace_back("a list of one option more than a list may hold", TooManyOptions());
    for (const auto& [name, hex] : damaged) {
      // These frames are not encoded short, since EncodingShort needs a message that the factory
      // can make and a frame that it can decode.
      const Octets8 frame = Hex(hex);
      AddDecoding(operations, name, frame);
      AddPacketDecoding(operations, name, frame);
      operations.push_back(Rendering(name, frame));
    }
    return operations;
  });
}

// A node

// A BACnet/SC node with a primary and a failover hub, that initiates direct connections and accepts them on the
// accept URI of FakeScHost. A step of a scenario is one of:
//
//   "hub: 0A 00 00 07"    a frame from the primary hub ("failover:", "peer:" the direct peer, "3:" accepted client 3)
//   "+30"                 so many seconds
//   "up peer"             the host's WebSocket status of a connection: "up", "down", "lost" (closed with an error)
//   "accept peer"         the peer answers the Connect-Request that the node sent it
//   "refuse peer"         the peer refuses it: another node has the node's VMAC
//   "send hub;7"          a What-Is-Network-Number of the node's own, to node 7 through the hub ("send peer" direct)
class Node {
 public:
  static inline const std::string kHub = "wss://primary-hub.example:4443";
  static inline const std::string kFailover = "wss://failover.example:4443";
  // Longer than a short string, so that each copy of it takes memory.
  static inline const std::string kPeer = "wss://node-seven.example:4443";
  static inline const std::string kSecondAcceptUri = "wss://second-accept.example:4443";

  // Brings the host to the state from which a scenario starts. A hub gets two joined clients and
  // returns early, so isJoined has no effect on it. A node gets an accept URI, direct connections
  // both ways and two hubs, and with isJoined it also completes the handshake with the primary
  // one.
  explicit Node(bool isJoined = true, bool isHub = false) {
    // Answers yes to each wish to open a WebSocket. Opening is reported separately, by an "up"
    // step, so a scenario can also leave a socket unopened.
    host.callbacks.CallbackInitiateWebsocket = [](std::string_view) { return true; };
    if (isHub) {
      // Clients 1 and 2 have joined the hub function.
      host.StartHub();
      host.Join(1);
      host.Join(2);
      host.TakeEvents();
      RunInHost(host.callbacks);
      return;
    }
    host.AddScDevice();
    EXPECT_TRUE(host.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 1, FakeScHost::kAcceptUri));
    // The first flag lets the node initiate direct connections and the second lets it accept them,
    // as the "initiate off" and "accept off" calls show.
    EXPECT_TRUE(host.Link().SetDirectConnectConfig(true, true));
    host.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, kHub, kFailover);
    host.Run();
    if (isJoined) {
      // In this order, because the node sends its Connect-Request once the socket is up, and
      // "accept" looks up that request's message ID in the recorded events.
      Play("up hub");
      Play("accept hub");
      // Checked here so that a broken handshake shows as such. StillAnswersItsHub passes a node
      // that is not connected, and would hide it.
      EXPECT_TRUE(
          host.Link().GetHubConnector().GetPrimaryWebsocket().IsIn(BACnetSCInitiatingPeerConnectionState::connected));
    }
    // Drops what the set-up sent, so that a scenario does not mistake it for its own events.
    host.TakeEvents();
    RunInHost(host.callbacks);
  }

  // Carries out one step of a scenario: takes it apart, finds the connection that it names, and
  // hands it to the stack. The parsing and the frames are the test's work and are done under a
  // pause; the calls into the host and its stack are made outside it, where a failure can strike.
  void Play(const std::string& step) {
    std::string word;
    std::string rest;
    std::string connection;
    {
      const FailingAllocator::Pause pause;
      // The word ends at the first space. In "hub: 0A 00 00 07" the word is "hub:" and the rest is
      // the frame's hex. "+30" has no space, so the word is the whole step and the rest is empty.
      const size_t space = step.find(' ');
      word = step.substr(0, space);
      rest = space == std::string::npos ? "" : step.substr(space + 1);
      // The connection is resolved only for words that name one. ConnectionOf reads an unfamiliar
      // name as a number and would throw on the rest of a "call" step.
      if (word.ends_with(':')) connection = ConnectionOf(word.substr(0, word.size() - 1));
      if (word == "up" || word == "down" || word == "lost" || word == "accept" || word == "refuse") {
        connection = ConnectionOf(rest);
      }
    }
    // "+30" becomes 30, the seconds to advance.
    if (word.starts_with('+')) return host.Advance(std::stoull(word.substr(1)));
    if (word.ends_with(':')) return Hear(connection, rest);
    if (word == "up" || word == "down" || word == "lost") {
      using enum BACnetSCWebsocketStatus;
      // "lost" is reported with close code 1006, the WebSocket code for a connection that ended
      // without a closing handshake; "up" and "down" carry 0.
      const BACnetSCWebsocketStatus status = word == "up" ? connected : word == "down" ? closed : closedWithError;
      host.stack.SetBACnetSCWebSocketStatus(connection, static_cast<uint8_t>(status), word == "lost" ? 1006 : 0);
      return host.Run();
    }
    if (word == "accept" || word == "refuse") {
      std::string frame;
      {
        const FailingAllocator::Pause pause;
        // An answer has to name the request that it answers, so the ID is read back from what the
        // node sent. With no request on record the step does nothing, since a failed allocation
        // may have kept one from going out.
        const std::string id = PendingIdTo(connection);
        if (id.empty()) return;
        // The direct peer plays node 7, and both hubs play node 100. The number supplies the VMAC
        // and the UUID of the Connect-Accept.
        const unsigned node = rest == "peer" ? 7 : 100;
        // A refusal is of the node's VMAC, which another node has.
        frame = word == "refuse" ? "00 00 " + id + " 06 01 00 00 07 00 97 74 61 6B 65 6E"
                                 : "07 02 " + id + " 22 00 01 00 " + FakeScHost::Vmac(node) + " " +
                                       FakeScHost::Uuid(node) + " 18 00 05 D9";
      }
      return Hear(connection, frame);
    }
    if (word == "send") return Send(rest);
    if (word == "call") {
      // A call's name may contain spaces, as in "call port restart", because rest is all that
      // follows the first space.
      const auto call = Calls().find(rest);
      if (call == Calls().end()) {
        ADD_FAILURE() << "no call " << rest;
        return;
      }
      // Run lets the link act on the call before the next step; the entries of the table do not
      // run the host themselves.
      call->second(host);
      return host.Run();
    }
    // A misspelt step fails the test, where skipping it would leave the scenario passing without
    // doing its work.
    ADD_FAILURE() << "no step " << step;
  }

  // Dereferenced without a check, so the host must already have the port at kScPort; the node's
  // constructor sets it up for a plain node.
  static BACnetStackNetworkPortSC& PortOf(FakeScHost& host) {
    return *host.Device().FindState<BACnetStackNetworkPortSC>(FakeScHost::kScPort);
  }

  // The host's calls that a "call" step makes.
  using CallTable = std::map<std::string, std::function<void(FakeScHost&)>>;
  // Keyed by the text that follows "call " in a step. The table is built at its first use and
  // kept, and looking up a name in it afterwards asks for no memory.
  static const CallTable& Calls() {
    static const CallTable kCalls = {
        {"stop all", [](FakeScHost& host) { host.Link().StopAllConnections(); }},
        {"hello 0", [](FakeScHost& host) { host.Link().SetHelloCapabilities(0); }},
        {"initiate off", [](FakeScHost& host) { host.Link().SetDirectConnectConfig(false, true); }},
        {"accept off", [](FakeScHost& host) { host.Link().SetDirectConnectConfig(true, false); }},
        {"accept on", [](FakeScHost& host) { host.Link().SetDirectConnectConfig(true, true); }},
        {"hub function off",
         [](FakeScHost& host) {
           host.stack.SetBACnetSCHubFunctionConfig(FakeHost::kDevice, FakeScHost::kScPort, false, 4);
         }},
        {"other hubs",
         [](FakeScHost& host) {
           // Gives a new primary hub and no failover, so neither of the hubs that the node knew
           // remains.
           host.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, "wss://other-primary", "");
         }},
        {"reset", [](FakeScHost& host) { host.Link().Reset(); }},
        {"own broadcast",
         [](FakeScHost& host) { host.stack.SendWhoIsWithLimits(1, 100, PeerFields{}, /*broadcast=*/true); }},
        // A client's changes of the Network Port, which the link takes in its next loop.
        {"port restart", [](FakeScHost& host) { PortOf(host).MarkRestartPortPending(); }},
        {"port discovery restart", [](FakeScHost& host) { PortOf(host).MarkRestartDeviceDiscoveryPending(); }},
        {"port changes",
         [](FakeScHost& host) {
           BACnetStackNetworkPortSC& port = PortOf(host);
           // The setters after this change pending values. A scenario puts them into effect with a
           // later "port activate" step, which lets it sweep the activation apart from the
           // changes.
           port.BeginPendingChanges();
           port.SetSCMaxNPDULengthAccepted(1600);
           port.SetSCHeartbeatTimeout(200);
           port.SetSCFailoverHubUri("wss://another-failover");
         }},
        {"port activate", [](FakeScHost& host) { host.stack.ActivateNetworkPortPendingChanges(FakeHost::kDevice, 2); }},
        // A second link of the node, which takes the first one's configuration.
        {"second port",
         [](FakeScHost& host) {
           host.stack.AddNetworkPortObjectWithNetworkNumber(FakeHost::kDevice, 3, NetworkType::secureConnect,
                                                            ProtocolLevel::bacnetApplication, 3,
                                                            NetworkNumberQuality::configured);
         }},
        {"renumber",
         [](FakeScHost& host) { host.stack.UpdateDeviceInstance(FakeHost::kDevice, FakeHost::kDevice + 1); }},
        // A client reads the lists of the port, which the link builds when they are read.
        {"read lists",
         [](FakeScHost& host) {
           using enum PropertyId;
           // Each property is read with its own value and error, so a refusal of one list does not
           // colour the answer for the next.
           for (const PropertyId list : {scDirectConnectConnectionStatus, scHubFunctionConnectionStatus,
                                         scFailedConnectionRequests, scPrimaryHubConnectionStatus}) {
             // Held by pointer, so that both can be made under the first pause and still be there
             // after it ends, when the property is read with failures on.
             std::unique_ptr<BACnetAbstractSyntaxType> value;
             std::unique_ptr<BACnetStackErrorContainer> error;
             {
               const FailingAllocator::Pause pause;
               value = std::make_unique<BACnetAbstractSyntaxType>();
               error = std::make_unique<BACnetStackErrorContainer>();
             }
             // The lists are built during this read, so this is the call whose memory is meant to
             // fail.
             const bool isServed =
                 PortOf(host).GetNetworkPortProperty(PropertyRead{list, std::nullopt, *value, *error}).IsServed();
             const FailingAllocator::Pause pause;
             // Served, or refused as memory that ran out.
             EXPECT_TRUE(isServed || (error->GetErrorClass() == ErrorClass::resources &&
                                      error->GetErrorCode() == ErrorCode::outOfMemory))
                 << static_cast<unsigned>(list);
             value.reset();
           }
         }},
        // The host cannot listen on the accept URI for a while.
        {"refuse listening", [](FakeScHost& host) { host.refusedUris.insert(FakeScHost::kAcceptUri); }},
        {"allow listening", [](FakeScHost& host) { host.refusedUris.clear(); }},
        {"another direct accept uri",
         [](FakeScHost& host) {
           host.stack.AddBACnetSCAcceptUri(FakeHost::kDevice, FakeScHost::kScPort, 1, kSecondAcceptUri);
         }},
        // The host can listen on neither accept URI, and then on the first alone.
        {"refuse every accept uri",
         [](FakeScHost& host) {
           // The set belongs to the host and not to the stack, so filling it must not use up the
           // failure.
           const FailingAllocator::Pause pause;
           host.refusedUris = {FakeScHost::kAcceptUri, kSecondAcceptUri};
         }},
        {"allow the first accept uri",
         [](FakeScHost& host) {
           const FailingAllocator::Pause pause;
           // Replaces the whole set, so the first accept URI becomes available again while the
           // second stays refused.
           host.refusedUris = {kSecondAcceptUri};
         }},
        // Hello capabilities other than the node's: every connection ends, the hub's with a Disconnect-Request.
        {"hello other",
         [](FakeScHost& host) {
           // Flipping the lowest bit gives capabilities that differ from the present ones whatever
           // those are. Playing the call again turns them back.
           host.Link().SetHelloCapabilities(host.Link().GetHubConnector().GetHelloCapabilities() ^ 1);
         }},
        // The link takes the configuration of a link that has no UUID and the default Hello capabilities.
        {"copy a bare link",
         [](FakeScHost& host) {
           // One bare link serves all trials. It is made under a pause, at the first use, and
           // stays alive until the program ends, so that a trial only exercises the copying.
           static BACnetDataLinkSC* const kBare = [] {
             const FailingAllocator::Pause pause;
             return new BACnetDataLinkSC;
           }();
           host.Link().CopyConfigurationFrom(*kBare);
         }},
        // The link takes another UUID, and with it another VMAC, under which its hubs are connected again.
        {"new uuid",
         [](FakeScHost& host) {
           BACnetDataLinkSC& link = host.Link();
           // Comes before SetUuid, so that the link gives up its old UUID first. The VMAC is
           // handed over as a default one, not as one that the host chose.
           link.TakeBackUuid(link.GetVmac(), /*isDefaultVmac=*/true);
           Octets8 uuid;
           {
             // Only the octets are made under the pause; SetUuid, with the reconnecting that it
             // leads to, is exposed to the failure.
             const FailingAllocator::Pause pause;
             uuid = Hex(FakeScHost::Uuid(42));
           }
           link.SetUuid(uuid);
         }},
        // Questions about connections, one of them of a hub that the node does not have, which is refused with a line
        // that names it.
        {"ask about connections",
         [](FakeScHost& host) {
           // Built inside a lambda so that the pause covers the making of the static string,
           // whichever trial comes here first.
           static const std::string kClient = [] {
             const FailingAllocator::Pause pause;
             return FakeScHost::Connection(1);
           }();
           BACnetDataLinkSC& link = host.Link();
           BACnetSCHubConnector& connector = link.GetHubConnector();
           // Each question is put so that true is the right answer, and all are asked before the
           // one expectation. The direct peer is no hub socket, the empty URI is connected to
           // nothing, and the hub connection is not an initiated direct connection. The answers
           // hold for a node joined to its hub and must not depend on memory.
           const bool answers[] = {
               connector.GetWebSocket(kPeer) == nullptr,
               connector.GetWebSocket(kHub) != nullptr,
               !connector.IsConnectedToUri(""),
               connector.IsHubUri(kFailover),
               connector.FitsConnectedHubMaximums(1600, 1497),
               link.ServesUri(kClient),
               link.OwnsConnection(kPeer),
               !link.IsInitiatorConnection(kHub),
           };
           EXPECT_TRUE(std::ranges::all_of(answers, std::identity()));
         }},
        // The host leaves the failover hub out.
        {"no failover",
         [](FakeScHost& host) {
           host.stack.SetBACnetSCHubConnector(FakeHost::kDevice, FakeScHost::kScPort, {}, kHub, "");
         }},
        {"port without primary",
         [](FakeScHost& host) {
           BACnetStackNetworkPortSC& port = PortOf(host);
           // The empty primary URI stays pending until the scenario's "port activate" step, which
           // is where the link meets it.
           port.BeginPendingChanges();
           port.SetSCPrimaryHubUri("");
         }},
        // An I-Am-Router-To-Network of more networks than a frame holds.
        {"send a long announcement",
         [](FakeScHost& host) {
           std::unique_ptr<BACnetNetworkParameters> parameters;
           std::unique_ptr<BACnetSCPacket> packet;
           {
             const FailingAllocator::Pause pause;
             parameters = std::make_unique<BACnetNetworkParameters>();
             parameters->SetClientNetworkParameters(AsOctets(kHub), DataLinkType::sc, false, kLocalNetwork, {});
             Octets8 frame = Hex("01 00 00 00 01 80 01");
             // Adds one octet more than the largest encoded packet, so the frame is too long
             // whatever its first seven octets count for.
             frame.resize(frame.size() + BACnetSCPacket::kMaxEncodedLength + 1, 0x01);
             packet = std::make_unique<BACnetSCPacket>();
             BACnetStackErrorContainer error;
             packet->Decode(frame, error);
           }
           // The packet has to be refused both with memory and without. The answer is kept in a
           // variable so that the expectation can be stated under the pause that follows.
           const bool isSent = host.Link().ProcessOutgoingPacket(nullptr, *parameters, *packet);
           const FailingAllocator::Pause pause;
           EXPECT_FALSE(isSent);
           // Released explicitly while failures are paused; the pointers live in the outer scope
           // and would otherwise be released after the pause had ended.
           packet.reset();
           parameters.reset();
         }},
        // The retry of a request that went over the direct connection, for the hub to carry.
        {"reroute",
         [](FakeScHost& host) {
           static const Octets8 kVmac = Hex(FakeScHost::Vmac(7));
           static const Octets8 kFrame = Hex("01 00 00 01 01 80 12");
           // A buffer on the stack, roomy beside the 7 octets of the frame and the 6 of the VMAC,
           // so the caller's part of the call needs no heap memory.
           std::array<uint8_t, 64> room;
           host.Link().RerouteRetryThroughHub(kPeer, kHub, kVmac, kFrame, room);
         }},
    };
    return kCalls;
  }

  // What the node sent and did since the last call.
  std::string TakeEvents() {
    // Joins the events that Hear, PendingIdTo and Send have already moved out of the host with
    // those still in it, and leaves both empty.
    const FailingAllocator::Pause pause;
    events_ += host.TakeEvents();
    return std::exchange(events_, {});
  }

  FakeScHost host;

 private:
  // Turns a step's name for a connection into its connection string. What is none of the three
  // words is read as the number of an accepted client, and a name that is no number makes stoul
  // throw.
  static std::string ConnectionOf(const std::string& name) {
    if (name == "hub") return kHub;
    if (name == "failover") return kFailover;
    if (name == "peer") return kPeer;
    return FakeScHost::Connection(std::stoul(name));
  }

  // Hands the stack a frame as if it had arrived on the connection. The frame is complete before
  // Deliver runs, so a failure there belongs to the stack's handling of it.
  void Hear(const std::string& connection, const std::string& hex) {
    FakeHost::Frame frame;
    {
      const FailingAllocator::Pause pause;
      events_ += host.TakeEvents();
      frame = {.octets = Hex(hex), .peer = {connection.begin(), connection.end()}, .port = FakeScHost::kScPort};
      // The marker is found in the connection strings of accepted clients. Their frames also say
      // on which accept URI they came in; frames from the hubs and the direct peer, whose sockets
      // the node opened, leave that empty.
      if (connection.find("|client=") != std::string::npos) {
        frame.localEndpoint = {FakeScHost::kAcceptUri.begin(), FakeScHost::kAcceptUri.end()};
      }
    }
    Deliver(host, frame);
  }

  // The message ID of the last Connect-Request that went to the connection, "" for none.
  std::string PendingIdTo(const std::string& connection) {
    // Adds the host's events to events_ without clearing it, so that TakeEvents can still report
    // them later.
    events_ += host.TakeEvents();
    const std::string request = connection + ": 06 02 ";
    const size_t at = events_.rfind(request);
    return at == std::string::npos ? std::string() : events_.substr(at + request.size(), 5);
  }

  // Sends the node's own packet over the named connection by way of the data link. Parameters and
  // packet are built under a pause, so that ProcessOutgoingPacket and the run after it are what
  // the sweep exercises.
  void Send(const std::string& to) {
    std::unique_ptr<BACnetNetworkParameters> parameters;
    std::unique_ptr<BACnetSCPacket> packet;
    std::string connection;
    {
      const FailingAllocator::Pause pause;
      events_ += host.TakeEvents();
      const size_t vmac = to.find(';');
      connection = ConnectionOf(to.substr(0, vmac));
      // "hub;7" becomes the hub's connection string, a semicolon and the VMAC of node 7, which
      // addresses one node behind the hub. Without a semicolon the search gives npos and the whole
      // text is taken as the connection's name.
      if (vmac != std::string::npos) connection += ";" + Vmac(std::stoul(to.substr(vmac + 1)));
      parameters = std::make_unique<BACnetNetworkParameters>();
      parameters->SetClientNetworkParameters(AsOctets(connection), DataLinkType::sc, false, kLocalNetwork, {});
      packet = std::make_unique<BACnetSCPacket>();
      BACnetStackErrorContainer error;
      packet->Decode(Hex("01 00 00 00 01 80 12"), error);
    }
    // The result is not looked at: the packet may be sent, held back or refused, and the check
    // after the scenario decides whether the node still works.
    host.Link().ProcessOutgoingPacket(nullptr, *parameters, *packet);
    host.Run();
    const FailingAllocator::Pause pause;
    // Releases what was made under the first pause while failures are paused again.
    packet.reset();
    parameters.reset();
    connection = {};
  }

  // Converts octet by octet, because ToHex puts spaces between the octets of a longer run and the
  // connection string wants none: the octets 0A and 0B become "0A0B".
  static std::string Vmac(unsigned node) {
    const Octets8 octets = Hex(FakeScHost::Vmac(node));
    std::string text;
    for (const uint8_t octet : octets) text += ToHex(Octets(&octet, 1));
    return text;
  }

  // Events already taken from the host but not yet handed to the caller, kept so that looking for
  // a message ID does not lose them.
  std::string events_;
};

// One row of a table. Only steps are exposed to failures, so a sequence is swept in one scenario
// as steps and can then serve others as before.
struct Scenario {
  std::string name;
  std::vector<std::string> before;  // with every allocation succeeding
  std::vector<std::string> steps;
  // Without it the hub is configured but its handshake is left to the scenario. It is ignored when
  // isHub is set.
  bool isJoined = true;
  bool isHub = false;
};

// Whatever the failure did, the node still answers its hub's heartbeat while it is connected to it.
std::string StillAnswersItsHub(Node& node) {
  node.TakeEvents();
  // A node that is not connected to the primary hub passes here, also one that has moved to the
  // failover hub: losing the connection is a permitted result of a failure, while a connection
  // that no longer answers is not.
  if (!node.host.Link().GetHubConnector().GetPrimaryWebsocket().IsIn(
          BACnetSCInitiatingPeerConnectionState::connected)) {
    return {};
  }
  // The ID 00 99 is used by no step of a scenario, so the Heartbeat-ACK that repeats it can only
  // answer this request.
  node.Play("hub: 0A 00 00 99");
  const std::string events = node.TakeEvents();
  return events.find(Node::kHub + ": 0B 00 00 99") != std::string::npos ? "" : "no Heartbeat-ACK to the hub: " + events;
}

// Whatever the failure did, a hub whose function is on still admits a node.
std::string StillAdmitsANode(Node& node) {
  node.TakeEvents();
  // With the hub function switched off there is nobody to admit, and the scenario passes once its
  // steps are through.
  if (!node.host.Link().GetHubFunctionRole().IsEnabled()) return {};
  // Client and node 5 appear in no scenario for a hub, so neither an earlier connection nor a VMAC
  // in use can be the cause of a refusal.
  node.Play("5: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(5), FakeScHost::Uuid(5)));
  const std::string events = node.TakeEvents();
  // Looks for the end of client 5's connection name followed by 07, the function code of a
  // Connect-Accept.
  return events.find("5: 07") != std::string::npos ? "" : "no Connect-Accept for a new node: " + events;
}

Operation Playing(const Scenario& scenario) {
  // Each trial gets a Node of its own, so the damage of one failed allocation does not reach the
  // next trial.
  return {scenario.name, [scenario] {
            auto node = std::make_shared<Node>(scenario.isJoined, scenario.isHub);
            {
              const FailingAllocator::Pause pause;
              for (const std::string& step : scenario.before) node->Play(step);
              node->TakeEvents();
            }
            return Trial{
                [node, scenario] {
                  // All the steps form one action, so the allocation that fails may lie in any of
                  // them, and the steps after it then meet a node that is already short of
                  // something.
                  for (const std::string& step : scenario.steps) node->Play(step);
                },
                [node, scenario] { return scenario.isHub ? StillAdmitsANode(*node) : StillAnswersItsHub(*node); }};
          }};
}

TEST_F(OutOfMemoryOfSecureConnect, ANodeThroughItsStates) {
  const std::string seven = FakeScHost::Vmac(7);
  // The hex of the same string that "peer" stands for, so that the address learned in an
  // Address-Resolution-ACK leads to the connection that later steps open and answer.
  const std::string uri = ToHex(AsOctets(Node::kPeer));
  // Begins with a space, since it is appended to the hex of a frame's header or VMAC.
  const std::string readProperty = " 01 04 00 05 09 0C 0C 02 05 EF 9E 19 4F";
  // The direct connection's whole handshake: a packet makes the node want the connection, the host
  // reports the socket open, and the peer accepts. It is swept once as steps and then serves other
  // scenarios as their starting point.
  const std::vector<std::string> connected = {"send peer", "up peer", "accept peer"};
  // Grouped by the part of the node that they drive: the hub connector, address resolution, the
  // direct connections, and the calls of the host and of clients. The seconds in the steps let
  // timers run out, so that code that runs on a tick meets the failure as well as code that
  // answers a frame.
  const std::vector<Scenario> scenarios = {
      // The hub connector
      {"the hub's heartbeat falls due, and is answered", {}, {"+301", "hub: 0B 00 00 02", "+301"}},
      {"the hub's heartbeat goes unanswered", {}, {"+301", "+301", "+301"}},
      {"the hub asks the node to disconnect", {}, {"hub: 08 00 00 07", "+30", "up hub", "accept hub"}},
      {"the primary hub is lost, and the failover hub takes the node",
       {},
       {"lost hub", "+10", "up failover", "accept failover", "+120"}},
      {"the primary hub goes away cleanly", {}, {"down hub", "+60"}},
      {"the hub refuses the node's VMAC as a duplicate",
       {"up hub"},
       {"hub: 00 00 00 01 06 01 00 00 07 00 97 74 61 6B 65 6E", "+30"},
       false},
      {"the hub accepts the Connect-Request", {"up hub"}, {"accept hub"}, false},
      {"no Connect-Accept comes", {"up hub"}, {"+11", "+11", "+30"}, false},
      {"the hub's WebSocket never opens", {}, {"+11", "+30", "+60"}, false},
      {"a node through the hub solicits an Advertisement", {}, {"hub: 05 08 00 07 " + seven}},
      {"a node through the hub asks the node's address", {}, {"hub: 02 08 00 07 " + seven}},
      {"a ReadProperty through the hub", {}, {"hub: 01 08 00 07 " + seven + readProperty}},
      {"a broadcast through the hub", {}, {"hub: 01 0C 00 07 " + seven + " FF FF FF FF FF FF 01 00 10 08"}},
      {"a frame through the hub with a data option", {}, {"hub: 01 09 00 07 " + seven + " 23 00 02 AA BB 01 00 10 08"}},
      {"a routed frame and a router's networks through the hub",
       {},
       {"hub: 01 08 00 07 " + seven + " 01 08 00 1E 01 05 10 08",
        "hub: 01 08 00 08 " + seven + " 01 80 01 00 28 00 32"}},
      {"the hub refuses a frame of the node", {}, {"hub: 00 00 00 01 01 01 00 00 07 00 93 " + kNakDetails}},
      {"the node broadcasts through its hub, and then loses it", {}, {"send hub", "lost hub", "+5"}},
      // Address resolution and the direct connection it leads to
      {"the node asks for an address that no node gives", {}, {"send hub;7", "+5", "+65", "send hub;7", "+130"}},
      {"the node is refused an address", {}, {"send hub;7", "hub: 00 08 00 01 " + seven + " 02 01 00 00 07 00 2D"}},
      {"the node learns an address", {}, {"send hub;7", "hub: 03 08 00 01 " + seven + " " + uri, "+1", "+1"}},
      {"the node connects directly", {}, connected},
      {"the direct peer is heard and answers",
       connected,
       {"peer: 01 00 00 07" + readProperty, "send peer", "send hub;7", "peer: 0A 00 00 07", "+301", "+301"}},
      {"the direct peer disconnects", connected, {"peer: 08 00 00 07", "+15"}},
      {"the direct peer is lost", connected, {"lost peer", "send hub;7", "+20"}},
      {"the direct peer refuses the Connect-Request",
       {"send peer", "up peer"},
       {"peer: 00 00 00 02 06 01 00 00 07 00 97 74 61 6B 65 6E", "+200"}},
      {"the direct peer never opens", {"send peer"}, {"+1", "+11", "+11"}},
      // Accepted direct connections
      {"a node connects directly", {}, {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1))}},
      {"a directly connected node is heard, and leaves",
       {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1))},
       {"1: 0A 00 00 07", "1: 01 00 00 07" + readProperty, "1: 05 00 00 07", "1: 02 00 00 07", "1: 08 00 00 07"}},
      {"a directly connected node is lost",
       {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1))},
       {"lost 1", "+20"}},
      {"a second node takes the accepted connection",
       {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1))},
       {"2: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(2), FakeScHost::Uuid(2))}},
      {"a node with a VMAC in use is refused",
       connected,
       {"2: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(7), FakeScHost::Uuid(2))}},
      {"sockets that send no Connect-Request", {}, {"1: 0A 00 00 07", "2: 0D 00 00 07", "+11"}},
      // The host's calls
      {"the host stops every connection", connected, {"call stop all", "+20"}},
      {"the host changes the Hello capabilities", connected, {"call hello 0", "+20"}},
      {"the host switches initiation off", connected, {"call initiate off", "+20"}},
      {"the host switches accepting off",
       {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1)), "2: 0A 00 00 07"},
       {"call accept off", "+20"}},
      {"the host gives other hubs", connected, {"call other hubs", "+20"}},
      {"the link is reset", connected, {"call reset"}},
      {"a client restarts the port", connected, {"call port restart", "+1"}},
      {"a client reads the port's lists of connections",
       {"1: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1)), "send peer", "up peer",
        "accept peer", "2: 0D 00 00 07"},
       {"call read lists"}},
      {"the host adds a second BACnet/SC port", connected, {"call second port", "+1"}},
      {"the host renumbers the device", connected, {"call renumber", "+1"}},
      {"the host adds a direct-connect accept URI", {}, {"call another direct accept uri", "+1"}},
      {"a retry goes through the hub once the direct connection is gone",
       connected,
       {"call reroute", "lost peer", "call reroute"}},
      {"a client restarts the discovery of devices", {}, {"call port discovery restart", "+1"}},
      {"a client's changes of the port are activated", {"call port changes"}, {"call port activate", "+1"}},
      {"the direct peer refuses the node's VMAC as a duplicate", {}, {"send peer", "up peer", "refuse peer", "+30"}},
      {"the host changes the Hello capabilities to others", {}, {"call hello other", "+20"}},
      {"the link takes the configuration of a bare link",
       {"call hello other", "+30", "up hub", "accept hub"},
       {"call copy a bare link", "+20"}},
      {"the link takes another UUID", {}, {"call new uuid", "+30"}},
      {"the host leaves out the failover hub that the node is connected to",
       {"lost hub", "+10", "up failover", "accept failover"},
       {"call no failover", "+1"}},
      {"a client's change of the port leaves out the primary hub",
       {"call port without primary"},
       {"call port activate", "+1"}},
      {"a frame arrives on an accept URI while the host cannot listen on the other",
       {"call another direct accept uri", "call refuse every accept uri", "call accept off", "call accept on", "+1"},
       {"call allow the first accept uri", "1: 0A 00 00 07"}},
      {"the node sends an announcement too long for a frame", {}, {"call send a long announcement"}},
      {"the host asks about the node's connections", connected, {"call ask about connections"}},
      {"an accepted socket sends damaged frames",
       {"1: 0A 00 00 07"},
       {"1: 0A 10 00 07 00", "1: 0A 02 00 07 46", "1: 06 00 00 07", "1: 01 01 00 07 54" + readProperty}},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    // Playing copies the scenario into its lambdas, so an operation does not depend on this table.
    for (const Scenario& scenario : scenarios) operations.push_back(Playing(scenario));
    return operations;
  });
}

// Clients 1 and 2 have joined the hub function; 3 and 4 have not.
TEST_F(OutOfMemoryOfSecureConnect, TheHubFunctionsConnections) {
  // A complete step, with the client's name and colon in front, and not just a frame.
  const std::string request3 = "3: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(3), FakeScHost::Uuid(3));
  const std::string npdu = " 01 00 10 08";
  // A plain 0A from client 3 or 4 opens a connection that has not joined, which gives the
  // switching off, stopping and resetting scenarios a waiting connection to end beside the two
  // joined ones. Node 9 has not joined, so the frame addressed to it has no receiver.
  const std::vector<Scenario> scenarios = {
      {"a connection that sends no Connect-Request", {}, {"3: 0A 00 00 07", "4: 05 00 00 07", "+5", "+6"}},
      {"a connection that sends no Connect-Request is lost", {"3: 0A 00 00 07"}, {"lost 3", "+11"}},
      {"a node joins and leaves", {}, {request3, "3: 08 00 00 07", "+1"}},
      {"a node comes back on another connection",
       {},
       {"4: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(1)), "1: 0A 00 00 07"}},
      {"a node takes a VMAC in use",
       {},
       {"4: " + FakeScHost::ConnectRequest(FakeScHost::Vmac(1), FakeScHost::Uuid(4))}},
      {"a node is relayed to another",
       {},
       {"1: 01 04 00 07 " + FakeScHost::Vmac(2) + npdu, "1: 02 04 00 08 " + FakeScHost::Vmac(2),
        "1: 05 04 00 09 " + FakeScHost::Vmac(2), "1: 01 04 00 0A " + FakeScHost::Vmac(9) + npdu}},
      {"a node broadcasts", {}, {"1: 01 04 00 07 FF FF FF FF FF FF" + npdu, "2: 0A 00 00 07"}},
      {"the hub's own broadcast", {}, {"call own broadcast"}},
      {"the hub function is switched off", {"3: 0A 00 00 07"}, {"call hub function off", "+11"}},
      {"the hub stops every connection", {"3: 0A 00 00 07"}, {"call stop all", "+11"}},
      {"the hub changes its Hello capabilities", {}, {"call hello 0", "+11"}},
      {"a joined node is lost, and another left cleanly", {}, {"lost 1", "down 2", "+1"}},
      {"the hub's link is reset", {"3: 0A 00 00 07"}, {"call reset"}},
      {"a client reads the hub's lists of connections", {"lost 2", "3: 06 00 00 07"}, {"call read lists"}},
      {"the host cannot listen on the accept URI for a while",
       {"call refuse listening"},
       {"call stop all", "+1", "+30", "call allow listening", "+30", "3: 0A 00 00 07"}},
  };
  Sweep([&] {
    std::vector<Operation> operations;
    // Taken by value, because isHub is set on the copy. Setting it here keeps the flag out of each
    // row, and without it Playing would build a plain node and check the wrong thing.
    for (Scenario scenario : scenarios) {
      scenario.isHub = true;
      operations.push_back(Playing(scenario));
    }
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
