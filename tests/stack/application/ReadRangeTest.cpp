/*
 * Checks ReadRange on a list of 120 device bindings, more than one answer holds, and what the host
 * hears of a ReadPropertyMultiple answer. Items builds the expected answer for a run of
 * neighbouring items, so most cases on the list reduce to a first item, a last item and the result
 * flags. The fixture fills the list and drops what the stack sent meanwhile, before a test asks
 * anything.
 */
#include "ServiceTest.h"
#include "stack/application/client/PropertyArrays.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/DABTable.h"

namespace QVRBACnetStack {
namespace {

// Device_Address_Binding lists the devices 1 to 120, in 15 octets each.
class ReadRangeTest : public ServiceTest {
 protected:
  ReadRangeTest() {
    for (uint32_t instance = 1; instance <= 120; ++instance) {
      device.GetAddressBindings().Acquire(instance);
      device.GetAddressBindings().UpdateBinding(instance, DataLinkType::ipv4,
                                                {Hex(FakeHost::kPeerIpAddress), FakeHost::kIpPort, 0, {}});
    }
    host.Run();
    host.TakeSent();
  }

  std::string Items(uint8_t first, uint8_t last, const std::string& flags) const {
    const auto octet = [](int value) { return ToHex(std::vector{static_cast<uint8_t>(value)}); };
    // The flags are three bits, with 05 unused ones: 80 for the first item included, 40 for the
    // last and 20 for more to come, so A0 is first and more.
    std::string answer = bindings + " 3A 05 " + flags + " 49 " + octet(last - first + 1) + " 5E";
    for (int instance = first; instance <= last; ++instance) {
      answer += " C4 02 00 00 " + octet(instance) + " 21 00 65 06 " + std::string(FakeHost::kPeerIpAddress);
    }
    return answer + " 5F";
  }

  const std::string bindings = PropertyReferenceHex(kDevice, PropertyId::deviceAddressBinding);
};

// An answer stops at 50 items here. Count 30 from position 100 finds only 21 items and the end.
// Count -200 (FF 38) runs backwards from 100 and is cut to 51 to 100, still in ascending order.
TEST_F(ReadRangeTest, ReadsAPartOfAList) {
  ExpectAnswers(ConfirmedService::readRange, {
                                                 {bindings, Items(1, 50, "A0")},
                                                 {bindings + " 3E 21 64 31 1E 3F", Items(100, 120, "40")},
                                                 {bindings + " 3E 21 64 32 FF 38 3F", Items(51, 100, "20")},
                                                 {bindings + " 6E 21 01 31 01 6F", "error 2/140"},
                                                 {PropertyReferenceHex(kInput, PropertyId::presentValue), "error 5/22"},
                                                 {PropertyReferenceHex(kInput, PropertyId::logBuffer), "error 2/32"},
                                                 {"0C 05 00 00 01 19 83", "error 1/31"},
                                             });
}

// Of a 128-octet APDU 125 remain after the header. The frame takes 14 and each item 15, so 7 items
// (119) fit and 8 (134) do not. The positive count keeps 10 to 16 and the negative one 14 to 20,
// both next to the reference.
TEST_F(ReadRangeTest, KeepsTheItemsNearestToTheReferenceWhenNotAllFit) {
  ExpectApdus({
      {"00 01 01 1A " + bindings + " 3E 21 0A 31 14 3F", "30 01 1A " + Items(10, 16, "20")},
      {"00 01 02 1A " + bindings + " 3E 21 14 31 EC 3F", "30 02 1A " + Items(14, 20, "20")},
  });
}

TEST_F(ReadRangeTest, AbortsWhenNotOneItemFits) {
  constexpr BACnetObjectIdentifier kZone{ObjectType::lifeSafetyZone, 1};
  auto list = std::make_unique<BACnetAbstractSyntaxType>();
  // This single member is longer than the 47 octets that a 50-octet APDU leaves.
  list->Emplace<BACnetPrimitiveCharSTRING>(std::string(60, 'A'));
  device.AddObject(kZone);
  ASSERT_TRUE(device.AddValueToStoreInDB(kZone, PropertyId::zoneMembers, std::move(list)));
  EXPECT_EQ(host.Ask("00 00 01 1A " + PropertyReferenceHex(kZone, PropertyId::zoneMembers)), "71 01 04");
}

TEST_F(ReadRangeTest, ALogHasNoRecordZero) {
  device.AddObject({ObjectType::trendLog, 1});
  EXPECT_EQ(host.Request(ConfirmedService::readRange, "0C 05 00 00 01 19 83 3E 21 00 31 05 3F"),
            "0C 05 00 00 01 19 83 3A 05 00 49 00 5E 5F");
}

using ReadAckTest = ServiceTest;

TEST_F(ReadAckTest, TheHostHearsOfEachPropertyThatAPeerCouldNotRead) {
  std::vector<std::pair<PropertyId, ErrorCode>> errors;
  host.callbacks.HookError = [&](uint8_t, ConfirmedService, ErrorAnswer error, const PeerFields&, auto detail) {
    errors.emplace_back(detail.value().property, error.errorCode);
  };
  const std::vector<uint8_t> peer = Hex(FakeHost::kPeerIpAddress);
  const SentRequest request =
      host.stack.SendReadProperty(ConfirmedService::readPropertyMultiple, {peer, FakeHost::kIpPort, 0, {}},
                                  PropertyArrays(ReadPropertyElement{ObjectType::analogInput, 1, PropertyId::all}));
  ASSERT_TRUE(request);
  // Three results come back, and only the one for 1C, the Description, is an Error, so the hook is
  // to run once.
  const std::string answer =
      "30 " + ToHex(std::vector{request->invokeId}) +
      " 0E 0C 00 00 00 01 1E 29 55 4E 44 00 00 00 00 4F 29 1C 5E 91 02 91 20 5F 29 51 4E 10 4F 1F";
  host.Ask(answer);
  host.Ask(answer);  // by now it answers nothing that we asked
  EXPECT_EQ(errors, (decltype(errors){{PropertyId::description, ErrorCode::unknownProperty}}));
}

}  // namespace
}  // namespace QVRBACnetStack
