/*
 * Checks how devices and the database keep their objects, and what goes along when one is added,
 * renumbered or deleted: enabled properties, stored values, command histories, configuration files
 * and the revision number. Most tests work on the fixture's single device and compare its lists
 * afterwards. The last ones build a value store or a whole database on their own. Refusals matter
 * as much as successes: a refused call must leave the lists as they were.
 */
#include "stack/database/BACnetDatabase.h"
#include "stack/database/DeviceFixture.h"
#include "stack/database/DeviceTables.h"

namespace QVRBACnetStack {
namespace {

using ObjectStoreTest = DeviceFixture;

constexpr BACnetObjectIdentifier File(uint32_t instance) { return {ObjectType::file, instance}; }

TEST_F(ObjectStoreTest, ListsObjectsByTypeAndCountsOnlyRealChanges) {
  // The highest object type that fits in 10 bits, with the highest instance number that may be
  // used. 4194303 is reserved and is refused below.
  const BACnetObjectIdentifier vendors{ObjectType{1023}, 4194302};
  // The fixture has already added kInput. Adding it again succeeds but lists it once.
  for (const auto object : {vendors, File(9), File(2), kInput}) EXPECT_TRUE(device.AddObject(object));
  for (const uint16_t type : {38, 65, 127}) EXPECT_FALSE(device.AddObject({ObjectType{type}, 1}));
  EXPECT_FALSE(device.AddObject(File(4194303)));
  device.DeleteObject(File(3));
  // A device cannot delete its own object. The attempt is logged and the object stays in the list.
  device.DeleteObject(kDevice);
  EXPECT_THAT(log.Take(), HasSubstr("PANIC - attempted to delete itself"));

  // Sorted by type number and then by instance, not by the order of adding.
  EXPECT_THAT(device.GetObjects(), ElementsAre(kInput, kDevice, File(2), File(9), vendors));
  EXPECT_EQ(device.GetDatabaseRevision(), 5u);
  // Starts with an entry to show that the call does not clear the list it is given.
  std::vector<uint32_t> files{1};
  EXPECT_TRUE(device.GetObjectInstancesOfObjectType(ObjectType::file, files));
  EXPECT_THAT(files, ElementsAre(1, 2, 9)) << "appended";
  EXPECT_EQ(device.GetHighestObjectInstanceOfObjectType(ObjectType::file), 9u);
  // 0 stands for no object of this type, which the number alone does not tell apart from an object
  // with instance 0.
  EXPECT_EQ(device.GetHighestObjectInstanceOfObjectType(ObjectType::group), 0u);
}

TEST_F(ObjectStoreTest, ADeletedObjectLeavesNothingForItsSuccessor) {
  const BACnetObjectIdentifier value{ObjectType::analogValue, 1};
  device.AddObject(value, true, true);
  Store(value, PropertyId::description, BACnetPrimitiveUINT(1u));
  // Leaves a command history for the object, which must go when the object does.
  device.GetTables().commandHistories[value].RecordSlotValue(8, nullptr, nullptr);
  EXPECT_TRUE(device.IsObjectDeletable(value));

  device.DeleteObject(value);
  // Support for the type outlives its last object.
  EXPECT_TRUE(device.IsObjectTypeSupported(ObjectType::analogValue));
  // The same number again, this time with the defaults. Whatever the deletion had left behind
  // would show up in the new object.
  device.AddObject(value);
  EXPECT_FALSE(device.IsObjectDeletable(value));
  EXPECT_FALSE(device.IsPropertyEnabled(value, PropertyId::description));
  EXPECT_EQ(Stored(value, PropertyId::description), "none");
  EXPECT_THAT(device.GetTables().commandHistories, IsEmpty());
}

TEST_F(ObjectStoreTest, AFileGetsThePropertiesOfItsAccessMethod) {
  EXPECT_FALSE(device.AddFileObject(1, true, false, FileAccessMethod{2}));
  // Cut to 22 bits this would be instance 1, so the check that file 1 does not exist also shows
  // that the number was not shortened.
  EXPECT_FALSE(device.AddFileObject(4194304 + 1, true, false, FileAccessMethod::streamAccess));
  EXPECT_FALSE(device.ObjectExists(File(1)));

  ASSERT_TRUE(device.AddFileObject(1, true, false, FileAccessMethod::streamAccess));
  ASSERT_TRUE(device.AddFileObject(2, false, false, FileAccessMethod::streamAccess));
  ASSERT_TRUE(device.AddFileObject(3, true, false, FileAccessMethod::recordAccess));
  // The size can be written in a stream file that is not read-only. In a record file the record
  // count takes that role.
  EXPECT_TRUE(IsWritable(File(1), PropertyId::fileSize));
  EXPECT_FALSE(IsWritable(File(2), PropertyId::fileSize));
  EXPECT_FALSE(IsWritable(File(3), PropertyId::fileSize));
  // A BOOLEAN carries its value in the tag: 10 is false and 11 is true, so the first flag of
  // AddFileObject is the opposite of Read_Only.
  EXPECT_EQ(Stored(File(1), PropertyId::readOnly), "10");
  EXPECT_EQ(Stored(File(2), PropertyId::readOnly), "11");
  EXPECT_EQ(Stored(File(3), PropertyId::fileAccessMethod), "91 00");
  EXPECT_FALSE(device.IsPropertyEnabled(File(1), PropertyId::recordCount));
  EXPECT_TRUE(IsWritable(File(3), PropertyId::recordCount));
}

TEST_F(ObjectStoreTest, ConfigurationFilesChangeTheRevisionOnlyWhenDeletedOutsideABackup) {
  const uint32_t revision = device.GetDatabaseRevision();
  // File 5 is given twice but is listed once.
  for (const uint32_t instance : {5, 3, 5}) device.AddFileObject(instance, true, true, FileAccessMethod::streamAccess);
  // There is no file 4, so it cannot become a configuration file.
  EXPECT_FALSE(device.AddConfigurationFile(4));
  device.UpdateObjectIdentifier(File(5), File(6));
  // The list keeps the order of adding, and the renumbered file keeps its place in it.
  EXPECT_THAT(device.GetConfigurationFiles(), ElementsAre(6, 3));

  device.SetBackupAndRestoreState(BackupState::performingABackup);
  device.DeleteObject(File(6));
  // Still the number from before the files were added, so adding, renumbering and deleting during
  // the backup have not counted.
  EXPECT_EQ(device.GetDatabaseRevision(), revision);
  device.ClearBackupAndRestore();
  device.DeleteObject(File(3));
  EXPECT_EQ(device.GetDatabaseRevision(), revision + 1);
  EXPECT_THAT(device.GetConfigurationFiles(), IsEmpty());
}

TEST_F(ObjectStoreTest, RenumberingTakesSettingsValuesAndHistoryAlong) {
  const BACnetObjectIdentifier renumbered{ObjectType::analogInput, 2};
  Store(kInput, PropertyId::description, BACnetPrimitiveUINT(5u));
  // The history is kept under the object's number and has to move with it, as the settings and
  // values do.
  device.GetTables().commandHistories[kInput].RecordSlotValue(8, nullptr, nullptr);

  ASSERT_TRUE(device.UpdateObjectIdentifier(kInput, renumbered));
  EXPECT_THAT(device.GetObjects(), ElementsAre(renumbered, kDevice));
  EXPECT_TRUE(device.IsPropertyEnabled(renumbered, PropertyId::description));
  EXPECT_EQ(Stored(renumbered, PropertyId::description), "21 05");
  // Nothing may stay behind under the old number, where a later object could pick it up.
  EXPECT_EQ(Stored(kInput, PropertyId::description), "none");
  EXPECT_TRUE(device.GetTables().commandHistories.contains(renumbered));
  EXPECT_EQ(device.GetDatabaseRevision(), 2u);
}

TEST_F(ObjectStoreTest, RefusedRenumberingsSayWhy) {
  // Several pairs break more than one rule, so the expected reason also fixes which check comes
  // first. Moving kInput to a device number, for example, is refused for the type and not for the
  // change of type.
  const struct {
    BACnetObjectIdentifier from, to;
    const char* reason;
  } cases[] = {
      {kInput, {ObjectType::analogInput, 4194303}, "reserved instance number"},
      {File(1), File(2), "Object does not exist"},
      {kInput, kInput, "type=[0] and instance=[1] already exists"},
      {kInput, {ObjectType::device, 9}, "type=[8] has not been compiled"},
      {kInput, {ObjectType::analogOutput, 1}, "Changing an objects type"},
      {{ObjectType::device, 8}, {ObjectType::device, 9}, "Invalid device instance, cannot update"},
      {kDevice, File(1), "into another object type"},
      {kDevice, kDevice, "into the same instance"},
  };
  for (const auto& refused : cases) {
    EXPECT_FALSE(device.UpdateObjectIdentifier(refused.from, refused.to));
    // Taking the log in each round keeps an earlier reason from matching a later case.
    EXPECT_EQ(ReporterOf(log.Take(), refused.reason), "QVRBACnetStack::BACnetDBDevice::UpdateObjectIdentifier")
        << refused.reason;
  }
  EXPECT_THAT(device.GetObjects(), ElementsAre(kInput, kDevice));
}

TEST_F(ObjectStoreTest, GuardsOfActiveValuesNest) {
  {
    const NetworkPortActiveValuesGuard outer(device);
    { const NetworkPortActiveValuesGuard inner(device); }
    // The end of the inner guard must not switch off what the outer one still needs.
    EXPECT_TRUE(device.ReportsActiveNetworkPortValues());
  }
  EXPECT_FALSE(device.ReportsActiveNetworkPortValues());
}

TEST(StoredValues, AValueHandedAgainStaysStored) {
  constexpr BACnetObjectIdentifier kInput{ObjectType::analogInput, 1};
  BACnetStackStoredDBObjectPropertyValues stored;
  // A plain pointer, because the test hands the same object over twice. In the second round the
  // store already owns it and must not delete it while replacing the old value with the new.
  auto* value = new BACnetAbstractSyntaxType(std::make_unique<BACnetPrimitiveREAL>(1.5f));
  for (int time = 0; time < 2; ++time) {
    EXPECT_TRUE(
        stored.SetValueAndTakeControl(kInput, PropertyId::highLimit, std::unique_ptr<BACnetAbstractSyntaxType>(value)));
    EXPECT_EQ(stored.GetValue(kInput, PropertyId::highLimit), value);
    EXPECT_EQ(Encoded(*value), "44 3F C0 00 00");
  }
}

TEST(Database, HoldsEachDeviceInstanceOnce) {
  LogCapture log;
  BACnetDatabase database;
  EXPECT_EQ(database.GetDefaultDevice(), nullptr);
  EXPECT_FALSE(database.AddDevice(4194303));
  // Adding device 3 again succeeds without making a second one.
  for (const uint32_t instance : {4194302, 3, 3}) EXPECT_TRUE(database.AddDevice(instance));
  EXPECT_EQ(database.GetDeviceCount(), 2u);

  // Refused in turn because the new number is taken, because it is out of range, and because there
  // is no device 4.
  EXPECT_FALSE(database.UpdateDeviceInstance(4194302, 3));
  EXPECT_FALSE(database.UpdateDeviceInstance(3, 4194304 + 5));
  EXPECT_FALSE(database.UpdateDeviceInstance(4, 5));
  ASSERT_TRUE(database.UpdateDeviceInstance(4194302, 5));
  const BACnetObjectIdentifier renumbered{ObjectType::device, 5};
  // The first device added is the default and stays so under its new number. Its device object and
  // the settings of that object are renumbered with it.
  EXPECT_THAT(database.GetDefaultDevice()->GetObjects(), ElementsAre(renumbered));
  EXPECT_TRUE(database.GetDBDevice(5)->IsPropertyEnabled(renumbered, PropertyId::apduSegmentTimeout));

  database.DeleteDevice(5);
  // With the default device gone, the remaining one takes its place.
  EXPECT_EQ(database.GetDefaultDevice()->GetDeviceInstance(), 3u);
  EXPECT_FALSE(database.AddObject(5, ObjectType::analogInput, 1));
  EXPECT_FALSE(database.AddObject(3, ObjectType::analogInput, 4194304 + 1));
}

TEST(Database, AnswersForAnyOfItsDevicesAndGivesThemItsSettings) {
  BACnetDatabase database({.deviceBindingWhoIsGap = 4});
  database.AddDevice(1);
  database.AddDevice(2);
  // The setting was given to the database before the device existed and reached it when it was
  // added.
  EXPECT_EQ(database.GetDBDevice(2)->GetAddressBindings().GetProbeSettings().rangeGap, 4u);
  EXPECT_FALSE(database.IsConfirmedServiceSupported(ConfirmedService::writeProperty));
  EXPECT_FALSE(database.IsAnyDeviceCommunicationControlActive());

  database.SetServiceEnabled(2, ServicesSupported::writeProperty, true);
  database.GetDBDevice(2)->SetDeviceCommunicationControl(EnableDisable::disableInitiation);
  // One device is enough for a yes: device 1 has neither the service enabled here nor any control
  // set.
  EXPECT_TRUE(database.IsConfirmedServiceSupported(ConfirmedService::writeProperty));
  EXPECT_TRUE(database.IsAnyDeviceCommunicationControlActive());
}

}  // namespace
}  // namespace QVRBACnetStack
