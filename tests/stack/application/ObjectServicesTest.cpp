// CreateObject, DeleteObject and the two list services.

#include "ServiceTest.h"
#include "stack/encoding/primitives/BACnetPrimitiveENUM.h"
#include "stack/enums/ObjectEnums.h"

namespace QVRBACnetStack {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class ObjectServicesTest : public ServiceTest {
 protected:
  // The device has instances 5 and 9, and a creation by type alone takes the number after the
  // highest, here 10.
  static constexpr BACnetObjectIdentifier kCreated{ObjectType::analogOutput, 10};

  ObjectServicesTest() {
    for (const uint32_t instance : {5, 9}) device.AddObject({ObjectType::analogOutput, instance});
    // Creation is a setting of the object type. Other types in these tests are refused for lack of
    // it or of support.
    device.GetObjectTypeSetting(ObjectType::analogOutput)->SetCreatable(true);
    host.AcceptWrites();
    host.callbacks.CallbackCreateObject = [this](uint32_t, BACnetObjectIdentifier) { return Tell("create"); };
    host.callbacks.CallbackDeleteObject = [this](uint32_t, BACnetObjectIdentifier) { return Tell("delete"); };
  }

  bool Tell(const char* what) {
    // Recorded before the answer, so told also shows the requests that the host turned down.
    told.push_back(what);
    return hostAgrees;
  }

  // Pairs a CreateObject request with its error. The element is the position of the initial value
  // that failed, counted from 1, or 0 when none is to blame.
  static Exchange Refused(const std::string& parameters, const std::string& error, const std::string& element) {
    return {"00 05 01 0A " + parameters, "50 01 0A 0E " + error + " 0F 19 " + element};
  }

  std::vector<std::string> told;
  bool hostAgrees = true;
};

TEST_F(ObjectServicesTest, ACreatedObjectTakesItsInitialValuesAndMayBeDeleted) {
  const uint32_t revision = device.GetDatabaseRevision();
  // Sets present value 21.5 and units, and states the object identifier. That last one passes
  // because it equals the one the stack generates.
  EXPECT_EQ(host.Request(ConfirmedService::createObject,
                         "0E 09 01 0F 1E 09 55 2E 44 41 AC 00 00 2F 09 75 2E 91 3E 2F "
                         "09 4B 2E C4 00 40 00 0A 2F 1F"),
            "C4 00 40 00 0A");
  // The request names no priority, so the lowest, 16, is used.
  EXPECT_EQ(host.writes.at(0).priority, 16);
  EXPECT_EQ(host.Read(kCreated, PropertyId::units), "91 3E") << "written though it is read-only";
  EXPECT_GT(device.GetDatabaseRevision(), revision);

  hostAgrees = false;
  ExpectAnswers(ConfirmedService::deleteObject, {{"C4 00 40 00 0A", "error 1/23"}});
  hostAgrees = true;
  // Instance 5 was not made by CreateObject and is refused without asking the host, which is why
  // told lists two deletions and not three.
  ExpectAnswers(ConfirmedService::deleteObject, {{"C4 00 40 00 05", "error 1/23"},  // the host's own
                                                 {"C4 00 40 00 0A", "ok"},
                                                 {"C4 00 40 00 0A", "error 1/31"}});
  EXPECT_THAT(told, ElementsAre("create", "delete", "delete"));
}

TEST_F(ObjectServicesTest, ARefusedCreationLeavesTheDeviceAsItWas) {
  const uint32_t revision = device.GetDatabaseRevision();
  // In order: an unsupported type, the device type, the reserved highest instance and an instance
  // that exists. The last three requests carry priorities outside 1 to 16, namely 17 and 0, and
  // get a Reject instead of an Error.
  ExpectApdus({Refused("0E 09 05 0F", "91 01 91 24", "00"),
               Refused("0E 09 08 0F", "91 01 91 04", "00"),
               Refused("0E 1C 00 7F FF FF 0F", "91 01 91 04", "00"),
               Refused("0E 1C 00 40 00 09 0F", "91 01 91 18", "00"),
               {"00 05 01 0A 0E 09 01 0F 1E 09 55 2E 00 2F 39 11 1F", "60 01 06"},
               // A value with a mark of its own is refused for its priority first.
               {"00 05 01 0A 0E 09 01 0F 1E 09 4D 2E 72 06 41 2F 39 11 1F", "60 01 06"},
               {"00 05 01 0A 0E 09 01 0F 1E 09 4D 2E 72 06 41 2F 39 00 1F", "60 01 06"}});
  // These checks come before the host is asked, so there is nothing to undo.
  EXPECT_THAT(told, IsEmpty());

  // A valid name as the first initial value, so that the failure comes later and its element
  // number has to be counted.
  const std::string named = "0E 09 01 0F 1E 09 4D 2E 72 00 41 2F ";
  ExpectApdus({Refused(named + "09 75 2E 91 3E 2F 09 6E 2E 21 01 2F 1F", "91 02 91 20", "03"),
               Refused(named + "09 4B 2E C4 00 40 00 0B 2F 1F", "91 02 91 28", "02"),
               Refused(named + "09 4F 2E 91 02 2F 1F", "91 02 91 28", "02"),
               Refused(named + "09 4D 2E 72 06 41 2F 1F", "91 02 91 29", "02")});
  // By now the host has created the object, so each of the four failures has to be undone by
  // asking it to delete again.
  EXPECT_EQ(std::ranges::count(told, "delete"), 4);

  hostAgrees = false;
  ExpectApdus({Refused("0E 09 01 0F", "91 03 91 12", "00")});
  EXPECT_FALSE(device.ObjectExists(kCreated));
  // Neither a creation that was undone nor one that the host refused may change the revision.
  EXPECT_EQ(device.GetDatabaseRevision(), revision);

  hostAgrees = true;
  // The next number is the highest plus one, so occupying the maximum exhausts the range even
  // though lower numbers are free.
  device.AddObject({ObjectType::analogOutput, BACnetObjectIdentifier::kMaxInstance});
  // Drops earlier lines, so that the reporter found below belongs to the request that follows.
  log.Take();
  ExpectApdus({Refused("0E 09 01 0F", "91 03 91 12", "00")});
  EXPECT_EQ(ReporterOf(log.Take(), "object instance range exhausted"),
            "QVRBACnetStack::BACnetCreateObjectProcessor::GenerateObjectInstance");
}

TEST_F(ObjectServicesTest, AFileCreatedDuringARestoreIsAConfigurationFile) {
  device.AddFileObject(1, true, true, FileAccessMethod::streamAccess);
  device.GetObjectTypeSetting(ObjectType::file)->SetCreatable(true);
  device.SetBackupAndRestoreState(BackupState::performingARestore);
  const uint32_t revision = device.GetDatabaseRevision();
  EXPECT_EQ(host.Request(ConfirmedService::createObject, "0E 09 0A 0F"), "C4 02 80 00 02");
  EXPECT_THAT(device.GetConfigurationFiles(), ElementsAre(1, 2));
  // During a restore the creation does not raise the revision, as an ordinary one does.
  EXPECT_EQ(device.GetDatabaseRevision(), revision);
}

class ListServicesTest : public ServiceTest {
 protected:
  static constexpr BACnetObjectIdentifier kLift{ObjectType::lift, 1};
  static constexpr PropertyId kFaults = PropertyId::faultSignals;

  ListServicesTest() {
    device.AddObject(kLift);
    // The list services refuse a property that is not writable, so the target is opened for all
    // tests of this fixture.
    device.SetPropertyWritable(kLift, kFaults, true);
  }

  // "ok", or class, code and first failed element.
  std::string Edit(const char* service, const std::string& reference, const std::string& elements) {
    const std::string answer = host.Ask("00 05 01 " + (service + (" " + reference)) + " 3E " + elements + " 3F");
    const std::vector<uint8_t> octets = Hex(answer);
    // An answer other than an Error or a simple acknowledgement is returned as it is, so a Reject
    // shows up as its octets.
    if (octets.at(0) != 0x50) return octets[0] == 0x20 ? "ok" : answer;
    // Works for class and code of one octet each: in 50 01 08 0E 91 05 91 51 0F 19 02 they stand
    // at 5 and 7, and the element comes last.
    return std::to_string(octets.at(5)) + "/" + std::to_string(octets.at(7)) + " at " + std::to_string(octets.back());
  }
  std::string Add(const std::string& elements) { return Edit("08", list, elements); }
  std::string Remove(const std::string& elements) { return Edit("09", list, elements); }

  // The target of Add and Remove. Tests that edit another property assign it anew.
  std::string list = PropertyReferenceHex(kLift, kFaults);
};

TEST_F(ListServicesTest, OnlyAWritableListIsEdited) {
  device.SetPropertyEnabled(kDevice, PropertyId::timeSynchronizationRecipients, true);
  device.SetPropertyWritable(kDevice, PropertyId::timeSynchronizationRecipients, false);
  for (const char* service : {"08", "09"}) {
    const auto edit = [&](BACnetObjectIdentifier object, PropertyId property, std::optional<uint32_t> index = {}) {
      // The list of elements is empty, so any error concerns the property itself and is reported
      // at element 0.
      return Edit(service, PropertyReferenceHex(object, property, index), "");
    };
    EXPECT_EQ(edit({ObjectType::lift, 2}, kFaults), "1/31 at 0");
    EXPECT_EQ(Edit(service, PropertyReferenceHex(kInput, PropertyId::units), "91 01"), "5/22 at 0");
    // An array index is an error of its own, even on a list that may be written.
    EXPECT_EQ(edit(kLift, kFaults, 1), "2/50 at 0");
    EXPECT_EQ(edit(kDevice, PropertyId::deviceAddressBinding), "2/40 at 0");
    EXPECT_EQ(edit(kDevice, PropertyId::timeSynchronizationRecipients), "2/40 at 0");
    // Adding or removing nothing succeeds, which shows that the errors above come from the target.
    EXPECT_EQ(edit(kLift, kFaults), "ok");
  }
}

TEST_F(ListServicesTest, AStoredListHoldsEachEntryOnceAndLosesAllOrNone) {
  auto stored = std::make_unique<BACnetAbstractSyntaxType>();
  stored->Emplace<BACnetPrimitiveENUM>(1u);
  ASSERT_TRUE(device.AddValueToStoreInDB(kLift, kFaults, std::move(stored)));

  // Both 1, already stored, and the second 2 are passed over without an error, leaving 1, 2, 3.
  EXPECT_EQ(Add("91 02 91 01 91 02 91 03"), "ok");
  // The first 2 is found and the second is not, so element 2 fails and the 2 stays in the list.
  EXPECT_EQ(Remove("91 02 91 02"), "5/81 at 2");
  EXPECT_EQ(host.Read(kLift, kFaults), "91 01 91 02 91 03");
  EXPECT_EQ(Remove("91 03 91 01"), "ok");
  EXPECT_EQ(host.Read(kLift, kFaults), "91 02");
  EXPECT_EQ(Remove("91 02"), "ok");
  EXPECT_EQ(host.Read(kLift, kFaults), "");
  // A list emptied by removal still exists and takes new elements.
  EXPECT_EQ(Add("91 04"), "ok");
}

TEST_F(ListServicesTest, TheHostIsGivenTheWholeMergedListAndNeverAskedToRemove) {
  host.AcceptWrites();
  bool readable = false;
  host.callbacks.CallbackGetListOfEnumerations = [&](const PropertyAddress&, uint32_t position, uint32_t& value,
                                                     bool& moreFollows) {
    // The host's list is 5, 6. While readable is false, reading fails at the second position.
    value = 5 + position;
    moreFollows = position == 0;
    return readable || position == 0;
  };
  // A list that cannot be read to its end cannot be merged, so nothing is written.
  EXPECT_EQ(Add("91 01"), "0/25 at 0");

  readable = true;
  // The element is already there, and the host gets no write for it.
  EXPECT_EQ(Add("91 06"), "ok");
  // Elements are checked before the first write, so the valid one is not written either. The
  // number names the wrong one: 2 here, 1 in the next line.
  EXPECT_EQ(Add("91 01 21 05"), "2/9 at 2");
  EXPECT_EQ(Add("21 05 91 01"), "2/9 at 1");
  EXPECT_THAT(host.writes, IsEmpty());
  EXPECT_EQ(Add("91 01"), "ok");
  std::vector<std::pair<uint32_t, uint32_t>> written;
  for (const auto& write : host.writes) {
    written.emplace_back(write.address.arrayIndex.value_or(0), std::get<FakeHost::Enumerated>(write.value).value);
  }
  // The whole list is written, with the position from 1 as index: the old 5 and 6 first, then the
  // new 1.
  EXPECT_EQ(written, (decltype(written){{1, 5}, {2, 6}, {3, 1}}));

  // Makes the host refuse the third entry, where the new element goes after 5 and 6.
  host.Serve(kLift, kFaults, ErrorCode::noSpaceToAddListElement, 3);
  EXPECT_EQ(Add("91 02"), "3/19 at 0");
  // Even an element that the host's list does contain cannot be removed.
  EXPECT_EQ(Remove("91 05"), "0/25 at 0");
}

TEST_F(ListServicesTest, AListOfTheStacksOwnIsEditedInPlace) {
  const PropertyId recipients = PropertyId::timeSynchronizationRecipients;
  device.SetPropertyEnabled(kDevice, recipients, true);
  list = PropertyReferenceHex(kDevice, recipients);
  const std::string first = "0C 02 00 00 01";
  const std::string second = "0C 02 00 00 02";

  EXPECT_EQ(Add(first), "ok");
  // The repeated recipient is passed over and keeps its place before the new one.
  EXPECT_EQ(Add(second + " " + first), "ok");
  // Two of the three are present, but the missing third keeps both in the list.
  EXPECT_EQ(Remove(first + " " + second + " 0C 02 00 00 03"), "5/81 at 3");
  EXPECT_EQ(host.Read(kDevice, recipients), first + " " + second);
  EXPECT_EQ(Remove(first), "ok");
  EXPECT_EQ(host.Read(kDevice, recipients), second);

  // An element of another datatype is the service's Error; one that cannot be parsed, a Reject.
  EXPECT_EQ(Add("21 05"), "2/9 at 1");
  // The opening tag 0E has no closing tag of its own, so the elements cannot be split up and the
  // request is rejected with reason 4.
  EXPECT_EQ(Add("0E 21 05"), "60 01 04");
  EXPECT_EQ(host.Read(kDevice, recipients), second);
}

TEST_F(ListServicesTest, ASubscriptionReplacesThatOfTheSameSubscriber) {
  const BACnetObjectIdentifier forwarder(ObjectType::notificationForwarder, 1);
  const PropertyId subscribed = PropertyId::subscribedRecipients;
  device.AddObject(forwarder);
  device.SetPropertyWritable(forwarder, subscribed, true);
  auto empty = std::make_unique<BACnetAbstractSyntaxType>();
  // The value holds no element, so it is marked valid explicitly to count as an empty list.
  empty->SetValid(true);
  ASSERT_TRUE(device.AddValueToStoreInDB(forwarder, subscribed, std::move(empty)));
  list = PropertyReferenceHex(forwarder, subscribed);

  // Recipient, process identifier 7 and the flag for unconfirmed notifications. The last octet,
  // the remaining time, is added by each request.
  const std::string subscriber = "0E 0C 02 00 00 01 0F 19 07 29 00 39 ";
  EXPECT_EQ(Add(subscriber + "05"), "ok");
  EXPECT_EQ(Add(subscriber + "09"), "ok");
  // The two requests differ in the remaining time alone, so the second updates the entry instead
  // of adding another.
  EXPECT_EQ(host.Read(forwarder, subscribed), subscriber + "09");
}

TEST_F(ListServicesTest, AMemberThatIsNotInADeviceIsBeyondWhatTheStackTakes) {
  const BACnetObjectIdentifier zone(ObjectType::lifeSafetyZone, 1);
  device.AddObject(zone);
  device.SetPropertyWritable(zone, PropertyId::zoneMembers, true);
  auto empty = std::make_unique<BACnetAbstractSyntaxType>();
  empty->SetValid(true);
  ASSERT_TRUE(device.AddValueToStoreInDB(zone, PropertyId::zoneMembers, std::move(empty)));
  list = PropertyReferenceHex(zone, PropertyId::zoneMembers);
  log.Take();

  // Its device is named by an Analog Input.
  EXPECT_EQ(Add("0C 00 00 00 01 1C 00 00 00 05"), "2/37 at 1");
  // The log counts elements from 0, while the answer above counts from 1: both mean the same
  // element.
  EXPECT_THAT(log.Take(), HasSubstr("AddListElement: element[0] exceeds a stack limit on written values"));
  // The refused element has left no trace in the stored list.
  EXPECT_EQ(host.Read(zone, PropertyId::zoneMembers), "");
}

}  // namespace
}  // namespace QVRBACnetStack
