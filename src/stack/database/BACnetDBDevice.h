#pragma once

#include <bitset>
#include <functional>
#include <set>
#include <vector>

#include "stack/database/BACnetDatabaseSettings.h"
#include "stack/database/BACnetStackStoredDBObjectPropertyValues.h"
#include "stack/database/DeviceValues.h"
#include "stack/database/PropertySettings.h"
#include "stack/enums/ServiceChoices.h"
#include "stack/objects/DeviceTick.h"
#include "stack/objects/ObjectStateRegistry.h"

namespace QVRBACnetStack {

class BACnetEventNotificationRequest;
class BACnetInterface;
class BACnetNetworkParameters;
class BACnetRouterEntry;
class BACnetStackAlarmAndEventObject;
class DABTable;
class EventNotificationHook;
struct DeviceTables;
enum class FileAccessMethod : uint32_t;

// One local BACnet device: which objects and properties it has, what the stack keeps for them, and the state that the
// device has as a whole. What belongs to one object type lives in that type's ObjectState. Each group of operations
// below names the file that defines it.
class BACnetDBDevice {
 public:
  using ObjectSet = std::set<BACnetObjectIdentifier>;
  using PropertySet = std::set<PropertyId>;

  // A new device holds its Device object, and executes ReadProperty, Who-Has and Who-Is.
  explicit BACnetDBDevice(uint32_t instance, const BACnetDatabaseSettings& settings = {});
  BACnetDBDevice(const BACnetDBDevice&) = delete;
  BACnetDBDevice& operator=(const BACnetDBDevice&) = delete;
  ~BACnetDBDevice();

  // Device-wide values

  uint32_t GetDeviceInstance() const { return deviceInstance_; }
  BACnetObjectIdentifier GetDeviceIdentifier() const { return {ObjectType::device, deviceInstance_}; }
  uint32_t GetDatabaseRevision() const { return databaseRevision_; }
  void IncrementDatabaseRevision() { ++databaseRevision_; }
  void RestoreDatabaseRevision(uint32_t revision) { databaseRevision_ = revision; }
  // The device waits for a You-Are to give it its instance.
  bool IsUnconfigured() const { return unconfigured_; }
  void SetUnconfigured(bool unconfigured) { unconfigured_ = unconfigured; }
  // For the next notification that the device initiates.
  uint8_t GetInvokeId() { return nextInvokeId_++; }
  uint32_t GetMaxSubscriptionLifetime() const { return kMaxSubscriptionLifetime; }

  SegmentationSettings& GetSegmentationSettings() { return segmentation_; }
  Segmentation GetSegmentationSupported() const { return segmentation_.supported; }
  uint32_t GetMaxSegmentsAccepted() const { return segmentation_.maxSegmentsAccepted; }
  uint32_t GetApduSegmentTimeout() const { return segmentation_.apduSegmentTimeout; }
  uint8_t GetProposedWindowSize() const { return segmentation_.proposedWindowSize; }
  uint8_t GetMaxReceiveWindowSize() const { return segmentation_.maxReceiveWindowSize; }
  uint8_t GetMaxSegmentsToTransmit() const { return segmentation_.maxSegmentsToTransmit; }

  // On while the stack routes.
  bool IsDeviceAddressProxyEnabled() const { return deviceAddressProxyEnabled_; }
  void SetDeviceAddressProxyEnabled(bool enabled);
  uint32_t GetMaxProxiedIAmsPerSecond() const { return maxProxiedIAmsPerSecond_; }
  void SetMaxProxiedIAmsPerSecond(uint32_t rate) { maxProxiedIAmsPerSecond_ = rate; }

  const BACnetDatabaseSettings& GetSettings() const { return settings_; }
  DeviceTables& GetTables() { return *tables_; }
  const DeviceTables& GetTables() const { return *tables_; }
  DABTable& GetAddressBindings();

  // The rest of the stack (_Interface.cpp)

  void SetInterface(BACnetInterface& stack);
  // Null for a device that stands alone.
  BACnetInterface* GetInterface() const { return interface_; }
  // Runs the checks that follow a change of value. A device that stands alone tells nobody.
  void ReportChange(BACnetObjectIdentifier object, PropertyId property) {
    if (reportChange_) reportChange_(deviceInstance_, object, property);
  }

  // Objects (_Objects.cpp)

  // An object that exists already is left as it is.
  bool AddObject(BACnetObjectIdentifier object, bool incrementRevision = true, bool deletable = false);
  bool AddFileObject(uint32_t instance, bool writable, bool configurationFile, FileAccessMethod accessMethod);
  // Subscriptions to the object, and references that other objects hold to it, stay.
  void DeleteObject(BACnetObjectIdentifier object, bool incrementRevision = true);
  // What adding an object may change, noted before a call adds it, so that the call can take it back whole when a
  // later step fails: the object with everything kept for it, the settings of a type that it brought, and
  // Database_Revision. An object that existed before stays as the call left it.
  struct ObjectAddition {
    BACnetObjectIdentifier object;
    bool existed;
    bool isTypeKnown;
    uint32_t databaseRevision;
  };
  ObjectAddition NoteAddition(BACnetObjectIdentifier object) const {
    return {object, ObjectExists(object), typeSettings_.contains(object.GetObjectType()), databaseRevision_};
  }
  void TakeBack(const ObjectAddition& addition);
  // Renumbers an object or the device itself, with everything that is kept for it. Database_Revision stays.
  bool UpdateObjectIdentifier(BACnetObjectIdentifier from, BACnetObjectIdentifier to);

  bool ObjectExists(BACnetObjectIdentifier object) const { return objects_.contains(object); }
  const ObjectSet& GetObjects() const { return objects_; }
  // The device holds, or has held, an object of the type.
  bool IsObjectTypeSupported(ObjectType type) const;
  bool IsObjectDeletable(BACnetObjectIdentifier object) const;
  // 0 when there is none.
  uint32_t GetHighestObjectInstanceOfObjectType(ObjectType type) const;
  // Appends them in ascending order; false when memory runs out, with what fitted appended.
  bool GetObjectInstancesOfObjectType(ObjectType type, std::vector<uint32_t>& instances) const;

  const std::vector<uint32_t>& GetConfigurationFiles() const { return configurationFiles_; }
  bool IsConfigurationFile(BACnetObjectIdentifier object) const;
  bool AddConfigurationFile(uint32_t instance);

  // The objects' states (_States.cpp). AddObject alone makes none: the host then keeps the object's values.

  // The instance or object that a new state is for, and the place that asks for it: a refusal reports under the
  // caller's name.
  template <class Key>
  struct StateRequest {
    StateRequest(Key key, LogSite site = {}) : key(key), site(site) {}

    Key key;
    LogSite site;
  };

  // Adds the object unless it exists, and gives it a new state for the caller to configure. Null when the object is
  // refused or has a state already.
  template <class T, class... Arguments>
  T* AddObjectWithState(StateRequest<uint32_t> instance, Arguments&&... arguments) {
    return static_cast<T*>(
        AddState(T::kObjectType, instance.key, TryMake<T>(std::forward<Arguments>(arguments)...), instance.site));
  }
  ObjectState* FindState(BACnetObjectIdentifier object) const { return states_.Find(object); }
  template <class T>
  T* FindState(uint32_t instance) const {
    if (instance > BACnetObjectIdentifier::kMaxInstance) return nullptr;
    return Downcast<T>(states_.Find({T::kObjectType, instance}));
  }
  // `for (auto [object, timer] : device.GetStates<BACnetStackTimer>())`, in instance order.
  template <class T>
  StateRange<T> GetStates() const {
    return states_.OfType<T>(T::kObjectType);
  }

  // Intrinsic reporting (_States.cpp): a second state, which an object of any type may have. These are templates so
  // that only their callers need the class.

  // Null when the object does not exist or has such a state already.
  template <class T = BACnetStackAlarmAndEventObject, class... Arguments>
  T* AddAlarmAndEventObject(StateRequest<BACnetObjectIdentifier> object, Arguments&&... arguments) {
    return static_cast<T*>(
        AddAlarmAndEventState(object.key, TryMake<T>(std::forward<Arguments>(arguments)...), object.site));
  }
  template <class T = BACnetStackAlarmAndEventObject>
  T* GetAlarmAndEventObject(BACnetObjectIdentifier object) const {
    return dynamic_cast<T*>(alarmAndEventStates_.Find(object));
  }
  template <class T = BACnetStackAlarmAndEventObject>
  StateRange<T> GetAlarmAndEventObjects() const {
    return alarmAndEventStates_.All<T>();
  }
  ObjectState* FindAlarmAndEventState(BACnetObjectIdentifier object) const { return alarmAndEventStates_.Find(object); }
  // An event-reporting property of an object that has an alarm-and-event state.
  bool IsIntrinsicReportingProperty(BACnetObjectIdentifier object, PropertyId property) const;

  // Objects whose transition waits for a time delay. Every tick evaluates them until they are removed.
  bool AddAlarmAndEventToPendingQueue(BACnetObjectIdentifier object);
  void RemoveAlarmAndEventFromPendingQueue(BACnetObjectIdentifier object) { pendingAlarmsAndEvents_.erase(object); }
  const ObjectSet& GetPendingAlarmAndEventQueue() const { return pendingAlarmsAndEvents_; }
  // Objects that the next tick evaluates once.
  void AddPendingReliabilityEvaluation(BACnetObjectIdentifier object);
  void QueueEventReevaluation(BACnetObjectIdentifier object);
  ObjectSet TakePendingReliabilityEvaluations() { return std::exchange(pendingReliabilityEvaluations_, {}); }
  ObjectSet TakeEventReevaluations() { return std::exchange(eventReevaluations_, {}); }

  // To every state that is an EventNotificationHook, in the order in which they were added.
  void OfferEventNotificationToForwarders(bool received, const BACnetEventNotificationRequest& notification,
                                          const BACnetNetworkParameters* source, const BACnetStackCallbacks& callbacks,
                                          int64_t now);
  // One that the device has sent to itself: to the Notification Forwarders alone, as if it had been received.
  void OfferLocalNotificationToForwarders(const BACnetEventNotificationRequest& notification,
                                          const BACnetStackCallbacks& callbacks, int64_t now);

  // Properties (_Properties.cpp). A setting for the whole type hides that of one object.

  bool IsPropertyEnabled(BACnetObjectIdentifier object, PropertyId property) const;
  // Whether or not the property is enabled. False when objects of the type cannot have it.
  bool GetPropertyDescriptor(BACnetObjectIdentifier object, PropertyId property, BACnetPropertyProfile& profile) const;
  bool IsPropertyAnArray(BACnetObjectIdentifier object, PropertyId property) const;
  bool IsPropertySubscribable(BACnetObjectIdentifier object, PropertyId property) const;
  bool IsObjectSubscribable(BACnetObjectIdentifier object) const;
  bool ObjectAndPropertyExists(BACnetObjectIdentifier object, PropertyId property, bool hasArrayIndex,
                               bool listRequired, BACnetStackErrorContainer& error) const;

  bool SetPropertyEnabled(BACnetObjectIdentifier object, PropertyId property, bool enable);
  bool SetPropertyWritable(BACnetObjectIdentifier object, PropertyId property, bool writable);
  bool SetPropertySubscribable(BACnetObjectIdentifier object, PropertyId property, bool subscribable);
  bool SetPropertyByObjectTypeEnabled(ObjectType type, PropertyId property, bool enable);
  bool SetPropertyByObjectTypeWritable(ObjectType type, PropertyId property, bool writable);
  const BACnetDBObject* GetDBObject(BACnetObjectIdentifier object) const;
  // Null, and a log line, for a type of which the device never held an object.
  BACnetStackObjectSetting* GetObjectTypeSetting(ObjectType type);

  // All of these add to the set.
  bool GetProperties(BACnetObjectIdentifier object, PropertySet& properties) const;
  bool GetRequiredProperties(BACnetObjectIdentifier object, PropertySet& properties) const;
  bool GetOptionalProperties(BACnetObjectIdentifier object, PropertySet& properties) const;
  // What ALL, REQUIRED or OPTIONAL stands for.
  bool GetPropertiesForSpecialIdentifier(BACnetObjectIdentifier object, PropertyId special,
                                         PropertySet& properties) const;
  PropertyResult BuildPropertyList(BACnetObjectIdentifier object, const PropertyRead& read) const;

  // Stored values (_Properties.cpp). A refused value stays the caller's.

  bool AddValueToStoreInDB(BACnetObjectIdentifier object, PropertyId property,
                           std::unique_ptr<BACnetAbstractSyntaxType>&& value);
  // Only replaces a value that is stored already.
  bool SetStoredDBValue(BACnetObjectIdentifier object, PropertyId property,
                        std::unique_ptr<BACnetAbstractSyntaxType>&& value);
  const BACnetAbstractSyntaxType* GetStoredDBValue(BACnetObjectIdentifier object, PropertyId property) const {
    return storedValues_.GetValue(object, property);
  }

  // The values that the stack itself owns

  PropertyResult GetGeneratedPropertyValue(BACnetObjectIdentifier object, const BACnetStackCallbacks& callbacks,
                                           const PropertyRead& read);
  PropertyResult SetGeneratedPropertyValue(BACnetObjectIdentifier object, const BACnetStackCallbacks& callbacks,
                                           const PropertyWrite& write);
  PropertyResult RemoveGeneratedPropertyValueElement(BACnetObjectIdentifier object,
                                                     const BACnetStackCallbacks& callbacks,
                                                     const PropertyWrite& elements);

  // Services (_Services.cpp)

  // Also enables the Device properties that the service needs.
  bool SetServiceEnabled(ServicesSupported service, bool enable);
  bool IsConfirmedServiceSupported(ConfirmedService service) const;
  bool IsUnconfirmedServiceSupported(UnconfirmedService service) const;
  const std::bitset<kServicesSupportedBitCount>& GetServicesSupported() const { return servicesSupported_; }

  // DeviceCommunicationControl (_Management.cpp)

  // An end time of 0 is none.
  bool SetDeviceCommunicationControl(EnableDisable state, int64_t endTime = 0);
  bool SetDeviceCommunicationControlForDuration(EnableDisable state, std::optional<uint16_t> minutes,
                                                const BACnetStackCallbacks& callbacks);
  bool HasDeviceCommunicationControlExpired(const BACnetStackCallbacks& callbacks) const;
  bool IsDeviceCommunicationDisabled() const { return communication_.state == EnableDisable::disable; }
  bool IsDeviceCommunicationInitiationDisabled() const {
    return communication_.state == EnableDisable::disableInitiation;
  }
  bool IsDeviceCommunicationControlActive() const { return communication_.state != EnableDisable::enable; }

  // System_Status, backup and restore (_Management.cpp; clause 19.1)

  DeviceStatus GetSystemStatus() const { return systemStatus_; }
  bool SetSystemStatus(DeviceStatus status);
  void EnterBackupSystemStatus();
  // True when the status went back to download-required, as it was before the backup.
  bool RestoreSystemStatusAfterBackup();

  BackupState GetBackupAndRestoreState() const { return backup_.state; }
  bool SetBackupAndRestoreState(BackupState state);
  BackupAndRestoreTimes& GetBackupAndRestoreTimes() { return backup_.times; }
  uint16_t GetBackupFailureTimeout() const { return backup_.times.backupFailureTimeout; }
  void SetBackupAndRestoreDeadline(int64_t deadline) { backup_.deadline = deadline; }
  // The clock was set: a running deadline moves with it.
  void HandleClockAdjustment(int64_t seconds);
  void ClearBackupAndRestore();
  void AbandonBackupOrRestoreProcedure(const BACnetStackCallbacks& callbacks);

  void SaveDatabaseRevision() { backup_.revisionBeforeRestore = databaseRevision_; }
  uint32_t AdvanceDatabaseRevisionAfterRestore() { return databaseRevision_ = backup_.revisionBeforeRestore + 1; }
  // 0 for never.
  int64_t GetLastRestoreTime() const { return backup_.lastRestoreTime; }
  void SetLastRestoreTime(int64_t time) { backup_.lastRestoreTime = time; }

  // Time (_Time.cpp) and the tick (_Loop.cpp)

  // In minutes, daylight saving included: local time is UTC minus the offset.
  int32_t GetUtcOffset(const BACnetStackCallbacks& callbacks);
  int64_t LocalTimeFromUtc(int64_t utc, const BACnetStackCallbacks& callbacks);
  BACnetDateTime GetLocalDateTime(const BACnetStackCallbacks& callbacks);
  // From Local_Date; nothing unless that is a complete date.
  std::optional<LocalDate> GetLocalDate(const BACnetStackCallbacks& callbacks);

  void Loop(const TickArguments& arguments);
  int64_t GetLastTickTime() const { return clock_.lastSecond.value_or(0); }
  uint64_t GetElapsedMilliseconds() const { return clock_.elapsedMilliseconds; }

  // Network Ports

  // Each makes the port's state and enables the properties of its network type.
  bool EnableNetworkPortEthernetProperties(uint32_t instance, const NetworkPortParameters& parameters);
  bool EnableNetworkPortMSTPProperties(uint32_t instance, const NetworkPortParameters& parameters);
  bool EnableNetworkPortIPv4Properties(uint32_t instance, const NetworkPortParameters& parameters);
  bool EnableNetworkPortVirtualProperties(uint32_t instance, const NetworkPortParameters& parameters);
  bool EnableNetworkPortIPv6Properties(uint32_t instance, const NetworkPortParameters& parameters);
  bool EnableNetworkPortSecureConnectProperties(uint32_t instance, const NetworkPortParameters& parameters);

  bool IsNetworkPortOutOfService(uint32_t instance, const BACnetStackCallbacks& callbacks) const;
  bool IsAnySCNetworkPortOutOfService() const;
  bool IsAnySubordinateProxyEnabled() const;
  // Octets that change whenever the device's routing configuration does.
  void AppendRoutingSignature(std::vector<uint8_t>& signature) const;
  bool SetRoutingTables(const std::map<uint16_t, std::vector<BACnetRouterEntry>>& tablesByNetwork, bool routingEnabled);
  bool MakeNetworkNumbersWritable();
  // True under a NetworkPortActiveValuesGuard.
  bool ReportsActiveNetworkPortValues() const { return reportActiveNetworkPortValues_; }

 private:
  friend class NetworkPortActiveValuesGuard;

  // The body of GetGeneratedPropertyValue.
  PropertyResult BuildGeneratedPropertyValue(const ObjectContext& context, const PropertyRead& read);

  static constexpr uint32_t kMaxSubscriptionLifetime = 8 * 60 * 60;  // seconds

  struct CommunicationControl {
    EnableDisable state = EnableDisable::enable;
    int64_t endTime = 0;
    std::optional<uint64_t> endMilliseconds = {};  // takes the place of endTime on a host with that clock
  };

  struct BackupAndRestore {
    BackupState state = BackupState::idle;
    BackupAndRestoreTimes times;
    int64_t deadline = 0;  // 0 for none
    int64_t lastRestoreTime = 0;
    uint32_t revisionBeforeRestore = 0;
    bool downloadWasRequired = false;
  };

  struct TickClock {
    std::optional<int64_t> lastSecond;
    std::optional<uint64_t> lastMillisecond;
    uint64_t elapsedMilliseconds = 0;
  };

  bool CanRenumberDevice(BACnetObjectIdentifier from, BACnetObjectIdentifier to) const;
  bool CanRenumberObject(BACnetObjectIdentifier from, BACnetObjectIdentifier to) const;
  bool ConfigureRecordCount(BACnetObjectIdentifier file, bool writable, FileAccessMethod accessMethod,
                            LogSite site = {});

  ObjectState* AddState(ObjectType type, uint32_t instance, std::unique_ptr<ObjectState> state, const LogSite& site);
  ObjectState* AddAlarmAndEventState(BACnetObjectIdentifier object, std::unique_ptr<ObjectState> state,
                                     const LogSite& site);
  void DeleteObjectState(BACnetObjectIdentifier object);
  void RenumberObjectState(BACnetObjectIdentifier from, BACnetObjectIdentifier to);

  BACnetDBObject* GetOrCreateDBObject(BACnetObjectIdentifier object);
  const BACnetStackObjectSetting* FindTypeSetting(ObjectType type) const;
  const BACnetPropertyProfile* FindTypeProfile(ObjectType type, PropertyId property) const;
  bool IsPerInstanceDisableEffective(BACnetObjectIdentifier object, PropertyId property) const;

  void AbandonBackup(const BACnetStackCallbacks& callbacks);
  void AbandonRestore(const BACnetStackCallbacks& callbacks);

  void AdvanceClock(const TickArguments& arguments);
  void TickStates(const TickArguments& arguments, bool newSecond);

  uint32_t deviceInstance_ = 0;
  uint32_t databaseRevision_ = 0;
  DeviceStatus systemStatus_ = DeviceStatus::operational;
  bool unconfigured_ = false;
  uint8_t nextInvokeId_ = 0;
  bool deviceAddressProxyEnabled_ = false;
  uint32_t maxProxiedIAmsPerSecond_ = 10;
  bool reportActiveNetworkPortValues_ = false;
  std::bitset<kServicesSupportedBitCount> servicesSupported_;
  BACnetDatabaseSettings settings_;
  SegmentationSettings segmentation_;
  CommunicationControl communication_;
  BackupAndRestore backup_;
  TickClock clock_;

  BACnetInterface* interface_ = nullptr;
  std::function<void(uint32_t device, BACnetObjectIdentifier object, PropertyId property)> reportChange_;
  std::function<void(uint32_t oldInstance, uint32_t newInstance)> renumberDataLinks_;
  std::unique_ptr<DeviceTables> tables_;

  ObjectSet objects_;
  std::vector<uint32_t> configurationFiles_;
  std::map<BACnetObjectIdentifier, BACnetDBObject> objectSettings_;
  std::map<ObjectType, BACnetStackObjectSetting> typeSettings_;
  BACnetStackStoredDBObjectPropertyValues storedValues_;

  ObjectStateRegistry states_;
  bool hasTickingStates_ = false;  // or has had: a device with Network Ports alone spends nothing on its tick
  ObjectStateRegistry alarmAndEventStates_;
  std::vector<EventNotificationHook*> eventNotificationHooks_;  // among states_
  ObjectSet pendingAlarmsAndEvents_;
  ObjectSet pendingReliabilityEvaluations_;
  ObjectSet eventReevaluations_;
};

// While it lives, the device's Network Ports read their active values and not their pending ones. Guards nest.
class NetworkPortActiveValuesGuard {
 public:
  explicit NetworkPortActiveValuesGuard(BACnetDBDevice& device)
      : flag_(device.reportActiveNetworkPortValues_), wasSet_(std::exchange(flag_, true)) {}
  NetworkPortActiveValuesGuard(const NetworkPortActiveValuesGuard&) = delete;
  NetworkPortActiveValuesGuard& operator=(const NetworkPortActiveValuesGuard&) = delete;
  ~NetworkPortActiveValuesGuard() { flag_ = wasSet_; }

 private:
  bool& flag_;
  bool wasSet_;
};

}  // namespace QVRBACnetStack
