// Every value class that a sample holds, nested ones included, one of each class: cloned, decoded on its own and as a
// context-tagged field, and encoded both ways, with each allocation failing in turn. A value that comes out valid is
// whole: its octets, its equality and its marks are its source's.

#include <cxxabi.h>

#include <array>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/rendering/RenderElementList.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetMessageClass.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationPolicy.h"
#include "stack/types/addressing/BACnetAddress.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/authorization/BACnetAccessToken.h"
#include "stack/types/authorization/BACnetAuthenticationEvent.h"
#include "stack/types/authorization/BACnetAuthenticationPeer.h"
#include "stack/types/authorization/BACnetAuthorizationEvent.h"
#include "stack/types/authorization/BACnetAuthorizationScope.h"
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"
#include "stack/types/authorization/BACnetAuthorizationServer.h"
#include "stack/types/authorization/BACnetAuthorizationStatus.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetStageLimitValue.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/events/BACnetPropertyStates.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/event/BACnetEventParameterExtended.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/events/fault/BACnetFaultParameterFaultExtended.h"
#include "stack/types/events/notification/AnyValueArms.h"
#include "stack/types/events/notification/BACnetNotificationParametersChangeOfReliability.h"
#include "stack/types/events/notification/BACnetNotificationParametersExtended.h"
#include "stack/types/events/notification/NewValueArms.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"
#include "stack/types/logs/BACnetAuditLogRecord.h"
#include "stack/types/logs/BACnetEventLogDatum.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "stack/types/logs/BACnetLogData.h"
#include "stack/types/logs/BACnetLogRecord.h"
#include "stack/types/properties/BACnetNameValue.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetFDTEntry.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "stack/types/tables/BACnetVMACEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Bytes = std::vector<uint8_t>;

// The field tag that the context-tagged operations put a value under.
constexpr uint8_t kFieldTag = 3;

// Encodes into a buffer of 65536 octets, then cuts it to the count that Encode returns, so a count
// of 0 gives an empty vector. The error container is dropped: a caller learns of a refusal through
// the missing octets alone.
Bytes Encoded(const BACnetObjectBase& value) {
  Bytes encoding(1 << 16);
  BACnetStackErrorContainer error;
  encoding.resize(value.Encode(encoding, error));
  return encoding;
}

// The same as Encoded, but under context tag kFieldTag. The result is what Node keeps in `field`,
// and an empty one makes the callers skip the decoding of a field.
Bytes EncodedAsField(const BACnetObjectBase& value) {
  Bytes encoding(1 << 16);
  BACnetStackErrorContainer error;
  encoding.resize(value.EncodeWithContext(encoding, error, kFieldTag));
  return encoding;
}

// Takes the run-time class, not the static one, as typeid on a polymorphic reference looks at the
// object itself. The part after the last "::" is kept, so a class in a namespace is listed by its
// bare name; a name without "::" comes back unchanged.
std::string ClassOf(const BACnetObjectBase& value) {
  int status = 0;
  // With null for the buffer, __cxa_demangle allocates the text with malloc, and the caller must
  // free it. It returns null when it fails, and the mangled name then stands in.
  char* demangled = abi::__cxa_demangle(typeid(value).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && demangled ? demangled : typeid(value).name();
  // This comes after the copy into `name`, which reads the buffer. Freeing null does nothing, so
  // the failed case needs no branch.
  std::free(demangled);
  const size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

// A value of one class, and how it encodes.
struct Node {
  // Shared, as operations capture nodes by value: copies of a node point to one value, which stays
  // alive after the list of nodes is gone. It is const, so operations that change a value work on
  // a clone.
  std::shared_ptr<const BACnetObjectBase> value;
  // The octets that the value gave when it was collected. Later results are compared with these,
  // not with an encoding made anew.
  Bytes encoding;
  Bytes field;  // as field [kFieldTag]
  // The class and the sample that it was found in, such as "BACnetAddress in" followed by the
  // sample's family and code. It starts the operation's name, so a failure tells where the value
  // came from.
  std::string name;
  // True for a value found below the top of a sample, and for built values. The ValueClasses test
  // clones, encodes and plainly decodes those nodes alone.
  bool isNested;
};

// What is wrong with a value that an operation made from `node`: nothing where it is not valid.
std::string Judged(const BACnetObjectBase& made, const Node& node, bool asField) {
  // An invalid result passes without a look at its content, since failing openly is an allowed
  // outcome. A caller that needs success must therefore check IsValid itself, as DecodesWhole
  // does.
  if (!made.IsValid()) return {};
  const Bytes encoding = asField ? EncodedAsField(made) : Encoded(made);
  if (encoding != (asField ? node.field : node.encoding)) return "a valid value encodes " + ToHex(encoding);
  // Equality is asked from both sides, because IsEqual is a method of one operand and the two
  // directions may run different code when the classes differ.
  if (!made.IsEqual(*node.value) || !node.value->IsEqual(made)) return "a valid value is not equal to its source";
  // Marks are compared last and apart from the octets, so that two values with the same encoding
  // but different marks are still told apart.
  if (const std::string marks = MarksOf(made), expected = MarksOf(*node.value); marks != expected) {
    return "a valid value is marked " + marks + " where its source is marked " + expected;
  }
  return {};
}

// A value that decodes whole from `octets` with no failure, so that a run with one shows what the failure did.
bool DecodesWhole(const Node& node, bool asField) {
  // Clone followed by Reset gives an empty object of the right class without naming that class,
  // which is known here through the base alone.
  std::unique_ptr<BACnetObjectBase> fresh = node.value->Clone();
  if (!fresh) return false;
  fresh->Reset();
  BACnetStackErrorContainer error;
  const Bytes& octets = asField ? node.field : node.encoding;
  const size_t used = asField ? fresh->DecodeWithContext(octets, error, kFieldTag) : fresh->Decode(octets, error);
  // The validity check can't be left to Judged, which has no complaint about an invalid value.
  // Without it, a decode that took all octets and left the value invalid would count as whole.
  return used == octets.size() && fresh->IsValid() && Judged(*fresh, node, asField).empty();
}

// Walks the tree that values show through GetElements and keeps a clone of the valid value objects
// in it. Elements that aren't value objects are not kept, but the walk still goes through them to
// what they hold. Add is called per root, and the parameterless Take hands over the result at the
// end.
class NodeCollector {
 public:
  // Each class once, at most twice where a second value of it encodes otherwise.
  void Add(const IRenderable& renderable, const std::string& from, unsigned depth) {
    constexpr unsigned kDeepest = 32;
    // Bounds the recursion: the root is at depth 0, nodes down to depth 32 are visited, and a tree
    // that is deeper, or that leads back to itself, ends here.
    if (depth > kDeepest) return;
    // An invalid value is not taken, but its elements are still visited below, so valid parts of
    // it can be collected.
    if (const auto* value = dynamic_cast<const BACnetObjectBase*>(&renderable); value && value->IsValid()) {
      // Depth 0 is the sample itself, so whatever is found under it counts as nested. Built values
      // enter at depth 1 and are nested from the start.
      Take(*value, from, depth > 0);
    }
    // The list is local to the call, so the elements it holds need to last just for the loop. That
    // is why Take stores a clone and not a pointer into the tree.
    RenderElementList elements;
    renderable.GetElements(elements);
    for (const RenderElement& element : elements) {
      // An element may carry no value, and there is nothing to follow then.
      if (element.value) Add(*element.value, from, depth + 1);
    }
  }

  // Moves the list out, so the collector is done after this call. `seen_` stays filled, and a
  // later Add would still skip what it has seen.
  std::vector<Node> Take() { return std::move(nodes_); }

 private:
  void Take(const BACnetObjectBase& value, const std::string& from, bool isNested) {
    std::shared_ptr<const BACnetObjectBase> copy = value.Clone();
    // A clone that is missing or invalid is dropped here, so the nodes hold valid values and the
    // operations need not ask again.
    if (!copy || !copy->IsValid()) return;
    const std::string name = ClassOf(*copy);
    std::vector<Bytes>& seen = seen_[name];
    Bytes encoding = Encoded(*copy);
    // The class is skipped once it has two encodings, or when this encoding is known already. For
    // example, with values that encode as A, A, B and C in that order, the first A and B are kept,
    // and the second A and C are not.
    if (seen.size() >= 2 || std::ranges::find(seen, encoding) != seen.end()) return;
    // The encoding is copied into `seen` before the next line moves it into the node. In the other
    // order an empty vector would be recorded, and duplicates would no longer be found.
    seen.push_back(encoding);
    nodes_.push_back({copy, std::move(encoding), EncodedAsField(*copy), name + " in " + from, isNested});
  }

  // For each bare class name, the encodings taken so far, two at most. The key is what ClassOf
  // returns, so classes that share a bare name share an entry.
  std::map<std::string, std::vector<Bytes>> seen_;
  // The nodes in the order of finding: a value stands before the ones nested in it, and the
  // samples stand before the built values.
  std::vector<Node> nodes_;
};

// The values that the samples hold, and `built`, values that no sample holds, which count as nested ones.
std::vector<Node> EveryValueClass(const std::vector<std::shared_ptr<const BACnetObjectBase>>& built) {
  NodeCollector collector;
  for (const Sample& sample : kSamples) {
    // The factory gives an object for the sample's family and code. A pair that it has no class
    // for is left out.
    std::unique_ptr<BACnetObjectBase> value = Make(sample.family, sample.code);
    if (!value) continue;
    BACnetStackErrorContainer error;
    // The count of octets is not looked at. If the sample doesn't decode to a valid value, the
    // collector skips the root and takes the valid parts under it.
    value->Decode(Hex(sample.hex), error);
    collector.Add(*value, std::string(NameOf(sample.family)) + " " + std::to_string(sample.code), 0);
  }
  // Built values come after all samples, so they fill up what is still open: if the samples
  // already gave two encodings of a class, a built value of that class adds no node.
  for (const auto& value : built) collector.Add(*value, "a built value", 1);
  return collector.Take();
}

// The outer function prepares a trial, and the Trial holds the work and then the verdict, where an
// empty text means that nothing is wrong. The node is captured by value, since the operations are
// returned from the function whose list of nodes they came from.
Operation Cloning(const Node& node) {
  return {node.name + " Clone", [node] {
            // The result sits behind a shared pointer because the two functions of the trial copy
            // what they capture: a clone stored in one function's own copy would be invisible to
            // the other.
            auto clone = std::make_shared<std::unique_ptr<BACnetObjectBase>>();
            return Trial{[=] { *clone = node.value->Clone(); },
                         [=]() -> std::string { return *clone ? Judged(**clone, node, false) : ""; }};
          }};
}

// Decodes into a value of the class that Reset has emptied, as a list decodes into the entry that it reuses.
Operation Decoding(const Node& node, bool asField) {
  // The object to decode into is made while the trial is prepared, so the work consists of Reset
  // and the decoding. Without that split, a failing clone would leave nothing to decode into.
  return {node.name + (asField ? " DecodeWithContext" : " Decode"), [node, asField] {
            std::shared_ptr<BACnetObjectBase> fresh = node.value->Clone();
            auto used = std::make_shared<size_t>(0);
            return Trial{[=] {
                           // The clone still holds the source's content. Without this Reset, a
                           // decoding that did nothing would leave a valid value equal to the
                           // source, and the verdict would pass it.
                           fresh->Reset();
                           BACnetStackErrorContainer error;
                           *used = asField ? fresh->DecodeWithContext(node.field, error, kFieldTag)
                                           : fresh->Decode(node.encoding, error);
                         },
                         [=]() -> std::string {
                           const size_t size = (asField ? node.field : node.encoding).size();
                           // A decoder that stops early must not leave a valid value. If it took 3
                           // of 8 octets, the result has to be invalid; being valid is reported
                           // even where the content happens to match.
                           if (*used != size && fresh->IsValid()) {
                             return "valid after decoding " + std::to_string(*used) + " of " + std::to_string(size) +
                                    " octets";
                           }
                           return Judged(*fresh, node, asField);
                         }};
          }};
}

Operation Encoding(const Node& node) {
  return {node.name + " Encode and EncodeWithContext", [node] {
            // The 64 octets of spare room let an encoding that comes out too long be written and
            // then reported as different, where an exact buffer would turn it into a refusal. A
            // fresh pair of buffers is made for each trial, as the work shrinks them.
            auto plain = std::make_shared<Bytes>(node.encoding.size() + 64);
            auto field = std::make_shared<Bytes>(node.field.size() + 64);
            return Trial{[=] {
                           BACnetStackErrorContainer error;
                           // The buffer shrinks to what was written, and shrinking a vector
                           // doesn't allocate, so no failure can come from this step itself.
                           plain->resize(node.value->Encode(*plain, error));
                           field->resize(node.value->EncodeWithContext(*field, error, kFieldTag));
                         },
                         [=]() -> std::string {
                           // No octets at all is the accepted way to fail. Anything else must be
                           // the full encoding, so a cut or altered one is reported. The plain and
                           // the field encoding are judged apart, as one may fail while the other
                           // succeeds.
                           if (!plain->empty() && *plain != node.encoding) return "encodes " + ToHex(*plain);
                           if (!field->empty() && *field != node.field) return "encodes as a field " + ToHex(*field);
                           return {};
                         }};
          }};
}

// Copies and assignments, of the classes that write their own

// Everything that a value shows of itself: validity, octets and marks.
std::string StateOf(const BACnetObjectBase& value) {
  // The text starts with "valid " or "invalid ", then has the octets in hex and the marks. Other
  // code relies on that start, as ComparingAndResetting looks for "invalid" at the front of such a
  // text.
  return std::string(value.IsValid() ? "valid " : "invalid ") + ToHex(Encoded(value)) + " " + MarksOf(value);
}

// A copy made whole, or invalid; an assignment likewise, and never a valid target that is not its source.
template <class T>
void AddCopying(const std::vector<Node>& nodes, std::vector<Operation>& operations,
                const std::vector<std::shared_ptr<const T>>& built = {}) {
  // A built value, which holds what the class copies, is the source; the target is another value.
  std::vector<std::shared_ptr<const T>> found;
  for (const Node& node : nodes) {
    // The pointer that is stored shares ownership with the node's value but points to it as a T,
    // so no copy is made and the value outlives the list of nodes.
    if (const auto* value = dynamic_cast<const T*>(node.value.get())) found.emplace_back(node.value, value);
  }
  // The built values go last, because the source is taken from the back of the list. A value given
  // by the caller thus wins over those found in the samples.
  found.insert(found.end(), built.begin(), built.end());
  // A class with no value fails the test here instead of dropping out of the sweep unseen. The
  // next check then avoids taking the front or back of an empty list.
  EXPECT_FALSE(found.empty()) << ClassOf(T()) << ": no value to copy";
  if (found.empty()) return;
  const std::shared_ptr<const T> source = found.back();
  // With nodes A and B and a built value C, the target is A and the source is C. With a single
  // value the two are the same object, but the assignment still goes to a copy of it and not to
  // itself.
  const std::shared_ptr<const T> target = found.front();
  // Taken once, ahead of the trials, so the verdict compares with the source as it was and not
  // with one that a failed copy might have touched.
  const auto expected = std::make_shared<std::string>(StateOf(*source));
  const std::string name = ClassOf(*source);
  // Compares whole states, which covers validity, octets and marks in one text. For the assignment
  // this also catches a target that stays valid with its old content, or with a mix of old and
  // new, unless that equals the source.
  const auto judged = [expected](const T& made) -> std::string {
    if (!made.IsValid() || StateOf(made) == *expected) return {};
    return "is " + StateOf(made) + " where its source is " + *expected;
  };
  // The copy is constructed inside an optional, which gives it a place without an allocation for
  // the object itself. An optional that is still empty afterwards means that no copy came about,
  // which is accepted.
  operations.push_back(
      {name + "'s copy", [=] {
         auto copy = std::make_shared<std::optional<T>>();
         return Trial{[=] { copy->emplace(*source); }, [=]() -> std::string { return *copy ? judged(**copy) : ""; }};
       }});
  // The target is copied anew for each trial, so a run starts from a whole value even when the run
  // before left its target broken.
  operations.push_back({name + "::operator=", [=] {
                          auto assigned = std::make_shared<T>(*target);
                          return Trial{[=] { *assigned = *source; }, [=] { return judged(*assigned); }};
                        }});
}

// Setters and makers

const std::string kLongText = "a text that is longer than any short string holds";
// Four octets, the size of an IPv4 address. The mask below has the same size.
const std::vector<uint8_t> kAddress = {192, 168, 1, 10};
const std::vector<uint8_t> kMask = {255, 255, 255, 0};
const std::vector<uint8_t> kVmac = {1, 2, 3, 4, 5, 6};
// Sixteen octets, which is the size of a UUID and also of an IPv6 address: the entry made by
// CreateWithBbmdIpv6Address takes this same value as its address.
const std::vector<uint8_t> kUuid(16, 0x5A);
// Built from kLongText, so it must stay below it: objects of one source file are initialized in
// the order of their definitions, and an earlier place would read a string that doesn't exist yet.
const std::vector<uint8_t> kLongOctets(kLongText.begin(), kLongText.end());

// `call` on a value that `before` prepared: answered true, the value is what it is with no failure; refused, it is
// invalid or unchanged.
template <class T>
Operation Calling(std::string name, std::function<void(T&)> before, std::function<bool(T&)> call) {
  // The expected state comes from running `before` and `call` once while the operation is being
  // set up. Both must therefore be repeatable and give the same state each time, as they run again
  // for each trial.
  const auto expected = std::make_shared<std::string>();
  {
    T value;
    before(value);
    // If the setter refuses even here, the expected state has no meaning, so the test reports it
    // under the operation's name.
    EXPECT_TRUE(call(value)) << name;
    *expected = StateOf(value);
  }
  return {std::move(name), [=] {
            auto value = std::make_shared<T>();
            before(*value);
            // The state after `before` and ahead of the call, which a refusal may leave as it was.
            // It differs from `expected`, which is the state after a successful call.
            auto unchanged = std::make_shared<std::string>(StateOf(*value));
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = call(*value); },
                         [=]() -> std::string {
                           const std::string state = StateOf(*value);
                           // An answer of true is a promise of the full result. For
                           // SetHostAddressName, true with the text missing is reported, even if
                           // the value is marked invalid.
                           if (*answer) return state == *expected ? "" : "answered true, and is " + state;
                           // After a refusal, an invalid value passes whatever it holds, and a
                           // valid one passes only with its earlier state. A valid value that is
                           // half changed is the case that this looks for.
                           if (!value->IsValid() || state == *unchanged) return {};
                           return "refused, and changed to " + state;
                         }};
          }};
}

// For calls that work on a default-constructed value: `before` does nothing, so the unchanged
// state is that of a new T.
template <class T>
Operation Calling(std::string name, std::function<bool(T&)> call) {
  return Calling<T>(
      std::move(name), [](T&) {}, std::move(call));
}

// A value that a constructor or a factory makes: none, invalid, or what it makes with no failure.
template <class T>
Operation Making(std::string name, std::function<std::unique_ptr<T>()> make) {
  const auto expected = std::make_shared<std::string>();
  {
    const std::unique_ptr<T> value = make();
    // With no failure the maker has to give a valid value. If it gives null, the next line skips
    // the state, and the failed expectation is the report.
    EXPECT_TRUE(value && value->IsValid()) << name;
    if (value) *expected = StateOf(*value);
  }
  return {std::move(name), [=] {
            auto made = std::make_shared<std::unique_ptr<T>>();
            return Trial{[=] { *made = make(); },
                         [=]() -> std::string {
                           // Null and invalid are both accepted, as a maker has no earlier state
                           // to fall back to. A valid value must match the expected state in full.
                           if (!*made || !(*made)->IsValid() || StateOf(**made) == *expected) return {};
                           return "made " + StateOf(**made);
                         }};
          }};
}

// The constructor itself, on the stack: the allocation of the object is the caller's.
template <class T, class... Arguments>
Operation Constructing(std::string name, Arguments... arguments) {
  // The arguments are captured by value, and a string_view among them still refers to the caller's
  // text. That text has to live as long as the operation, which kLongText does, being a constant
  // of the namespace.
  return Making<T>(std::move(name), [=] {
    std::optional<T> value;
    value.emplace(arguments...);
    // The pause starts after the constructor has run. Set before it, the pause would shield the
    // very allocations that the operation is there to fail; without it, moving the value to the
    // heap would add a failure that isn't the constructor's.
    const FailingAllocator::Pause pause;
    return std::make_unique<T>(std::move(*value));
  });
}

// Makes two objects, the REAL first and then the entry that takes it over. Callers use it inside
// the function under test, so these allocations take their turn at failing too.
std::unique_ptr<BACnetTimeValue> TimeValue(uint8_t hour, float value) {
  return TryMake<BACnetTimeValue>(BACnetPrimitiveTIME(hour, 0, 0, 0), TryMake<BACnetPrimitiveREAL>(value));
}

// In these entries the setter under test runs last, on a value that `before` has filled where one
// is given. The cases "over a name" first store a long text, so the setter has to replace storage
// that is already held.
std::vector<Operation> SettersAndMakers() {
  // Made once here, and copied into the function that uses it, so the setter is given a finished
  // host and its name doesn't have to be built during the call.
  const BACnetHostNPort namedHost(kLongText, 47808);
  return {
      Calling<BACnetHostAddress>("BACnetHostAddress::SetHostAddressName",
                                 [](BACnetHostAddress& value) { return value.SetHostAddressName(kLongText); }),
      Calling<BACnetHostAddress>(
          "BACnetHostAddress::SetIpAddress over a name",
          [](BACnetHostAddress& value) { value.SetHostAddressName(kLongText); },
          [](BACnetHostAddress& value) { return value.SetIpAddress(kAddress); }),
      Calling<BACnetHostNPort>("BACnetHostNPort::SetHostName",
                               [](BACnetHostNPort& value) { return value.SetHostName(kLongText); }),
      Constructing<BACnetHostNPort>("BACnetHostNPort's constructor with a name", std::string_view(kLongText),
                                    uint16_t{47808}),
      Calling<BACnetBDTEntry>("BACnetBDTEntry::SetBbmdAddressName",
                              [](BACnetBDTEntry& value) { return value.SetBbmdAddressName(kLongText, 47808); }),
      Calling<BACnetBDTEntry>(
          "BACnetBDTEntry::SetBbmdAddress over a name",
          [](BACnetBDTEntry& value) { value.SetBbmdAddressName(kLongText, 47808); },
          [](BACnetBDTEntry& value) { return value.SetBbmdAddress(kAddress, 47809); }),
      Calling<BACnetBDTEntry>(
          "BACnetBDTEntry::SetBroadcastMask", [](BACnetBDTEntry& value) { value.SetBbmdAddressName(kLongText, 47808); },
          [](BACnetBDTEntry& value) { return value.SetBroadcastMask(kMask); }),
      Making<BACnetBDTEntry>("BACnetBDTEntry::CreateWithBbmdAddressName",
                             [] { return BACnetBDTEntry::CreateWithBbmdAddressName(kLongText, 47808, kMask); }),
      Making<BACnetBDTEntry>("BACnetBDTEntry::CreateWithBbmdIpv6Address",
                             [] { return BACnetBDTEntry::CreateWithBbmdIpv6Address(kUuid, 47808); }),
      Making<BACnetLandingCallStatus>(
          "BACnetLandingCallStatus::CreateWithDirection",
          [] { return BACnetLandingCallStatus::CreateWithDirection(3, LiftCarDirection::up, kLongText); }),
      Making<BACnetLandingCallStatus>("BACnetLandingCallStatus::CreateWithDestination",
                                      [] { return BACnetLandingCallStatus::CreateWithDestination(3, 7, kLongText); }),
      Calling<BACnetLandingCallStatus>(
          "BACnetLandingCallStatus::SetFloorText",
          [](BACnetLandingCallStatus& value) { value = *BACnetLandingCallStatus::CreateWithDestination(3, 7); },
          [](BACnetLandingCallStatus& value) { return value.SetFloorText(kLongText); }),
      Calling<BACnetSCFailedConnectionRequest>(
          "BACnetSCFailedConnectionRequest::SetErrorDetails",
          [](BACnetSCFailedConnectionRequest& value) {
            // Time, error, VMAC and UUID are set during preparation, so the call under test adds
            // the details alone, and a refusal can be compared with a value that is already
            // filled.
            value.SetTimestamp(BACnetDateTime(1'700'000'000, 0));
            value.SetError(ErrorClass::communication, ErrorCode::tcpConnectionRefused);
            value.SetPeerVmac(kVmac);
            value.SetPeerUuid(kUuid);
          },
          [](BACnetSCFailedConnectionRequest& value) { return value.SetErrorDetails(kLongText); }),
      Calling<BACnetSCFailedConnectionRequest>(
          "BACnetSCFailedConnectionRequest::SetPeerAddress",
          [](BACnetSCFailedConnectionRequest& value) {
            // The VMAC and UUID are left out in this case, so the peer address is added to a value
            // that holds just the time and the error.
            value.SetTimestamp(BACnetDateTime(1'700'000'000, 0));
            value.SetError(ErrorClass::communication, ErrorCode::tcpConnectionRefused);
          },
          [namedHost](BACnetSCFailedConnectionRequest& value) { return value.SetPeerAddress(namedHost); }),
      Calling<BACnetSCDirectConnection>(
          "BACnetSCDirectConnection::SetConnectionUri",
          [](BACnetSCDirectConnection& value) {
            // State, VMAC and UUID come first, and the URI is then the one thing that the call
            // changes.
            value.SetConnectionState(SCConnectionState::connected);
            value.SetPeerVmac(kVmac);
            value.SetPeerUuid(kUuid);
          },
          [](BACnetSCDirectConnection& value) { return value.SetConnectionUri(kLongText); }),
      Calling<BACnetHealth>(
          "BACnetHealth::SetDetails",
          [](BACnetHealth& value) {
            // Time, result and property are set ahead, so that losing one of them during
            // SetDetails shows up as a changed state.
            value.SetTimestamp(BACnetDateTime(1'700'000'000, 0));
            value.SetResult(ErrorClass::property, ErrorCode::valueOutOfRange);
            value.SetProperty(PropertyId::presentValue);
          },
          [](BACnetHealth& value) { return value.SetDetails(kLongText); }),
      Calling<BACnetAuthRequestError>(
          "BACnetAuthRequestError::SetErrorDetails",
          [](BACnetAuthRequestError& value) {
            // The default value is replaced by one with an error class and code, which
            // SetErrorDetails then has to keep.
            value = BACnetAuthRequestError(ErrorClass::security, ErrorCode::badSignature);
          },
          [](BACnetAuthRequestError& value) { return value.SetErrorDetails(kLongText, 0); }),
      Making<BACnetDeviceObjectPropertyReference>(
          "BACnetDeviceObjectPropertyReference::CreateFromCompactString",
          [] { return BACnetDeviceObjectPropertyReference::CreateFromCompactString("0,1,85,3"); }),
      Calling<BACnetDailySchedule>(
          "BACnetDailySchedule::InsertTimeValueAndTakeControl",
          [](BACnetDailySchedule& value) { value.InsertTimeValueAndTakeControl(TimeValue(8, 21.5f)); },
          [](BACnetDailySchedule& value) { return value.InsertTimeValueAndTakeControl(TimeValue(17, 18.0f)); }),
      Calling<BACnetLiftCarCallList>(
          "BACnetLiftCarCallList::InsertFloorNumber",
          [](BACnetLiftCarCallList& value) { value.InsertFloorNumber(TryMake<BACnetPrimitiveUINT>(3u)); },
          [](BACnetLiftCarCallList& value) { return value.InsertFloorNumber(TryMake<BACnetPrimitiveUINT>(9u)); }),
      Calling<BACnetLandingDoorStatus>("BACnetLandingDoorStatus::InsertLandingDoor",
                                       [](BACnetLandingDoorStatus& value) {
                                         // The door is made inside the call, so the sweep covers
                                         // both a door that can't be made and a list that can't
                                         // take it.
                                         return value.InsertLandingDoor(
                                             TryMake<BACnetLandingDoor>(uint8_t{2}, DoorStatus::closed));
                                       }),
      Calling<BACnetPriorityArray>("BACnetPriorityArray::SetPriorityValueAndTakeControl",
                                   [](BACnetPriorityArray& value) {
                                     // Goes into an array that is otherwise as its constructor
                                     // made it. The state covers the whole array, so a change to
                                     // another slot would be seen as well.
                                     return value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveREAL>(5.0f), 8);
                                   }),
      Calling<BACnetPropertyStates>("BACnetPropertyStates::SetEnumeratedValue",
                                    [](BACnetPropertyStates& value) { return value.SetEnumeratedValue(2, 3); }),
      Calling<BACnetStackUnknownAPDU>("BACnetStackUnknownAPDU::SetBuffer",
                                      [](BACnetStackUnknownAPDU& value) { return value.SetBuffer(kLongOctets); }),
  };
}

// Setters that copy a value which holds storage of its own: bits, a long text, a named host.
std::vector<Operation> CopyingSetters() {
  // Seventy bits fill eight octets and need six bits of a ninth, which leaves two unused bits that
  // a copy has to carry over along with the octets.
  const BACnetPrimitiveBitSTRING bits(std::vector<bool>(70, true));
  // Four bits serve both as status flags and as a log status in the calls below. The uneven
  // pattern, first and third set, makes a reversed or shifted copy differ from the source.
  const BACnetPrimitiveBitSTRING flags(std::vector<bool>{true, false, true, false});
  const BACnetPrimitiveCharSTRING text(kLongText);
  const BACnetHostNPort namedHost(kLongText, 47808);
  const BACnetDateTime time(1'700'000'000, 0);
  return {
      Calling<BACnetPrimitiveBitSTRING>("BACnetPrimitiveBitSTRING::SetBitString",
                                        [bits](auto& value) { return value.SetBitString(bits); }),
      Calling<BACnetLogData>("BACnetLogData::SetLogStatus", [flags](auto& value) { return value.SetLogStatus(flags); }),
      Calling<BACnetLogDatum>("BACnetLogDatum::SetLogStatus",
                              [flags](auto& value) { return value.SetLogStatus(flags); }),
      Calling<BACnetEventLogDatum>("BACnetEventLogDatum::SetLogStatus",
                                   [flags](auto& value) { return value.SetLogStatus(flags); }),
      Calling<BACnetSingleLogData>("BACnetLoggedValue::SetBitstringValue",
                                   [bits](auto& value) { return value.SetBitstringValue(bits); }),
      Calling<BACnetLogRecord>("BACnetLogRecord::SetLogRecord",
                               [=](auto& value) {
                                 // The pointer to the flags refers to the copy that this function
                                 // captured, which lives as long as the function does. The datum
                                 // is a temporary made during the call, so its own copy of the 70
                                 // bits is subject to failure too.
                                 return value.SetLogRecord(time, BACnetLogDatum(bits, BACnetLogDatum::bitstringValue),
                                                           &flags);
                               }),
      Calling<BACnetLogRecord>(
          "BACnetLogRecord::SetStatusFlags",
          [=](auto& value) { value.SetLogRecord(time, BACnetLogDatum(21.5f, BACnetLogDatum::realValue)); },
          [flags](auto& value) { return value.SetStatusFlags(flags); }),
      Calling<BACnetEventLogRecord>(
          "BACnetEventLogRecord::SetLogDatum", [time](auto& value) { value.SetTimestamp(time); },
          [flags](auto& value) {
            // The datum is filled inside the call, so its storage can fail as well. The answer of
            // SetLogStatus isn't used: whatever the datum then holds goes to SetLogDatum, whose
            // answer is the one that is judged.
            BACnetEventLogDatum datum;
            datum.SetLogStatus(flags);
            return value.SetLogDatum(datum);
          }),
      Calling<BACnetTimerStateChangeValue>("BACnetTimerStateChangeValue::SetPrimitive",
                                           [text](auto& value) { return value.SetPrimitive(text); }),
      Calling<BACnetSCHubFunctionConnection>(
          "BACnetSCHubFunctionConnection::SetPeerAddress",
          [time](auto& value) {
            // State and both timestamps are in place before the address is set, so the call has
            // one thing to add: the named host, with a text of its own to copy.
            value.SetConnectionState(SCConnectionState::connected);
            value.SetConnectTimestamp(time);
            value.SetDisconnectTimestamp(time);
          },
          [namedHost](auto& value) { return value.SetPeerAddress(namedHost); }),
  };
}

// The container of any value: a value read from its encoded octets, a value's encoding kept, and values decoded by
// their own tags.
std::vector<Operation> ContainerCalls() {
  // The operations below read from objects that are made once here and shared between trials. They
  // are sources and not targets, so a trial gets a new container but the same input.
  const BACnetPrimitiveCharSTRING text(kLongText);
  // Held by a shared pointer because the functions that read it outlive this one. It holds the
  // text put in by InsertEncodedObject, and the first two operations decode it from there.
  auto encoded = std::make_shared<BACnetAbstractSyntaxType>();
  encoded->InsertEncodedObject(text);
  // [3] { CharacterString }
  Bytes field = {0x3E};
  for (const uint8_t octet : Encoded(text)) field.push_back(octet);
  // The field is framed by an opening and a closing tag. Both carry the tag number 3 in the upper
  // four bits, and the lower four are E for opening and F for closing, so 0x3E and 0x3F enclose
  // the text's own encoding.
  field.push_back(0x3F);
  // An extra level of sharing lets `before` fill the pointer and the call move out of it. The call
  // leaves it empty, and `before` runs again for each trial, so no trial starts with the pointer
  // that an earlier one used up.
  auto given = std::make_shared<std::unique_ptr<BACnetPrimitiveCharSTRING>>();
  return {
      Calling<BACnetAbstractSyntaxType>("BACnetAbstractSyntaxType::GetObjectByDatatypeOrDecodeEncoded",
                                        [encoded](auto& value) {
                                          // The decoded text goes into the object that the caller
                                          // passes, and a null return is taken as a refusal, so
                                          // the target is then checked for being invalid or
                                          // unchanged.
                                          return encoded->GetObjectByDatatypeOrDecodeEncoded(Datatype::characterString,
                                                                                             &value) != nullptr;
                                        }),
      Calling<BACnetAbstractSyntaxType>("BACnetAbstractSyntaxType::DecodeEncodedSinglePrimitive",
                                        [encoded](auto& value) {
                                          // Success is that the very object passed in comes back.
                                          // Another pointer or null counts as a refusal.
                                          return BACnetAbstractSyntaxType::DecodeEncodedSinglePrimitive(
                                                     encoded.get(), value) == &value;
                                        }),
      // The text that it takes is made before the call.
      Calling<BACnetAbstractSyntaxType>(
          "BACnetAbstractSyntaxType::InsertEncodedObjectAndCleanUpMemory",
          [given](auto&) { *given = TryMake<BACnetPrimitiveCharSTRING>(kLongText); },
          [given](auto& value) { return value.InsertEncodedObjectAndCleanUpMemory(std::move(*given)); }),
      Calling<BACnetAbstractSyntaxType>("BACnetAbstractSyntaxType::DecodeProprietaryValue",
                                        [field](auto& value) {
                                          BACnetStackErrorContainer error;
                                          // The whole field has to be used up, the opening and
                                          // closing tags included. A count that falls short is a
                                          // refusal, and the value must then be invalid or as it
                                          // was.
                                          return value.DecodeProprietaryValue(field, error, 3) == field.size();
                                        }),
      Calling<BACnetAbstractSyntaxType>("BACnetAbstractSyntaxType::DecodeByOwnTagsAfterTypedFailure",
                                        [field](auto& value) {
                                          BACnetStackErrorContainer error;
                                          // The caller's expected type is REAL while the field
                                          // holds a character string. The value is still expected
                                          // to come out by the tags that it carries, with all
                                          // octets of the field used.
                                          return value.DecodeByOwnTagsAfterTypedFailure(
                                                     field, error, 3, ObjectType::analogValue, PropertyId::presentValue,
                                                     Datatype::real) == field.size();
                                        }),
  };
}

// A value that one of the samples holds, of a class derived from T; null for none.
template <class T>
std::shared_ptr<const T> FirstOf(const std::vector<Node>& nodes) {
  for (const Node& node : nodes) {
    // The result shares ownership with the node, so it stays usable after the nodes are gone. The
    // order of the nodes decides which value of several is taken.
    if (const auto* value = dynamic_cast<const T*>(node.value.get())) return {node.value, value};
  }
  return nullptr;
}

// A value that `build` fills; valid.
template <class T>
std::shared_ptr<const T> Built(const std::function<void(T&)>& build) {
  // `build` returns nothing, so a setter that refuses inside it isn't seen by itself. The validity
  // check after it is what reports an unfinished value, under its class name.
  auto value = std::make_shared<T>();
  build(*value);
  EXPECT_TRUE(value->IsValid()) << ClassOf(*value) << " is not valid as built";
  return value;
}

// A value of class T decoded from `source`'s octets.
template <class T>
std::shared_ptr<const T> Decoded(const BACnetObjectBase& source) {
  // The source may be of another class than T, as long as T reads the same octets: a plain
  // character string is decoded into a BACnetOptionalCharacterString this way.
  auto value = std::make_shared<T>();
  BACnetStackErrorContainer error;
  value->Decode(Encoded(source), error);
  EXPECT_TRUE(value->IsValid()) << ClassOf(*value) << " does not decode " << ToHex(Encoded(source));
  return value;
}

// `take` hands a holder a clone of `element`, made while the call runs. A clone that memory left null or invalid may
// leave the holder invalid whatever it answers, as a holder takes an arm's validity for its own; else, answered true,
// the holder is what it is with no failure, and refused, it is invalid or unchanged.
template <class T, class Element>
void AddTaking(std::shared_ptr<const Element> element, std::string name,
               std::function<bool(T&, std::unique_ptr<Element>)> take, std::vector<Operation>& operations) {
  // An element that no sample provides fails the test by name, and the function returns before
  // anything uses the null pointer.
  EXPECT_TRUE(element) << name << ": no sample holds the value that it takes";
  if (!element) return;
  const auto expected = std::make_shared<std::string>();
  {
    T value;
    // One run with no failure, on a clone, fixes the expected state. The element itself is never
    // handed over, since the holder takes ownership of what it gets.
    EXPECT_TRUE(take(value, CloneOf(*element))) << name;
    *expected = StateOf(value);
  }
  operations.push_back({std::move(name), [=] {
                          auto value = std::make_shared<T>();
                          // The holder starts out default-constructed, so "unchanged" here means
                          // the state of an empty T.
                          auto unchanged = std::make_shared<std::string>(StateOf(*value));
                          auto answer = std::make_shared<bool>(false);
                          auto handedWhole = std::make_shared<bool>(false);
                          return Trial{[=] {
                                         // The clone is made within the work, not in the
                                         // preparation, so that a broken element reaches the
                                         // holder. Whether it was whole has to be noted before the
                                         // call, as the clone is moved away by it.
                                         std::unique_ptr<Element> clone = CloneOf(*element);
                                         *handedWhole = clone && clone->IsValid();
                                         *answer = take(*value, std::move(clone));
                                       },
                                       [=]() -> std::string {
                                         const std::string state = StateOf(*value);
                                         // Both flags are needed. With a whole clone and an answer
                                         // of true, the result must match exactly, and invalid is
                                         // not good enough.
                                         if (*answer && *handedWhole) {
                                           return state == *expected ? "" : "answered true, and is " + state;
                                         }
                                         // The other three combinations end here: a refused whole
                                         // clone, a refused broken one, and a broken one that was
                                         // taken. In all of them the holder must be invalid or
                                         // still empty, and a valid holder with new content is
                                         // reported.
                                         if (!value->IsValid() || state == *unchanged) return {};
                                         return std::string(*answer ? "took a broken clone" : "refused") +
                                                ", and changed to " + state;
                                       }};
                        }});
}

// Looks the element up in the nodes by its type, so the callers name the class that they need and
// not a sample. When nothing is found, null is passed on, and the overload above reports it.
template <class T, class Element>
void AddTaking(const std::vector<Node>& nodes, std::string name, std::function<bool(T&, std::unique_ptr<Element>)> take,
               std::vector<Operation>& operations) {
  AddTaking<T, Element>(FirstOf<Element>(nodes), std::move(name), std::move(take), operations);
}

// Values that no sample holds: an event value of a vendor's own algorithm, and a logged sample, each a long text.
std::shared_ptr<const BACnetNotificationParametersExtendedParameter> ExtendedEventValue() {
  // Made on the heap and shared, since the operation that hands out clones of it keeps it alive.
  // The long text gives the clone storage of its own to copy, which a number would not.
  auto value = std::make_shared<BACnetNotificationParametersExtendedParameter>();
  value->SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
  return value;
}

std::shared_ptr<const BACnetSingleLogData> LoggedText() {
  // The text is first put into a container of any value, and the log entry is then constructed
  // from that container, which is local and ends with this function.
  BACnetAbstractSyntaxType sample;
  sample.InsertEncodedObject(BACnetPrimitiveCharSTRING(kLongText));
  return std::make_shared<BACnetSingleLogData>(sample);
}

// These methods take over the element that they are given. The functions are generic, so `value`
// and `element` get their types from the two template arguments, and the return value of the
// method is the answer that AddTaking judges.
void AddTakings(const std::vector<Node>& nodes, std::vector<Operation>& operations) {
  AddTaking<BACnetEventParameter, BACnetEventParameterBase>(
      nodes, "BACnetEventParameter::SetParameterAndTakeControl",
      [](auto& value, auto element) { return value.SetParameterAndTakeControl(std::move(element)); }, operations);
  AddTaking<BACnetFaultParameter, BACnetFaultParameterBase>(
      nodes, "BACnetFaultParameter::SetParameterAndTakeControl",
      [](auto& value, auto element) { return value.SetParameterAndTakeControl(std::move(element)); }, operations);
  AddTaking<BACnetEventParameterExtended, BACnetEventParameterExtendedParameter>(
      nodes, "BACnetEventParameterExtended::InsertParameterAndTakeControl",
      [](auto& value, auto element) { return value.InsertParameterAndTakeControl(std::move(element)); }, operations);
  AddTaking<BACnetFaultParameterFaultExtended, BACnetEventParameterExtendedParameter>(
      nodes, "BACnetFaultParameterFaultExtended::InsertParameterAndTakeControl",
      [](auto& value, auto element) { return value.InsertParameterAndTakeControl(std::move(element)); }, operations);
  // The element is given directly here, as no sample holds one. The same is done for the logged
  // sample below; the other cases search the nodes.
  AddTaking<BACnetNotificationParametersExtended, BACnetNotificationParametersExtendedParameter>(
      ExtendedEventValue(), "BACnetNotificationParametersExtended::InsertParameterAndTakeControl",
      [](auto& value, auto element) { return value.InsertParameterAndTakeControl(std::move(element)); }, operations);
  AddTaking<BACnetNotificationParametersChangeOfReliability, BACnetPropertyValue>(
      nodes, "BACnetNotificationParametersChangeOfReliability::InsertPropertyValueAndTakeControl",
      [](auto& value, auto element) { return value.InsertPropertyValueAndTakeControl(std::move(element)); },
      operations);
  AddTaking<BACnetLogData, BACnetSingleLogData>(
      LoggedText(), "BACnetLogData::InsertSingleLogDataAndTakeControl",
      [](auto& value, auto element) { return value.InsertSingleLogDataAndTakeControl(std::move(element)); },
      operations);
  AddTaking<BACnetReadPropertyMultipleACK, BACnetReadAccessResult>(
      nodes, "BACnetReadPropertyMultipleACK::InsertReadAccessResultAndTakeControl",
      [](auto& value, auto element) { return value.InsertReadAccessResultAndTakeControl(std::move(element)); },
      operations);
  // This method takes the object by reference and not by pointer, so a clone that came out null
  // must be stopped before it is dereferenced. That case answers false and is judged as a refusal.
  AddTaking<BACnetAbstractSyntaxType, BACnetPrimitiveCharSTRING>(
      nodes, "BACnetAbstractSyntaxType::InsertEncodedObject",
      [](auto& value, auto element) { return element && value.InsertEncodedObject(*element); }, operations);
  // The landing call is made inside the function under test, where its own allocation can fail. No
  // element has to be looked up, so Calling is enough.
  operations.push_back(Calling<BACnetAssignedLandingCalls>(
      "BACnetAssignedLandingCalls::InsertLandingCall", [](BACnetAssignedLandingCalls& value) {
        return value.InsertLandingCall(TryMake<BACnetLandingCall>(uint8_t{2}, LiftCarDirection::up));
      }));
  // The event gets its calendar reference during preparation, so the call adds just the time
  // value. Both objects of that time value are made within the call.
  operations.push_back(Calling<BACnetSpecialEvent>(
      "BACnetSpecialEvent::InsertTimeValueAndTakeControl",
      [](BACnetSpecialEvent& value) { value.SetCalendarReference(ObjectType::calendar, 1); },
      [](BACnetSpecialEvent& value) { return value.InsertTimeValueAndTakeControl(TimeValue(8, 21.5f)); }));
}

// The classes that copy and assign in code of their own, each with a value that holds what it copies.
void AddCopyings(const std::vector<Node>& nodes, std::vector<Operation>& operations) {
  // May be null when no sample holds a property value. The value built for the change of
  // reliability then goes without one.
  const std::shared_ptr<const BACnetPropertyValue> propertyValue = FirstOf<BACnetPropertyValue>(nodes);
  // No built value is passed here, so source and target both come from the nodes, and a class that
  // no node holds fails the test inside AddCopying.
  AddCopying<BACnetAuthenticationPolicy>(nodes, operations);
  AddCopying<BACnetHostAddress>(nodes, operations);
  // The long floor text makes this the source to copy. A value from the samples, where there is
  // one, is the target that it replaces.
  AddCopying<BACnetLandingCallStatus>(nodes, operations,
                                      {BACnetLandingCallStatus::CreateWithDestination(3, 7, kLongText)});
  AddCopying<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
      nodes, operations, {Built<BACnetNotificationParametersChangeOfDiscreteValueNewValue>([](auto& value) {
        value.SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
      })});
  // The function captures by reference, which is fine because Built runs it before it returns and
  // doesn't keep it.
  AddCopying<BACnetNotificationParametersChangeOfReliability>(
      nodes, operations, {Built<BACnetNotificationParametersChangeOfReliability>([&](auto& value) {
        value.SetReliability(Reliability::overRange);
        value.SetStatusFlags(true, false, false, false);
        // A clone is inserted, since the container takes ownership and the node's value must stay
        // as it is for the other operations.
        if (propertyValue) value.InsertPropertyValueAndTakeControl(CloneOf(*propertyValue));
      })});
  AddCopying<BACnetNotificationParametersExtended>(
      nodes, operations, {Built<BACnetNotificationParametersExtended>([](auto& value) {
        value.SetVendorId(7);
        value.SetExtendedEventType(3);
        value.InsertParameterAndTakeControl(CloneOf(*ExtendedEventValue()));
      })});
  AddCopying<BACnetPropertyStates>(nodes, operations,
                                   {Built<BACnetPropertyStates>([](auto& value) { value.SetEnumeratedValue(2, 3); })});
  AddCopying<BACnetStackUnknownAPDU>(nodes, operations);
  // Classes whose copy is the compiler's, or their base's, and whose members hold storage of their own.
  const std::vector<uint8_t> longOctets(300, 0xA5);
  // The 300 octets are more than the 253 that a one-octet length can express in a BACnet tag, so
  // the encoding that is compared uses the longer form of the length.
  AddCopying<BACnetAuthenticationFactor>(
      nodes, operations,
      {std::make_shared<BACnetAuthenticationFactor>(AuthenticationFactorType::simpleNumber16, 1, longOctets)});
  // The optional string is obtained by decoding a plain one, which leaves it with a long text to
  // copy.
  AddCopying<BACnetOptionalCharacterString>(
      nodes, operations, {Decoded<BACnetOptionalCharacterString>(BACnetPrimitiveCharSTRING(kLongText))});
  AddCopying<BACnetOptionalAny>(nodes, operations);
  AddCopying<BACnetAbstractSyntaxType>(nodes, operations, {Built<BACnetAbstractSyntaxType>([](auto& value) {
                                         value.InsertEncodedObject(BACnetPrimitiveCharSTRING(kLongText));
                                       })});
  AddCopying<BACnetPriorityValue>(nodes, operations, {Built<BACnetPriorityValue>([](auto& value) {
                                    value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText));
                                  })});
  // The value sits in slot 8, so the copy has to bring over both the text and its place in the
  // array.
  AddCopying<BACnetPriorityArray>(nodes, operations, {Built<BACnetPriorityArray>([](auto& value) {
                                    value.SetPriorityValueAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText),
                                                                         8);
                                  })});
  AddCopying<BACnetNameValue>(nodes, operations);
  // Classes whose copy is the compiler's.
  AddCopying<BACnetMessageClass>(nodes, operations);
  AddCopying<BACnetVMACEntry>(nodes, operations);
  AddCopying<BACnetRouterEntry>(nodes, operations);
  AddCopying<BACnetFDTEntry>(nodes, operations);
  AddCopying<BACnetAddress>(nodes, operations);
  AddCopying<BACnetLogRecord>(nodes, operations);
  AddCopying<BACnetEventLogDatum>(nodes, operations);
  AddCopying<BACnetAuditLogRecord>(nodes, operations);
  AddCopying<BACnetStageLimitValue>(nodes, operations);
  AddCopying<BACnetAuthorizationStatus>(nodes, operations);
  AddCopying<BACnetAuthorizationServer>(nodes, operations);
  AddCopying<BACnetAuthenticationEvent>(nodes, operations);
  AddCopying<BACnetAuthorizationScopeDescription>(nodes, operations);
  AddCopying<BACnetAuthorizationScope>(nodes, operations);
  AddCopying<BACnetAccessToken>(nodes, operations);
  AddCopying<BACnetAuthorizationEvent>(nodes, operations);
  AddCopying<BACnetAuthenticationPeer>(nodes, operations);
  const BACnetHostNPort namedHost(kLongText, 47808);
  // The setters are called in the same order as in the preparation of the SetConnectionUri case,
  // with the URI last, so the source that is copied holds a long text as well as the octets.
  AddCopying<BACnetSCDirectConnection>(nodes, operations, {Built<BACnetSCDirectConnection>([](auto& value) {
                                         value.SetConnectionState(SCConnectionState::connected);
                                         value.SetPeerVmac(kVmac);
                                         value.SetPeerUuid(kUuid);
                                         value.SetConnectionUri(kLongText);
                                       })});
  AddCopying<BACnetSCHubFunctionConnection>(nodes, operations, {Built<BACnetSCHubFunctionConnection>([&](auto& value) {
                                              value.SetConnectionState(SCConnectionState::connected);
                                              value.SetPeerVmac(kVmac);
                                              value.SetPeerUuid(kUuid);
                                              // The named host puts a text inside an object inside
                                              // the connection, so the copy has to go two levels
                                              // down.
                                              value.SetPeerAddress(namedHost);
                                              // Comes after all fields are set. No timestamps are
                                              // given in this value, and the call marks it valid
                                              // for the check that Built makes at the end.
                                              value.SetAsValid();
                                            })});
  AddCopying<BACnetHealth>(nodes, operations);
  AddCopying<BACnetSCFailedConnectionRequest>(nodes, operations);
  AddCopying<BACnetBDTEntry>(nodes, operations, {BACnetBDTEntry::CreateWithBbmdAddressName(kLongText, 47808, kMask)});
  // Constructed directly and so not checked by Built. AddCopying takes its state as the expected
  // one as it stands.
  AddCopying<BACnetHostNPort>(nodes, operations, {std::make_shared<BACnetHostNPort>(kLongText, 47808)});
  AddCopying<BACnetSubscribeCOVPropertyMultipleError>(nodes, operations);
  AddCopying<BACnetPrimitiveENUM>(nodes, operations);
}

// Values of classes that allocate as they decode, or hold what they copy, and that no sample holds.
std::vector<std::shared_ptr<const BACnetObjectBase>> BuiltValues() {
  const BACnetPrimitiveBitSTRING flags(std::vector<bool>{true, false, true, false});
  const BACnetDateTime time(1'700'000'000, 0);
  return {
      Built<BACnetPropertyStates>([](auto& value) { value.SetEnumeratedValue(2, 3); }),
      Built<BACnetNotificationParametersChangeOfDiscreteValueNewValue>(
          [](auto& value) { value.SetPrimitiveAndTakeControl(TryMake<BACnetPrimitiveCharSTRING>(kLongText)); }),
      Built<BACnetNotificationParametersExtended>([](auto& value) {
        value.SetVendorId(7);
        value.SetExtendedEventType(3);
        // The parameter is built and cloned at once, as the container takes ownership of what is
        // inserted.
        value.InsertParameterAndTakeControl(CloneOf(*ExtendedEventValue()));
      }),
      LoggedText(),
      Built<BACnetLogRecord>([=](auto& value) {
        // The flags are used twice, as the logged bit string and as the record's status flags. The
        // pointer is needed just during the call, and the captured copy is alive then.
        value.SetLogRecord(time, BACnetLogDatum(flags, BACnetLogDatum::bitstringValue), &flags);
      }),
      Built<BACnetEventLogRecord>([=](auto& value) {
        // The datum is filled before it is handed over by reference, and it ends with this
        // function, so the record has to hold its own copy of it.
        BACnetEventLogDatum datum;
        datum.SetLogStatus(flags);
        value.SetTimestamp(time);
        value.SetLogDatum(datum);
      }),
      Built<BACnetTimerStateChangeValue>([](auto& value) { value.SetPrimitive(BACnetPrimitiveCharSTRING(kLongText)); }),
      BACnetLandingCallStatus::CreateWithDestination(3, 7, kLongText),
      std::make_shared<BACnetHostNPort>(kLongText, 47808),
  };
}

// The sweep is given a function that builds the operations, not a finished list. Clones, expected
// states and built values are thus made when the sweep asks for them, and the nodes are shared by
// the operations that keep a part of them.
TEST_F(OutOfMemory, ValueClasses) {
  Sweep([] {
    std::vector<Operation> operations;
    const std::vector<Node> nodes = EveryValueClass(BuiltValues());
    for (const Node& node : nodes) {
      // A sample's own class is cloned, decoded and encoded by the sweep of every class that a factory makes.
      if (node.isNested) {
        operations.push_back(Cloning(node));
        operations.push_back(Encoding(node));
        // A value that doesn't decode back to itself with no failure can't tell what a failure
        // did, so it gets no decoding operation. Cloning and encoding don't depend on that and
        // stay in.
        if (DecodesWhole(node, false)) operations.push_back(Decoding(node, false));
      }
      // This applies to the samples' own classes as well as nested ones. A value without a field
      // encoding is left out, as there would be no octets to decode.
      if (!node.field.empty() && DecodesWhole(node, true)) operations.push_back(Decoding(node, true));
    }
    AddCopyings(nodes, operations);
    AddTakings(nodes, operations);
    // The returned list lives until the loop ends, so its operations can be moved out of it and
    // not copied. The same holds for the two loops below.
    for (Operation& operation : SettersAndMakers()) operations.push_back(std::move(operation));
    for (Operation& operation : CopyingSetters()) operations.push_back(std::move(operation));
    for (Operation& operation : ContainerCalls()) operations.push_back(std::move(operation));
    return operations;
  });
}

// The generic methods of every value class, on their failing paths too: encoding into too little room, decoding a
// shortened encoding or one under another tag, comparing, resetting and rendering. The failing paths run under a hold
// of the log's lines, as a decoding that may be tried another way runs: their lines are then kept in memory.

// Encodings into a buffer one octet short and into none, plain and as a field: each answers no octets.
Operation EncodingIntoTooLittleRoom(const Node& node) {
  return {node.name + " Encode into too little room", [node] {
            // Needs an encoding of at least one octet: with none, the subtraction on an unsigned
            // size would wrap to a huge number. The GenericMethods test leaves such nodes out
            // before it calls this.
            auto shortPlain = std::make_shared<Bytes>(node.encoding.size() - 1);
            // An empty field encoding gets a buffer of size 0, as the test outside checks the
            // plain encoding but not this one.
            auto shortField = std::make_shared<Bytes>(node.field.empty() ? 0 : node.field.size() - 1);
            // Four counts, in the order of the calls: plain and one octet short, plain and empty,
            // field and one octet short, field and empty. The index in the report tells which one
            // it was.
            auto used = std::make_shared<std::array<size_t, 4>>();
            return Trial{[=] {
                           // Lives until the end of the work, so the lines logged by all four
                           // attempts are held, and holding them is itself a part of what runs
                           // under failing allocations.
                           HeldLogLines held;
                           BACnetStackErrorContainer error;
                           (*used)[0] = node.value->Encode(*shortPlain, error);
                           (*used)[1] = node.value->Encode({}, error);
                           (*used)[2] = node.value->EncodeWithContext(*shortField, error, kFieldTag);
                           (*used)[3] = node.value->EncodeWithContext({}, error, kFieldTag);
                         },
                         [=]() -> std::string {
                           for (size_t index = 0; index < used->size(); ++index) {
                             // Zero is required with and without a failing allocation, since no
                             // encoding fits. There is thus no expected value to record
                             // beforehand.
                             if ((*used)[index] != 0) {
                               return "encoded " + std::to_string((*used)[index]) + " octets into too little room (" +
                                      std::to_string(index) + ")";
                             }
                           }
                           return {};
                         }};
          }};
}

// A shortened or mistagged input, and what decoding it gives with no failure.
struct BadInput {
  // Used again by each trial and never changed there, as the operation shares a const list of
  // these.
  Bytes octets;
  bool asField;
  // The context tag to decode under when `asField` is set. For plain inputs it is 0 and isn't
  // read.
  uint8_t tag;
  // The count of octets and the state that the undisturbed decoding gives. Both stay empty until
  // the last loop of BadInputsOf has run.
  size_t used = 0;
  std::string state;
};

// Every length up to a few octets, the last few, and some between; the encoding under another tag number, plain and
// as a field under another context tag.
std::vector<BadInput> BadInputsOf(const Node& node) {
  std::vector<BadInput> inputs;
  const size_t size = node.encoding.size();
  // A set, because the three rules below overlap and a length should be tried once. With 10 octets
  // they give 0 to 3, then 9, 8 and 7, then 1, 3, 5, 6 and 8, which leaves nine different lengths.
  std::set<size_t> lengths;
  for (size_t length = 0; length < size && length < 4; ++length) lengths.insert(length);
  // The second condition keeps the subtraction from going below zero: with 2 octets, the lengths
  // are 1 and 0, and the loop ends there.
  for (size_t back = 1; back <= 3 && back <= size; ++back) lengths.insert(size - back);
  // Integer division rounds down, so short encodings give small and repeated lengths here, which
  // the set absorbs.
  for (size_t step = 1; step < 6; ++step) lengths.insert(size * step / 6);
  for (const size_t length : lengths) {
    // This matters for an empty encoding: the sixths then add the length 0, which isn't shorter
    // than the whole, and the input is dropped.
    if (length < size)
      inputs.push_back({Bytes(node.encoding.begin(), node.encoding.begin() + length), false, 0, 0, {}});
  }
  if (size > 0) {
    Bytes mistagged = node.encoding;
    // Flips the lowest bit of the tag number, which sits in the upper four bits, and leaves the
    // class and length bits alone. For example, 0x44 becomes 0x54, and 0x75 becomes 0x65.
    mistagged[0] ^= 0x10;  // the next tag number, of the same class
    inputs.push_back({std::move(mistagged), false, 0, 0, {}});
  }
  if (!node.field.empty()) {
    // The octets are whole but are read as tag 4 while they carry tag 3, so it is the expected tag
    // that is wrong and not the data.
    inputs.push_back({node.field, true, kFieldTag + 1, 0, {}});
    // Here the tag is right and the last octet is missing, so the decoder gets into the field
    // before it runs out of input.
    inputs.push_back({Bytes(node.field.begin(), node.field.end() - 1), true, kFieldTag, 0, {}});
  }
  for (BadInput& input : inputs) {
    std::unique_ptr<BACnetObjectBase> value = node.value->Clone();
    // Starts from the same emptied state as the trial does. A different start could make the two
    // results differ for reasons other than the failure.
    value->Reset();
    BACnetStackErrorContainer error;
    input.used =
        input.asField ? value->DecodeWithContext(input.octets, error, input.tag) : value->Decode(input.octets, error);
    // A bad input may still decode to something valid, such as a shorter list, so the outcome is
    // recorded and not assumed to be invalid.
    input.state = StateOf(*value);
  }
  return inputs;
}

// Each bad input decoded into a value that Reset emptied: invalid, or what it decodes to with no failure.
Operation DecodingBadInput(const Node& node) {
  // Worked out once per node, when the operation is made, and then shared, so the trials compare
  // with one fixed set of results.
  auto inputs = std::make_shared<const std::vector<BadInput>>(BadInputsOf(node));
  return {node.name + " Decode of a shortened or mistagged encoding", [node, inputs] {
            auto values = std::make_shared<std::vector<std::shared_ptr<BACnetObjectBase>>>();
            // One object for each input, made during preparation, so an input doesn't meet what an
            // earlier one left behind, and the work has no clones to make.
            for (size_t index = 0; index < inputs->size(); ++index) values->push_back(node.value->Clone());
            auto used = std::make_shared<std::vector<size_t>>(inputs->size());
            return Trial{[=] {
                           HeldLogLines held;
                           // All inputs run in one piece of work, so a failing allocation may hit
                           // any of them, and the ones after it still run and are judged.
                           for (size_t index = 0; index < inputs->size(); ++index) {
                             const BadInput& input = (*inputs)[index];
                             BACnetObjectBase& value = *(*values)[index];
                             value.Reset();
                             BACnetStackErrorContainer error;
                             (*used)[index] = input.asField ? value.DecodeWithContext(input.octets, error, input.tag)
                                                            : value.Decode(input.octets, error);
                           }
                         },
                         [=]() -> std::string {
                           for (size_t index = 0; index < inputs->size(); ++index) {
                             const BadInput& input = (*inputs)[index];
                             const BACnetObjectBase& value = *(*values)[index];
                             // Invalid is accepted for any input, even one that decodes to a valid
                             // value when nothing fails.
                             if (!value.IsValid()) continue;
                             // A valid result must be the one recorded for this input. If, for
                             // instance, a shortened list gives two entries undisturbed, then a
                             // valid value with one entry means that a lost allocation went
                             // unnoticed.
                             if (const std::string state = StateOf(value); state != input.state) {
                               return "decoding " + ToHex(input.octets) + " gives " + state + " where it gives " +
                                      input.state + " with no failure";
                             }
                             // Checked after the state, so a value with the right content but the
                             // wrong count is reported by its count. A caller that reads on from
                             // that count would otherwise start at the wrong octet.
                             if ((*used)[index] != input.used) {
                               return "decoding " + ToHex(input.octets) + " takes " + std::to_string((*used)[index]) +
                                      " octets where it takes " + std::to_string(input.used) + " with no failure";
                             }
                           }
                           return {};
                         }};
          }};
}

// Equality both ways, the size in memory, Reset and validity: the value ends as Reset leaves it with no failure.
Operation ComparingAndResetting(const Node& node) {
  // The state after Reset is recorded from a clone first, because a reset value isn't the same for
  // all classes: some may be valid when empty and others not.
  std::string reset;
  {
    std::unique_ptr<BACnetObjectBase> value = node.value->Clone();
    value->Reset();
    reset = StateOf(*value);
  }
  return {node.name + " IsEqual, GetMinimumMemoryCount and Reset", [node, reset] {
            std::shared_ptr<BACnetObjectBase> value = node.value->Clone();
            return Trial{[=] {
                           // The results of comparing aren't judged, as the sweep is after what
                           // the calls do when an allocation fails. The second direction runs just
                           // when the first says equal.
                           const bool equal = value->IsEqual(*node.value) && node.value->IsEqual(*value);
                           const size_t count = value->GetMinimumMemoryCount();
                           // Comes last, since the comparison and the count need the content that
                           // this clears.
                           value->Reset();
                           (void)(equal && count > 0 && value->IsValid());
                         },
                         [=]() -> std::string {
                           // A value that Reset leaves invalid may be left so however its members came out.
                           const std::string state = StateOf(*value);
                           // Either the state matches exactly, or both this one and the recorded
                           // one are invalid, in which case what remains inside may differ. A
                           // value that should be valid after Reset must match in full.
                           if (state == reset || (!value->IsValid() && reset.starts_with("invalid"))) return {};
                           return "is " + state + " after Reset, where it is " + reset;
                         }};
          }};
}

// Its type name, value text, attributes and elements.
Operation Rendering(const Node& node) {
  // The trial has no verdict function: the texts may come out short when memory fails, and what
  // counts is that the calls run to their end. The results are stored outside the work, so they
  // stay in place until the trial is over.
  return {"Rendering of " + node.name, [node] {
            auto texts = std::make_shared<std::array<std::string, 2>>();
            auto attributes = std::make_shared<RenderAttributes>();
            auto elements = std::make_shared<RenderElementList>();
            return Trial{[=] {
              (*texts)[0] = node.value->GetTypeName();
              (*texts)[1] = node.value->GetValueString();
              // Attributes and elements are gathered into lists that exist already, so the
              // failures fall on filling them and not on making them.
              node.value->GetAttributes(*attributes);
              node.value->GetElements(*elements);
            }};
          }};
}

// A tree built by hand: what the list and the node hold is whole, or absent.
Operation BuildingARenderTree() {
  return {"RenderElementList and RenderableValue", [] {
            // All objects that the work writes to are made ahead of it. The verdict can therefore
            // read the lists, the attributes and the node after any failure.
            auto elements = std::make_shared<RenderElementList>();
            auto inner = std::make_shared<RenderElementList>();
            auto attributes = std::make_shared<RenderAttributes>();
            auto leaf = std::make_shared<RenderableValue>("Leaf");
            auto texts = std::make_shared<std::array<std::string, 4>>();
            // Four long texts, made in advance so that the work can move them in without
            // allocating for a copy. Two of the slots are later used again for the names that are
            // read back.
            texts->fill(kLongText);
            // Stays null when AddValue makes no node, and the verdict then leaves out the check of
            // its name.
            auto node = std::make_shared<RenderableValue*>(nullptr);
            return Trial{[=] {
                           // What each addition left in the list is judged below.
                           static_cast<void>(elements->AddElement(*leaf, kLongText, 3));
                           // Added without a tag, between an element with tag 3 and a node with
                           // tag 1, so that the order of the list can be seen to follow the tags
                           // and not the order of adding.
                           static_cast<void>(elements->AddElement(*leaf, "untagged"));
                           *node = elements->AddValue(std::move((*texts)[0]), 1);
                           // Without a node there is nothing more to build. What the list holds by
                           // then is still judged.
                           if (!*node) return;
                           (*node)->SetValueString(std::move((*texts)[1]));
                           (*node)->SetAttribute("name", std::move((*texts)[2]));
                           (*node)->AddChild(std::move((*texts)[3]));
                           (*node)->GetElements(*inner);
                           (*node)->GetAttributes(*attributes);
                           (*texts)[0] = (*node)->GetTypeName();
                           (*texts)[1] = (*node)->GetValueString();
                         },
                         [=]() -> std::string {
                           // Tagged elements stand before the untagged one that was added after them.
                           std::string order;
                           // Elements that are missing are accepted, as an addition may fail, so
                           // the loop looks at what is there and never at how many there are.
                           for (const RenderElement& element : *elements) {
                             order += std::to_string(element.contextTagNumber) + " ";
                             // The element with tag 3 must carry its full name and the attribute
                             // name "context". A cut name or one without its attribute is a
                             // half-made element and is reported.
                             if (element.contextTagNumber == 3 &&
                                 (element.name != kLongText || element.attributeName != "context")) {
                               return "holds the element \"" + element.name + "\" under \"" + element.attributeName +
                                      "\"";
                             }
                           }
                           // 65535 stands for the untagged element. The numbers are written with a
                           // space after each, so " 3 " is found only when another number stands
                           // before it: "1 3 65535 " passes, "65535 3 " is reported, and a 3 at
                           // the very front is already in its place. If 3 is absent, the second
                           // condition prevents a false report.
                           if (order.find("65535") < order.find(" 3 ") && order.find(" 3 ") != std::string::npos) {
                             return "holds its elements in the order " + order;
                           }
                           // The name was moved in from the first text, so a node that exists has
                           // to show all of it.
                           if (*node && (*node)->GetTypeName() != kLongText) {
                             return "made a node named \"" + (*node)->GetTypeName() + "\"";
                           }
                           // An attribute that failed to be added is simply absent. One that is
                           // present must be the pair that was set, with its long text whole.
                           for (const auto& [name, text] : *attributes) {
                             if (name != "name" || text != kLongText) return "holds the attribute " + name + "=" + text;
                           }
                           return {};
                         }};
          }};
}

// Adds nothing to the fixture. Its own name puts GenericMethods into a test suite of its own,
// apart from ValueClasses, so each can be run by itself.
class OutOfMemoryOfValues : public OutOfMemory {};

TEST_F(OutOfMemoryOfValues, GenericMethods) {
  Sweep([] {
    std::vector<Operation> operations;
    // Unlike in ValueClasses, nested nodes and the samples' own classes are treated alike here.
    for (const Node& node : EveryValueClass(BuiltValues())) {
      // Keeps out the empty encodings, for which one octet less than the whole doesn't exist. The
      // other operations can deal with them.
      if (!node.encoding.empty()) operations.push_back(EncodingIntoTooLittleRoom(node));
      operations.push_back(DecodingBadInput(node));
      operations.push_back(ComparingAndResetting(node));
      operations.push_back(Rendering(node));
    }
    // Doesn't depend on a node, so it is added once, after the loop.
    operations.push_back(BuildingARenderTree());
    return operations;
  });
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
