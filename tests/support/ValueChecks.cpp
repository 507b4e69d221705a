/*
 * Runs a value class through its encodings and checks decoding, encoding, cloning and comparison.
 * For each encoding ExpectRoundTrip first proves the plain round trip and takes a clone, then
 * decodes cut and damaged octets into the same object. The clone serves as the reference during
 * this and is encoded at the end to show that it stayed intact. ExpectRoundTrips keeps the clones
 * to compare the encodings with each other.
 */
#include "support/ValueChecks.h"

#include <gmock/gmock.h>

#include <vector>

#include "stack/encoding/rendering/RenderElementList.h"
#include "support/LogCapture.h"

namespace QVRBACnetStack {
namespace {

using Buffer = std::vector<uint8_t>;

// Tries each room from 0 to one octet short; an empty encoding has no smaller room and is not
// tried.
void ExpectEverySmallerRoomRefused(const BACnetObjectBase& value, size_t length) {
  for (size_t room = 0; room < length; ++room) EXPECT_EQ(Encoded(value, room), "abort 4") << "room " << room;
}

void ExpectTruncationsHandled(BACnetObjectBase& value, const BACnetObjectBase& whole, const Buffer& octets) {
  for (size_t length = 0; length < octets.size(); ++length) {
    // A buffer of exactly this length lets a sanitizer see any read beyond it.
    const Buffer truncated(octets.begin(), octets.begin() + static_cast<std::ptrdiff_t>(length));
    BACnetStackErrorContainer error;
    const size_t used = value.Decode(truncated, error);
    EXPECT_LE(used, length);
    // An invalid value is an accepted result of a cut. One that is valid must have set no error
    // and must differ from the whole.
    if (!value.IsValid()) continue;
    EXPECT_FALSE(error.IsSet()) << "valid after failing on " << length << " octets";
    EXPECT_FALSE(value.IsEqual(whole)) << "the first " << length << " octets give the whole value";
  }
}

void ExpectDamageHandled(BACnetObjectBase& value, const Buffer& octets) {
  for (size_t position = 0; position < octets.size(); ++position) {
    // Each mask is XORed into a fresh copy, one octet at a time: 91 becomes 90, 99, 81 and 6E.
    // Only the count of octets used is checked, since damaged octets may still form a valid value.
    for (const uint8_t flipped : {0x01, 0x08, 0x10, 0xFF}) {
      Buffer damaged = octets;
      damaged[position] ^= flipped;
      BACnetStackErrorContainer error;
      EXPECT_LE(value.Decode(damaged, error), damaged.size()) << ToHex(damaged);
    }
  }
}

// Answers a clone of the decoded value; null when there is none.
std::unique_ptr<BACnetObjectBase> ExpectRoundTrip(BACnetObjectBase& value, std::string_view hex) {
  SCOPED_TRACE(std::string(hex));
  const Buffer octets = Hex(hex);
  ExpectDecodes(value, hex);
  // Cloned before the checks below, which overwrite `value` again and again.
  std::unique_ptr<BACnetObjectBase> clone = value.IsValid() ? value.Clone() : nullptr;
  if (!clone) {
    ADD_FAILURE() << "no valid value to clone";
    return nullptr;
  }
  EXPECT_EQ(Encoded(value), ToHex(octets));
  EXPECT_TRUE(value.IsEqual(*clone));

  // The decodes below are meant to fail, so their log lines are collected and thrown away; failed
  // expectations still reach the real output.
  LogCapture expectedFailures;
  ExpectEverySmallerRoomRefused(value, octets.size());
  ExpectTruncationsHandled(value, *clone, octets);
  ExpectDamageHandled(value, octets);
  expectedFailures.Take();
  // By now the original has changed many times: the clone shares nothing with it.
  EXPECT_EQ(Encoded(*clone, std::max<size_t>(octets.size(), 1)), ToHex(octets));
  return clone;
}

}  // namespace

void ExpectRoundTrips(BACnetObjectBase& value, std::initializer_list<std::string_view> encodings) {
  std::vector<std::unique_ptr<BACnetObjectBase>> earlier;
  for (const std::string_view hex : encodings) {
    std::unique_ptr<BACnetObjectBase> decoded = ExpectRoundTrip(value, hex);
    // The failure is already reported, and there is nothing to compare.
    if (!decoded) continue;
    for (const auto& other : earlier) {
      // Asked both ways, so an IsEqual that holds in one direction only is caught too.
      EXPECT_FALSE(decoded->IsEqual(*other) || other->IsEqual(*decoded)) << hex << " equals " << Encoded(*other);
    }
    earlier.push_back(std::move(decoded));
  }
}

void ExpectRefusals(BACnetObjectBase& value, std::initializer_list<RefusalCase> cases) {
  for (const RefusalCase& refusal : cases) {
    SCOPED_TRACE(std::string(refusal.hex));
    // A new capture for each case, so a line logged by one case cannot satisfy the next.
    LogCapture log;
    const std::string outcome = DecodeFailure(value, refusal.hex);
    EXPECT_THAT(log.Take(), testing::HasSubstr(std::string(refusal.line)));
    EXPECT_EQ(outcome, refusal.outcome);
    EXPECT_FALSE(value.IsValid());
  }
}

void ExpectDecodes(ICodable& value, std::string_view hex) {
  // The message is built only on failure, and then decodes `hex` a second time to name the
  // outcome.
  EXPECT_TRUE(DecodeAll(value, hex)) << hex << ": " << DecodeFailure(value, hex);
}

std::string Rendered(const IRenderable& value) {
  RenderElementList elements;
  value.GetElements(elements);
  std::string text;
  for (const RenderElement& element : elements) {
    if (!text.empty()) text += ", ";
    // A nameless element without a value adds no name, only its tag number if it has one.
    text += element.name.empty() && element.value ? "<" + element.value->GetTypeName() + ">" : element.name;
    if (element.contextTagNumber != kNoContextTag) text += "[" + std::to_string(element.contextTagNumber) + "]";
  }
  return value.GetTypeName() + "(" + text + ")";
}

}  // namespace QVRBACnetStack
