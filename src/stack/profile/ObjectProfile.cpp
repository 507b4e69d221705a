// The properties of each standard object type, after the object definitions of ASHRAE 135 clause 12. Which of them are
// writable is the stack's own choice, and a device's settings can change it.

#include "stack/profile/ObjectProfile.h"

namespace QVRBACnetStack {
namespace {

using enum PropertyId;

// clang-format off
constexpr ObjectProfile kAnalogInput = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::real}, statusFlags, units})
    .Optional({{covIncrement, Datatype::real}, {deadband, Datatype::real}, deviceType, {highLimit, Datatype::real},
               limitEnable, {lowLimit, Datatype::real}, {maxPresValue, Datatype::real}, {minPresValue, Datatype::real},
               reliability, {resolution, Datatype::real}, updateInterval, reliabilityEvaluationInhibit,
               {interfaceValue, Datatype::optionalReal}, {faultHighLimit, Datatype::real},
               {faultLowLimit, Datatype::real}})
    .IntrinsicReporting();

// presentValue, the limits and covIncrement carry a datatype because their type changes from
// object to object: real here, unsigned for the accumulator, double for the large analog value. An
// output's present value takes prioritized commands in every instance, hence AlwaysCommandable.
// interfaceValue is an optional real, since the value at the physical interface may be null.
constexpr ObjectProfile kAnalogOutput = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::real}, statusFlags, units})
    .Optional({{covIncrement, Datatype::real}, {deadband, Datatype::real}, deviceType, {highLimit, Datatype::real},
               limitEnable, {lowLimit, Datatype::real}, {maxPresValue, Datatype::real}, {minPresValue, Datatype::real},
               reliability, {resolution, Datatype::real}, reliabilityEvaluationInhibit,
               {interfaceValue, Datatype::optionalReal}})
    .IntrinsicReporting()
    .AlwaysCommandable()
    .Writable({presentValue});

// An analog value has no hardware behind it, so deviceType, updateInterval and interfaceValue are
// missing. The standard leaves it to the device whether a value object takes prioritized commands,
// hence Commandable instead of AlwaysCommandable, and no Writable entry for presentValue.
constexpr ObjectProfile kAnalogValue = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::real}, statusFlags, units})
    .Optional({{covIncrement, Datatype::real}, {deadband, Datatype::real}, {highLimit, Datatype::real}, limitEnable,
               {lowLimit, Datatype::real}, {maxPresValue, Datatype::real}, {minPresValue, Datatype::real}, reliability,
               {resolution, Datatype::real}, reliabilityEvaluationInhibit, {faultHighLimit, Datatype::real},
               {faultLowLimit, Datatype::real}})
    .IntrinsicReporting()
    .Commandable();

// An enumerated value has no limits to cross, so the alarm condition is the single state in
// alarmValue. The multi-state profiles use the plural alarmValues, which is a list and a different
// property.
constexpr ObjectProfile kBinaryInput = ObjectProfile()
    .Required({eventState, outOfService, polarity, {presentValue, Datatype::enumerated}, statusFlags})
    .Optional({activeText, alarmValue, changeOfStateCount, changeOfStateTime, deviceType, elapsedActiveTime,
               inactiveText, reliability, timeOfActiveTimeReset, timeOfStateCountReset, reliabilityEvaluationInhibit,
               {interfaceValue, Datatype::optionalBinaryPV}})
    .IntrinsicReporting();

// Event detection for an output compares what was commanded with what came back. That is why
// feedbackValue has the datatype of presentValue and why there is no alarmValue. minimumOffTime
// and minimumOnTime hold a commanded state, which an input does not have.
constexpr ObjectProfile kBinaryOutput = ObjectProfile()
    .Required({eventState, outOfService, polarity, {presentValue, Datatype::enumerated}, statusFlags})
    .Optional({activeText, changeOfStateCount, changeOfStateTime, deviceType, elapsedActiveTime,
               {feedbackValue, Datatype::enumerated}, inactiveText, minimumOffTime, minimumOnTime, reliability,
               timeOfActiveTimeReset, timeOfStateCountReset, reliabilityEvaluationInhibit,
               {interfaceValue, Datatype::optionalBinaryPV}})
    .IntrinsicReporting()
    .AlwaysCommandable()
    .Writable({presentValue});

// Takes alarmValue from the input side and the minimum times from the output side. polarity is
// absent because it relates a logical state to a physical one, and there is no physical side here.
constexpr ObjectProfile kBinaryValue = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::enumerated}, statusFlags})
    .Optional({activeText, alarmValue, changeOfStateCount, changeOfStateTime, elapsedActiveTime, inactiveText,
               minimumOffTime, minimumOnTime, reliability, timeOfActiveTimeReset, timeOfStateCountReset,
               reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Commandable();

// presentValue is true while the current date matches an entry of dateList, so it is derived and
// not offered for writing. As in the other profiles, objectIdentifier, objectName and objectType
// are not in these lists although the standard requires them of every object.
constexpr ObjectProfile kCalendar = ObjectProfile()
    .Required({dateList, {presentValue, Datatype::boolean}});

// action is an array of action lists here but a single enumerated value in the loop profile, so
// the identifier alone does not settle its encoding. Writing presentValue starts the list of that
// number: 2 runs the second list, 0 runs none. valueSource is listed by hand, as in the other
// profiles that name it, because none of them is commandable.
constexpr ObjectProfile kCommand = ObjectProfile()
    .Required({{action, ArrayOf(Datatype::actionList)}, allWritesSuccessful, inProcess,
               {presentValue, Datatype::unsignedInteger}})
    .Optional({actionText, eventState, reliability, statusFlags, reliabilityEvaluationInhibit, valueSource})
    .EventReporting()
    .Writable({presentValue});

// Writable covers time synchronization, backup timeout, audit recipient and similar settings,
// while identity and capability properties such as vendorIdentifier, objectList and
// protocolVersion stay out of it. alignIntervals and intervalOffset shape
// timeSynchronizationInterval, which counts minutes: an aligned interval of 60 with an offset of 5
// sends at five past each hour. apduSegmentTimeout and maxSegmentsAccepted are optional because
// they matter only to a device that segments.
constexpr ObjectProfile kDevice = ObjectProfile()
    .Required({apduTimeout, applicationSoftwareVersion, deviceAddressBinding, firmwareRevision, maxApduLengthAccepted,
               modelName, numberOfApduRetries, objectList, protocolObjectTypesSupported, protocolServicesSupported,
               protocolVersion, segmentationSupported, systemStatus, vendorIdentifier, vendorName, protocolRevision,
               databaseRevision})
    .Optional({activeVtSessions, apduSegmentTimeout, daylightSavingsStatus, eventState, localDate, localTime, location,
               maxInfoFrames, maxManager, reliability, statusFlags, timeSynchronizationRecipients, utcOffset,
               vtClassesSupported, activeCovSubscriptions, backupFailureTimeout, configurationFiles, lastRestoreTime,
               maxSegmentsAccepted, alignIntervals, intervalOffset, lastRestartReason, restartNotificationRecipients,
               timeOfDeviceRestart, timeSynchronizationInterval, utcTimeSynchronizationRecipients, structuredObjectList,
               backupAndRestoreState, backupPreparationTime, restoreCompletionTime, restorePreparationTime,
               reliabilityEvaluationInhibit, serialNumber, activeCovMultipleSubscriptions, deployedProfileLocation,
               auditNotificationRecipient, deviceUuid, deviceAddressProxyTable, authorizationCache, authorizationGroups,
               authorizationPolicy, authorizationScope, authorizationServer, authorizationStatus,
               maxProxiedIAmsPerSecond})
    .EventReporting()
    .Writable({timeSynchronizationRecipients, backupFailureTimeout, alignIntervals, intervalOffset,
               timeSynchronizationInterval, utcTimeSynchronizationRecipients, deployedProfileLocation,
               auditNotificationRecipient, maxProxiedIAmsPerSecond});

// This object exists to report events about a property that objectPropertyReference names, so its
// event properties are mandatory, hence RequiredEventReporting. eventType has to agree with the
// choice held in eventParameters, and faultType with faultParameters.
constexpr ObjectProfile kEventEnrollment = ObjectProfile()
    .Required({eventState, eventType, objectPropertyReference, eventParameters, reliability, statusFlags})
    .Optional({eventAlgorithmInhibit, eventAlgorithmInhibitRef, timeDelayNormal, reliabilityEvaluationInhibit,
               faultParameters, faultType})
    .RequiredEventReporting();

// File contents travel through the AtomicReadFile and AtomicWriteFile services, not through a
// property. archive is writable so that a backup client can mark the file as saved. recordCount is
// optional because it has a meaning only for files accessed by record.
constexpr ObjectProfile kFile = ObjectProfile()
    .Required({archive, fileAccessMethod, fileSize, fileType, modificationDate, readOnly})
    .Optional({recordCount})
    .Writable({archive});

// presentValue is assembled from the properties that listOfGroupMembers names, so it has no
// Writable entry. A read access result names an object but no device; the global group uses device
// references instead.
constexpr ObjectProfile kGroup = ObjectProfile()
    .Required({listOfGroupMembers, {presentValue, ListOf(Datatype::readAccessResult)}});

// action is a single enumerated value here, direct or reverse, unlike the array in the command
// profile. priorityForWriting is the priority at which the loop writes its output to
// manipulatedVariableReference. setpoint, bias and the gain constants occur in this profile alone
// and carry no datatype.
constexpr ObjectProfile kLoop = ObjectProfile()
    .Required({{action, Datatype::enumerated}, controlledVariableReference, controlledVariableUnits,
               controlledVariableValue, eventState, manipulatedVariableReference, outOfService, outputUnits,
               {presentValue, Datatype::real}, priorityForWriting, setpoint, setpointReference, statusFlags})
    .Optional({bias, {covIncrement, Datatype::real}, {deadband, Datatype::real}, derivativeConstant,
               derivativeConstantUnits, errorLimit, integralConstant, integralConstantUnits, maximumOutput,
               minimumOutput, proportionalConstant, proportionalConstantUnits, reliability, updateInterval,
               reliabilityEvaluationInhibit, lowDiffLimit})
    .IntrinsicReporting();

// States count from 1 to numberOfStates, and 0 is not a state. With numberOfStates at 3, stateText
// has three entries and alarmValues and faultValues can usefully hold 1, 2 and 3. The element type
// is spelled out because the life safety profiles use the same two identifiers for lists of
// enumerated values.
constexpr ObjectProfile kMultiStateInput = ObjectProfile()
    .Required({eventState, numberOfStates, outOfService, {presentValue, Datatype::unsignedInteger}, statusFlags})
    .Optional({{alarmValues, ListOf(Datatype::unsignedInteger)}, deviceType,
               {faultValues, ListOf(Datatype::unsignedInteger)}, reliability, stateText, reliabilityEvaluationInhibit,
               {interfaceValue, Datatype::optionalUnsigned}})
    .IntrinsicReporting();

// As with the binary output, an alarm arises when feedbackValue disagrees with the commanded
// state. Both are therefore unsigned, and the alarmValues and faultValues of the input are absent.
constexpr ObjectProfile kMultiStateOutput = ObjectProfile()
    .Required({eventState, numberOfStates, outOfService, {presentValue, Datatype::unsignedInteger}, statusFlags})
    .Optional({deviceType, {feedbackValue, Datatype::unsignedInteger}, reliability, stateText,
               reliabilityEvaluationInhibit, {interfaceValue, Datatype::optionalUnsigned}})
    .IntrinsicReporting()
    .AlwaysCommandable()
    .Writable({presentValue});

// Events of other objects find their recipients through this object. priority and ackRequired each
// hold one entry per transition: to offnormal, to fault and to normal. eventState, reliability and
// statusFlags are optional, as they concern only the object's own faults.
constexpr ObjectProfile kNotificationClass = ObjectProfile()
    .Required({ackRequired, priority, recipientList})
    .Optional({eventState, reliability, statusFlags, reliabilityEvaluationInhibit})
    .EventReporting();

// programChange is the request and programState the outcome, so a client writes the first and
// reads the second. reasonForHalt and descriptionOfHalt explain the same halt, once as a code and
// once as text.
constexpr ObjectProfile kProgram = ObjectProfile()
    .Required({outOfService, programChange, programState, statusFlags})
    .Optional({descriptionOfHalt, eventState, instanceOf, programLocation, reasonForHalt, reliability,
               reliabilityEvaluationInhibit})
    .EventReporting()
    .Writable({programChange});

// presentValue is of any datatype because it takes the type of whatever value is scheduled.
// scheduleDefault applies when no entry is in effect, and priorityForWriting is the priority of
// the writes to the referenced properties. weeklySchedule and exceptionSchedule are each optional,
// but the standard asks for at least one of them.
constexpr ObjectProfile kSchedule = ObjectProfile()
    .Required({effectivePeriod, {listOfObjectPropertyReferences, ListOf(Datatype::deviceObjectPropertyReference)},
               outOfService, {presentValue, Datatype::any}, priorityForWriting, reliability, statusFlags,
               scheduleDefault})
    .Optional({eventState, exceptionSchedule, weeklySchedule, reliabilityEvaluationInhibit, writeEveryScheduledAction})
    .EventReporting();

// The samples are spread over the window: a windowInterval of 900 seconds with windowSamples at 15
// gives one sample every 60 seconds. Changing either starts the statistics afresh, and so does
// writing 0 to attemptedSamples, which is why these three are writable and the results are not.
constexpr ObjectProfile kAveraging = ObjectProfile()
    .Required({objectPropertyReference, attemptedSamples, averageValue, maximumValue, minimumValue, validSamples,
               windowInterval, windowSamples})
    .Optional({maximumValueTimestamp, minimumValueTimestamp, varianceValue})
    .Writable({attemptedSamples, windowInterval, windowSamples});

// Alarms work as for the multi-state input, by lists of states, while deviceType and
// interfaceValue drop out for want of hardware.
constexpr ObjectProfile kMultiStateValue = ObjectProfile()
    .Required({eventState, numberOfStates, outOfService, {presentValue, Datatype::unsignedInteger}, statusFlags})
    .Optional({{alarmValues, ListOf(Datatype::unsignedInteger)}, {faultValues, ListOf(Datatype::unsignedInteger)},
               reliability, stateText, reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Commandable();

// logBuffer has a different record type in each of the four log profiles, and
// logDeviceObjectProperty is one reference here but an array in the multiple log. Writing 0 to
// recordCount empties the buffer; totalRecordCount keeps counting and is not writable. The
// buffer-ready algorithm has no time delay, so the profile uses EventReporting and lists
// eventAlgorithmInhibit and its reference itself, which the profiles with IntrinsicReporting do
// not.
constexpr ObjectProfile kTrendLog = ObjectProfile()
    .Required({eventState, statusFlags, bufferSize, {logBuffer, ListOf(Datatype::logRecord)}, enable, recordCount,
               stopWhenFull, totalRecordCount, loggingType})
    .Optional({reliability, clientCovIncrement, covResubscriptionInterval,
               {logDeviceObjectProperty, Datatype::deviceObjectPropertyReference}, logInterval, notificationThreshold,
               recordsSinceNotification, startTime, stopTime, lastNotifyRecord, alignIntervals, intervalOffset, trigger,
               eventAlgorithmInhibit, eventAlgorithmInhibitRef, reliabilityEvaluationInhibit})
    .EventReporting()
    .Writable({enable, recordCount, logInterval, startTime, stopTime, alignIntervals, intervalOffset});

// trackingValue follows the live state while presentValue may stay latched until a reset, so the
// two share a datatype. maintenanceRequired is enumerated here but boolean for the zone, so the
// pair cannot be copied between the two profiles. A client writes mode, and acceptedModes names
// the values it may take.
constexpr ObjectProfile kLifeSafetyPoint = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::enumerated}, reliability, statusFlags, mode,
               operationExpected, silenced, {trackingValue, Datatype::enumerated}, acceptedModes})
    .Optional({{alarmValues, ListOf(Datatype::enumerated)}, deviceType, {faultValues, ListOf(Datatype::enumerated)},
               units, directReading, {maintenanceRequired, Datatype::enumerated},
               {memberOf, ListOf(Datatype::deviceObjectReference)}, setting, lifeSafetyAlarmValues,
               reliabilityEvaluationInhibit, valueSource, floorNumber})
    .IntrinsicReporting()
    .Writable({mode});

// A zone sums up the points in zoneMembers, so directReading, setting and units, which describe a
// single detector, are absent. maintenanceRequired shrinks to a boolean: it tells that some member
// needs attention, not of what kind.
constexpr ObjectProfile kLifeSafetyZone = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::enumerated}, reliability, statusFlags, mode,
               operationExpected, silenced, {trackingValue, Datatype::enumerated}, zoneMembers, acceptedModes})
    .Optional({{alarmValues, ListOf(Datatype::enumerated)}, deviceType, {faultValues, ListOf(Datatype::enumerated)},
               {maintenanceRequired, Datatype::boolean}, {memberOf, ListOf(Datatype::deviceObjectReference)},
               lifeSafetyAlarmValues, reliabilityEvaluationInhibit, valueSource, floorNumber})
    .IntrinsicReporting()
    .Writable({mode});

// presentValue is a raw count that scale and units turn into a quantity: a count of 250 with a
// scale of 0.1 and kilowatt-hours means 25 kWh. maxPresValue is required because a reader needs it
// to recognize a rollover. highLimit and lowLimit apply to pulseRate, measured over
// limitMonitoringInterval, and not to the count.
constexpr ObjectProfile kAccumulator = ObjectProfile()
    .Required({eventState, {maxPresValue, Datatype::unsignedInteger}, outOfService,
               {presentValue, Datatype::unsignedInteger}, statusFlags, units, scale})
    .Optional({deviceType, {highLimit, Datatype::unsignedInteger}, limitEnable, {lowLimit, Datatype::unsignedInteger},
               reliability, limitMonitoringInterval, loggingObject, loggingRecord, prescale, pulseRate,
               valueBeforeChange, valueSet, valueChangeTime, reliabilityEvaluationInhibit,
               {faultHighLimit, Datatype::unsignedInteger}, {faultLowLimit, Datatype::unsignedInteger}})
    .IntrinsicReporting();

// presentValue is count times scaleFactor: 40 pulses at 0.5 give 20.0. Writing adjustValue takes
// that amount off again, so 5.0 lowers the count by 10 to 30, and countBeforeChange and
// countChangeTime keep a trace of it. adjustValue is real here but signed for the access zone, and
// updateTime is a date and time here but a time stamp for the credential data input.
constexpr ObjectProfile kPulseConverter = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::real}, statusFlags, units,
               {adjustValue, Datatype::real}, count, countBeforeChange, countChangeTime, scaleFactor,
               {updateTime, Datatype::dateTime}})
    .Optional({{covIncrement, Datatype::real}, {deadband, Datatype::real}, {highLimit, Datatype::real}, limitEnable,
               {lowLimit, Datatype::real}, reliability, covPeriod, inputReference, reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Writable({adjustValue});

// Records arrive when events happen and not by sampling, so logInterval, trigger, loggingType and
// the alignment properties of the trend log are absent, both from the lists and from Writable.
constexpr ObjectProfile kEventLog = ObjectProfile()
    .Required({eventState, statusFlags, bufferSize, {logBuffer, ListOf(Datatype::eventLogRecord)}, enable, recordCount,
               stopWhenFull, totalRecordCount})
    .Optional({reliability, notificationThreshold, recordsSinceNotification, startTime, stopTime, lastNotifyRecord,
               eventAlgorithmInhibit, eventAlgorithmInhibitRef, reliabilityEvaluationInhibit})
    .EventReporting()
    .Writable({enable, recordCount, startTime, stopTime});

// presentValue runs parallel to groupMembers: element 3 holds the result for member 3, and
// groupMemberNames follows the same index. memberStatusFlags combines the flags of the members,
// while statusFlags speaks for the group itself. groupMembers holds device references here but
// plain object identifiers in the elevator group.
constexpr ObjectProfile kGlobalGroup = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, ArrayOf(Datatype::propertyAccessResult)}, statusFlags,
               {groupMembers, ArrayOf(Datatype::deviceObjectPropertyReference)}, memberStatusFlags})
    .Optional({reliability, updateInterval, clientCovIncrement, covResubscriptionInterval, groupMemberNames,
               requestedUpdateInterval, covuPeriod, covuRecipients, reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Writable({covuPeriod, covuRecipients});

// All members are sampled together, so logInterval is required here and the COV properties of the
// trend log are missing. The interval counts hundredths of a second: 90000 is 15 minutes, and with
// alignIntervals true and intervalOffset 0 the samples fall on the quarter hours.
constexpr ObjectProfile kTrendLogMultiple = ObjectProfile()
    .Required({eventState, statusFlags, bufferSize, {logBuffer, ListOf(Datatype::logMultipleRecord)},
               {logDeviceObjectProperty, ArrayOf(Datatype::deviceObjectPropertyReference)}, enable, logInterval,
               recordCount, stopWhenFull, totalRecordCount, loggingType})
    .Optional({reliability, notificationThreshold, recordsSinceNotification, startTime, stopTime, lastNotifyRecord,
               alignIntervals, intervalOffset, trigger, eventAlgorithmInhibit, eventAlgorithmInhibitRef,
               reliabilityEvaluationInhibit})
    .EventReporting()
    .Writable({enable, logInterval, recordCount, startTime, stopTime, alignIntervals, intervalOffset});

// A client writes the request through requestedShedLevel, startTime, shedDuration and dutyWindow,
// then reads the outcome from presentValue, expectedShedLevel and actualShedLevel. presentValue is
// the state of the shed request, which is why it is not writable. shedLevelDescriptions follows
// shedLevels index by index.
constexpr ObjectProfile kLoadControl = ObjectProfile()
    .Required({eventState, {presentValue, Datatype::enumerated}, statusFlags, enable, startTime, actualShedLevel,
               dutyWindow, expectedShedLevel, requestedShedLevel, shedDuration, shedLevelDescriptions, shedLevels})
    .Optional({reliability, fullDutyBaseline, stateDescription, reliabilityEvaluationInhibit, valueSource})
    .IntrinsicReporting()
    .Writable({enable, startTime, dutyWindow, requestedShedLevel, shedDuration, shedLevels});

// This object only arranges other objects, so it has no presentValue, no statusFlags and no
// reporting call. The subordinate arrays run parallel to subordinateList: entry 3 of
// subordinateAnnotations describes entry 3 of the list.
constexpr ObjectProfile kStructuredView = ObjectProfile()
    .Required({nodeType, subordinateList})
    .Optional({nodeSubtype, subordinateAnnotations, subordinateNodeTypes, subordinateTags, subordinateRelationships,
               defaultSubordinateRelationship, represents});

// presentValue is a command such as lock or pulse unlock, and doorPulseTime and
// doorExtendedPulseTime say how long a pulse lasts. alarmValues and faultValues are compared with
// doorAlarmState and not with presentValue, so their enumerated elements come from a different
// enumeration.
constexpr ObjectProfile kAccessDoor = ObjectProfile()
    .Required({eventState, outOfService, {presentValue, Datatype::enumerated}, reliability, statusFlags,
               doorExtendedPulseTime, doorOpenTooLongTime, doorPulseTime})
    .Optional({{alarmValues, ListOf(Datatype::enumerated)}, {faultValues, ListOf(Datatype::enumerated)},
               {maintenanceRequired, Datatype::enumerated}, doorAlarmState, doorMembers, doorStatus,
               doorUnlockDelayTime, lockStatus, maskedAlarmValues, securedStatus, reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .AlwaysCommandable()
    .Writable({presentValue});

// presentValue is the remaining time in milliseconds, so 5000 means five seconds to go.
// alarmValues holds timer states, which makes its elements enumerated although presentValue is
// unsigned. On a state change the matching entry of stateChangeValues is written to the referenced
// properties at priorityForWriting.
constexpr ObjectProfile kTimer = ObjectProfile()
    .Required({{presentValue, Datatype::unsignedInteger}, statusFlags, timerRunning, timerState})
    .Optional({{alarmValues, ListOf(Datatype::enumerated)}, eventState,
               {listOfObjectPropertyReferences, ListOf(Datatype::deviceObjectPropertyReference)},
               {maxPresValue, Datatype::unsignedInteger}, {minPresValue, Datatype::unsignedInteger}, outOfService,
               priorityForWriting, reliability, {resolution, Datatype::unsignedInteger},
               {updateTime, Datatype::dateTime}, expirationTime, reliabilityEvaluationInhibit, defaultTimeout,
               initialTimeout, lastStateChange, stateChangeValues})
    .IntrinsicReporting();

// credentialDisable is the switch a client writes; credentialStatus and reasonForDisable show the
// resulting state and its causes, so they are not writable. There is no reporting call, although
// reliability and statusFlags are required.
constexpr ObjectProfile kAccessCredential = ObjectProfile()
    .Required({reliability, statusFlags, activationTime, assignedAccessRights, authenticationFactors, credentialDisable,
               credentialStatus, expirationTime, reasonForDisable, globalIdentifier})
    .Optional({absenteeLimit, belongsTo, daysRemaining, extendedTimeEnable, lastAccessEvent, lastAccessPoint,
               lastUseTime, threatAuthority, traceFlag, usesRemaining, reliabilityEvaluationInhibit,
               authorizationExemptions})
    .Writable({credentialDisable, globalIdentifier});

// activeAuthenticationPolicy picks one of the policies counted by numberOfAuthenticationPolicies,
// and authenticationPolicyList and authenticationPolicyNames share that index. Access events are
// reported without a time delay, so this profile, like the trend log, uses EventReporting and
// lists eventAlgorithmInhibit and its reference by hand.
constexpr ObjectProfile kAccessPoint = ObjectProfile()
    .Required({eventState, outOfService, priorityForWriting, reliability, statusFlags, accessDoors, accessEvent,
               accessEventCredential, accessEventTime, activeAuthenticationPolicy, authenticationStatus,
               authorizationMode, lockout, lockoutRelinquishTime, numberOfAuthenticationPolicies, threatLevel,
               accessEventTag})
    .Optional({accessAlarmEvents, accessEventAuthenticationFactor, accessTransactionEvents, accompanimentTime,
               authenticationPolicyList, authenticationPolicyNames, failedAttemptEvents, failedAttempts,
               failedAttemptsTime, maxFailedAttempts, musterPoint, occupancyCountAdjust, occupancyLowerLimitEnforced,
               occupancyUpperLimitEnforced, transactionNotificationClass, zoneFrom, zoneTo, verificationTime,
               eventAlgorithmInhibit, eventAlgorithmInhibitRef, reliabilityEvaluationInhibit})
    .EventReporting()
    .Writable({activeAuthenticationPolicy, lockout, threatLevel});

// Negative rules take precedence over positive ones, so a credential that matches both is denied.
// Neither rule list is writable by default.
constexpr ObjectProfile kAccessRights = ObjectProfile()
    .Required({reliability, statusFlags, enable, negativeAccessRules, positiveAccessRules, globalIdentifier})
    .Optional({accompaniment, reliabilityEvaluationInhibit})
    .Writable({globalIdentifier});

// memberOf points up to the groups a user belongs to and members points down to the users in a
// group, so both ends of the relation are writable. memberOf is a list here, whereas the audit log
// holds a single reference under the same identifier.
constexpr ObjectProfile kAccessUser = ObjectProfile()
    .Required({reliability, statusFlags, {memberOf, ListOf(Datatype::deviceObjectReference)}, credentials, members,
               userType, globalIdentifier})
    .Optional({userExternalIdentifier, userInformationReference, userName, reliabilityEvaluationInhibit})
    .Writable({memberOf, credentials, members, globalIdentifier});

// adjustValue is signed because it is added to occupancyCount: with 12 people counted, writing -2
// gives 10. The pulse converter subtracts its adjustValue instead. alarmValues holds occupancy
// states and is compared with occupancyState, as this object has no presentValue.
constexpr ObjectProfile kAccessZone = ObjectProfile()
    .Required({eventState, outOfService, reliability, statusFlags, {adjustValue, Datatype::signedInteger}, entryPoints,
               exitPoints, occupancyCount, occupancyCountEnable, occupancyState, globalIdentifier})
    .Optional({{alarmValues, ListOf(Datatype::enumerated)}, credentialsInZone, lastCredentialAdded,
               lastCredentialAddedTime, lastCredentialRemoved, lastCredentialRemovedTime, occupancyLowerLimit,
               occupancyUpperLimit, passbackMode, passbackTimeout, reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Writable({adjustValue, globalIdentifier});

// updateTime is a time stamp here, which may be a time, a sequence number or a date with time,
// while the pulse converter and the timer use a plain date and time. presentValue is the
// credential last read, in one of the supportedFormats; supportedFormatClasses follows that array
// index by index.
constexpr ObjectProfile kCredentialDataInput = ObjectProfile()
    .Required({outOfService, {presentValue, Datatype::authenticationFactor}, reliability, statusFlags,
               {updateTime, Datatype::timeStamp}, supportedFormats})
    .Optional({eventState, supportedFormatClasses, reliabilityEvaluationInhibit})
    .EventReporting();

// alarmValues is an array here, not a list as in the multi-state profiles. bitMask is applied
// before the comparison: a value of 1011 under the mask 1100 becomes 1000, and that is what has to
// equal an alarm value. bitText names the bits by position.
constexpr ObjectProfile kBitstringValue = ObjectProfile()
    .Required({{presentValue, Datatype::bitString}, statusFlags})
    .Optional({{alarmValues, ArrayOf(Datatype::bitString)}, eventState, outOfService, reliability, bitMask, bitText,
               reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Commandable();

// The elements are optional strings, so a slot of alarmValues or faultValues can be null without
// shifting the entries after it.
constexpr ObjectProfile kCharacterstringValue = ObjectProfile()
    .Required({{presentValue, Datatype::characterString}, statusFlags})
    .Optional({{alarmValues, ArrayOf(Datatype::optionalCharacterString)}, eventState,
               {faultValues, ArrayOf(Datatype::optionalCharacterString)}, outOfService, reliability,
               reliabilityEvaluationInhibit})
    .IntrinsicReporting()
    .Commandable();

// Serves both dateValue and datePatternValue, so a change here affects both types. A date has no
// alarm states or limits, hence EventReporting without the intrinsic part.
constexpr ObjectProfile kDateValue = ObjectProfile()
    .Required({{presentValue, Datatype::date}, statusFlags})
    .Optional({eventState, outOfService, reliability, reliabilityEvaluationInhibit})
    .EventReporting()
    .Commandable();

// Serves datetimeValue and datetimePatternValue alike. isUtc tells whether the value is in UTC or
// local time, a question the plain date and time values leave open.
constexpr ObjectProfile kDatetimeValue = ObjectProfile()
    .Required({{presentValue, Datatype::dateTime}, statusFlags})
    .Optional({eventState, outOfService, reliability, isUtc, reliabilityEvaluationInhibit})
    .EventReporting()
    .Commandable();

// The limits are signed like presentValue, but deadband and covIncrement are distances and
// therefore unsigned. With highLimit at -5 and deadband at 2, the alarm begins above -5 and ends
// below -7.
constexpr ObjectProfile kIntegerValue = ObjectProfile()
    .Required({{presentValue, Datatype::signedInteger}, statusFlags, units})
    .Optional({{covIncrement, Datatype::unsignedInteger}, {deadband, Datatype::unsignedInteger}, eventState,
               {highLimit, Datatype::signedInteger}, limitEnable, {lowLimit, Datatype::signedInteger},
               {maxPresValue, Datatype::signedInteger}, {minPresValue, Datatype::signedInteger}, outOfService,
               reliability, {resolution, Datatype::signedInteger}, reliabilityEvaluationInhibit,
               {faultHighLimit, Datatype::signedInteger}, {faultLowLimit, Datatype::signedInteger}})
    .IntrinsicReporting()
    .Commandable();

// Everything compared with presentValue is a double as well, so no precision is lost at the
// limits. Real and double have different application tags in the encoding, so these pairs cannot
// be borrowed from the analog value.
constexpr ObjectProfile kLargeAnalogValue = ObjectProfile()
    .Required({{presentValue, Datatype::doubleReal}, statusFlags, units})
    .Optional({{covIncrement, Datatype::doubleReal}, {deadband, Datatype::doubleReal}, eventState,
               {highLimit, Datatype::doubleReal}, limitEnable, {lowLimit, Datatype::doubleReal},
               {maxPresValue, Datatype::doubleReal}, {minPresValue, Datatype::doubleReal}, outOfService, reliability,
               {resolution, Datatype::doubleReal}, reliabilityEvaluationInhibit, {faultHighLimit, Datatype::doubleReal},
               {faultLowLimit, Datatype::doubleReal}})
    .IntrinsicReporting()
    .Commandable();

// Commandable like the other value objects, but without a reporting call, unlike the date and time
// values.
constexpr ObjectProfile kOctetstringValue = ObjectProfile()
    .Required({{presentValue, Datatype::octetString}, statusFlags})
    .Optional({eventState, outOfService, reliability, reliabilityEvaluationInhibit})
    .Commandable();

// Matches the integer value property by property; only the signed datatypes turn unsigned, as the
// value cannot go below zero. A property added to one profile most likely belongs in the other
// too.
constexpr ObjectProfile kPositiveIntegerValue = ObjectProfile()
    .Required({{presentValue, Datatype::unsignedInteger}, statusFlags, units})
    .Optional({{covIncrement, Datatype::unsignedInteger}, {deadband, Datatype::unsignedInteger}, eventState,
               {highLimit, Datatype::unsignedInteger}, limitEnable, {lowLimit, Datatype::unsignedInteger},
               {maxPresValue, Datatype::unsignedInteger}, {minPresValue, Datatype::unsignedInteger}, outOfService,
               reliability, {resolution, Datatype::unsignedInteger}, reliabilityEvaluationInhibit,
               {faultHighLimit, Datatype::unsignedInteger}, {faultLowLimit, Datatype::unsignedInteger}})
    .IntrinsicReporting()
    .Commandable();

// Serves timeValue and timePatternValue alike, with the same lists as the date value.
constexpr ObjectProfile kTimeValue = ObjectProfile()
    .Required({{presentValue, Datatype::time}, statusFlags})
    .Optional({eventState, outOfService, reliability, reliabilityEvaluationInhibit})
    .EventReporting()
    .Commandable();

// recipientList is the lasting configuration, while entries in subscribedRecipients are
// subscriptions that run out, so the latter is open to clients that renew them. With
// localForwardingOnly true, only notifications raised in this device are passed on.
constexpr ObjectProfile kNotificationForwarder = ObjectProfile()
    .Required({outOfService, recipientList, reliability, statusFlags, localForwardingOnly, processIdentifierFilter,
               subscribedRecipients})
    .Optional({reliabilityEvaluationInhibit, portFilter})
    .Writable({subscribedRecipients, portFilter});

// presentValue identifies the object that raised the latest alert. Reporting is the whole purpose
// of this object, so its event properties are mandatory as for the event enrollment, and there are
// no statusFlags.
constexpr ObjectProfile kAlertEnrollment = ObjectProfile()
    .Required({eventState, {presentValue, Datatype::objectIdentifier}})
    .Optional({eventAlgorithmInhibit, eventAlgorithmInhibitRef})
    .RequiredEventReporting();

// A write to presentValue is passed on to every referenced property, and channelValue is a choice
// so that it can carry values of different types. The channel keeps lastPriority but no array of
// priorities, so it is not commandable, and this is the only profile to call AuditedByPriority.
// The references form an array here but a list for the schedule and the timer.
constexpr ObjectProfile kChannel = ObjectProfile()
    .Required({{listOfObjectPropertyReferences, ArrayOf(Datatype::deviceObjectPropertyReference)}, outOfService,
               {presentValue, Datatype::channelValue}, statusFlags, channelNumber, controlGroups, lastPriority,
               writeStatus})
    .Optional({eventState, reliability, reliabilityEvaluationInhibit, valueSource})
    .EventReporting()
    .AuditedByPriority()
    .Writable({listOfObjectPropertyReferences, presentValue, channelNumber, controlGroups});

// presentValue is the target level in percent and trackingValue the level at this moment, which
// differ during a fade or ramp. defaultRampRate is in percent per second: at 20, going from 20 to
// 80 takes three seconds. lightingCommand is writable beside presentValue because fades, ramps and
// steps are started through it.
constexpr ObjectProfile kLightingOutput = ObjectProfile()
    .Required({outOfService, {presentValue, Datatype::real}, statusFlags, {trackingValue, Datatype::real},
               blinkWarnEnable, defaultFadeTime, {defaultRampRate, Datatype::real},
               {defaultStepIncrement, Datatype::real}, egressTime, inProgress, lightingCommand,
               lightingCommandDefaultPriority, egressActive, defaultOnValue, lastOnValue})
    .Optional({{covIncrement, Datatype::real}, eventState, {feedbackValue, Datatype::real}, reliability,
               reliabilityEvaluationInhibit, instantaneousPower, maxActualValue, minActualValue, power, transition,
               colorOverride, colorReference, overrideColorReference, highEndTrim, lowEndTrim, trimFadeTime})
    .EventReporting()
    .AlwaysCommandable()
    .Writable({presentValue, lightingCommand, colorOverride});

// presentValue has its own datatype because it knows more than off and on, for example the warn
// commands that announce a switch-off. feedbackValue shares that type. strikeCount and
// timeOfStrikeCountReset belong together: the count is meaningful only from that time on.
constexpr ObjectProfile kBinaryLightingOutput = ObjectProfile()
    .Required({outOfService, {presentValue, Datatype::binaryLightingPV}, statusFlags, blinkWarnEnable, egressTime,
               egressActive})
    .Optional({elapsedActiveTime, eventState, {feedbackValue, Datatype::binaryLightingPV}, polarity, reliability,
               timeOfActiveTimeReset, reliabilityEvaluationInhibit, power, strikeCount, timeOfStrikeCountReset,
               colorOverride, colorReference, overrideColorReference})
    .EventReporting()
    .AlwaysCommandable()
    .Writable({presentValue, colorOverride});

// The optional list spans all kinds of data link, among them IPv4, IPv6, MS/TP and BACnet/SC, and
// a given port uses those that suit its networkType. Changed settings may wait for activation,
// which changesPending shows. The port's own addressing, such as ipAddress, ipSubnetMask and
// networkNumber, is not writable by default, while the hub URIs, timeouts and broadcast table are.
constexpr ObjectProfile kNetworkPort = ObjectProfile()
    .Required({outOfService, reliability, statusFlags, changesPending, networkType, protocolLevel})
    .Optional({eventState, maxInfoFrames, maxManager, autoSubordinateDiscovery, manualSubordinateAddressBinding,
               subordinateAddressBinding, subordinateProxyEnable, reliabilityEvaluationInhibit, apduLength, ipAddress,
               ipDefaultGateway, ipDhcpEnable, ipDhcpLeaseTime, ipDhcpLeaseTimeRemaining, ipDhcpServer, ipDnsServer,
               bacnetIpGlobalAddress, bacnetIpMode, bacnetIpMulticastAddress, bacnetIpNatTraversal, ipSubnetMask,
               bacnetIpUdpPort, bbmdAcceptFdRegistrations, bbmdBroadcastDistributionTable, bbmdForeignDeviceTable,
               command, fdBbmdAddress, fdSubscriptionLifetime, linkSpeed, linkSpeeds, linkSpeedAutonegotiate,
               macAddress, networkInterfaceName, networkNumber, networkNumberQuality, routingTable,
               virtualMacAddressTable, bacnetIpv6Mode, ipv6Address, ipv6PrefixLength, bacnetIpv6UdpPort,
               ipv6DefaultGateway, bacnetIpv6MulticastAddress, ipv6DnsServer, ipv6AutoAddressingEnable,
               ipv6DhcpLeaseTime, ipv6DhcpLeaseTimeRemaining, ipv6DhcpServer, ipv6ZoneIndex, referencePort,
               additionalReferencePorts, certificateSigningRequestFile, commandValidationResult, issuerCertificateFiles,
               maxBvlcLengthAccepted, maxNpduLengthAccepted, operationalCertificateFile, currentHealth,
               scConnectWaitTimeout, scDirectConnectAcceptEnable, scDirectConnectAcceptUris, scDirectConnectBinding,
               scDirectConnectConnectionStatus, scDirectConnectInitiateEnable, scDisconnectWaitTimeout,
               scFailedConnectionRequests, scFailoverHubConnectionStatus, scFailoverHubUri, scHubConnectorState,
               scHubFunctionAcceptUris, scHubFunctionBinding, scHubFunctionConnectionStatus, scHubFunctionEnable,
               scHeartbeatTimeout, scPrimaryHubConnectionStatus, scPrimaryHubUri, scMaximumReconnectTime,
               scMinimumReconnectTime, deviceAddressProxyEnable, deviceAddressProxyTimeout})
    .EventReporting()
    .Writable({bacnetIpGlobalAddress, bacnetIpMulticastAddress, bacnetIpNatTraversal, bbmdAcceptFdRegistrations,
               bbmdBroadcastDistributionTable, command, maxBvlcLengthAccepted, maxNpduLengthAccepted,
               scConnectWaitTimeout, scDirectConnectAcceptEnable, scDirectConnectInitiateEnable,
               scDisconnectWaitTimeout, scFailoverHubUri, scHeartbeatTimeout, scPrimaryHubUri, scMaximumReconnectTime,
               scMinimumReconnectTime, deviceAddressProxyEnable, deviceAddressProxyTimeout});

// groupMembers holds plain object identifiers because the lifts or escalators of a group live in
// the same device; the global group uses device references under the same identifier.
// landingCallControl takes a new call and landingCalls shows the active ones.
constexpr ObjectProfile kElevatorGroup = ObjectProfile()
    .Required({{groupMembers, ArrayOf(Datatype::objectIdentifier)}, groupId, machineRoomId})
    .Optional({groupMode, landingCalls, landingCallControl});

// The alarm comes from passengerAlarm, so there are no alarm values or limits to list.
// elevatorGroup points back to the group that names this object in its groupMembers. faultSignals
// is optional here but required for a lift.
constexpr ObjectProfile kEscalator = ObjectProfile()
    .Required({outOfService, statusFlags, elevatorGroup, groupId, installationId, operationDirection, passengerAlarm})
    .Optional({eventState, reliability, reliabilityEvaluationInhibit, energyMeter, energyMeterRef, escalatorMode,
               faultSignals, powerMode})
    .IntrinsicReporting();

// The car door properties are arrays with one entry per door, so carDoorStatus, carDoorCommand and
// carDoorText share an index. Floors are numbered from the bottom, and floorText turns the number
// into a label: a carPosition of 3 is shown by entry 3. higherDeck and lowerDeck link the cars of
// a multi-deck lift.
constexpr ObjectProfile kLift = ObjectProfile()
    .Required({outOfService, statusFlags, carDoorStatus, carMovingDirection, carPosition, elevatorGroup, faultSignals,
               groupId, installationId, passengerAlarm})
    .Optional({eventState, reliability, reliabilityEvaluationInhibit, assignedLandingCalls, carAssignedDirection,
               carDoorCommand, carDoorText, carDoorZone, carDriveStatus, carLoad, carLoadUnits, carMode, energyMeter,
               energyMeterRef, floorText, higherDeck, landingDoorStatus, lowerDeck, makingCarCall, nextStoppingFloor,
               registeredCarCall})
    .IntrinsicReporting();

// presentValue selects the stage: with stage limits of 30, 60 and 100, a value of 45 makes
// presentStage 2, leaving deadbands aside. The stage's outputs are then written to
// targetReferences at priorityForWriting. minPresValue and maxPresValue are required since they
// bound the range that the stages divide.
constexpr ObjectProfile kStaging = ObjectProfile()
    .Required({eventState, {maxPresValue, Datatype::real}, {minPresValue, Datatype::real}, outOfService,
               {presentValue, Datatype::real}, priorityForWriting, reliability, statusFlags, units, presentStage,
               stages, targetReferences})
    .Optional({{covIncrement, Datatype::real}, reliabilityEvaluationInhibit, valueSource, defaultPresentValue,
               stageNames})
    .EventReporting()
    .Writable({presentValue});

// memberOf is the one parent log to which records are forwarded, and deleteOnForward decides
// whether they are then removed here. Unlike the other three logs, this one has no stopWhenFull
// and does not offer recordCount for writing, so a client cannot empty the audit trail that way by
// default.
constexpr ObjectProfile kAuditLog = ObjectProfile()
    .Required({eventState, statusFlags, bufferSize, {logBuffer, ListOf(Datatype::auditLogRecord)}, enable, recordCount,
               totalRecordCount})
    .Optional({issueConfirmedNotifications, reliability, {memberOf, Datatype::deviceObjectReference},
               reliabilityEvaluationInhibit, deleteOnForward})
    .EventReporting()
    .Writable({enable});

// auditPriorityFilter is a bit string with one bit for each of the 16 write priorities.
// Notifications may be held back to be sent together: maximumSendDelay limits the wait, and
// writing sendNow ends it early, so both are writable.
constexpr ObjectProfile kAuditReporter = ObjectProfile()
    .Required({eventState, issueConfirmedNotifications, reliability, statusFlags, auditSourceReporter, auditLevel,
               {auditPriorityFilter, Datatype::bitString}, auditableOperations})
    .Optional({reliabilityEvaluationInhibit, maximumSendDelay, monitoredObjects, sendNow})
    .EventReporting()
    .Writable({maximumSendDelay, sendNow});

// presentValue is the target color as an xy pair and trackingValue the color during a fade.
// colorCommand starts fades, so it is writable too. The object is not commandable and has neither
// statusFlags nor a reporting call.
constexpr ObjectProfile kColor = ObjectProfile()
    .Required({{presentValue, Datatype::xyColor}, {trackingValue, Datatype::xyColor}, defaultFadeTime, inProgress,
               defaultColor, colorCommand})
    .Optional({transition, valueSource})
    .Writable({presentValue, colorCommand});

// Temperatures are whole kelvins, so defaultRampRate and defaultStepIncrement are unsigned here,
// while the lighting output has them as real percentages. At a rate of 100, going from 3000 to
// 4000 takes ten seconds.
constexpr ObjectProfile kColorTemperature = ObjectProfile()
    .Required({{presentValue, Datatype::unsignedInteger}, {trackingValue, Datatype::unsignedInteger}, defaultFadeTime,
               {defaultRampRate, Datatype::unsignedInteger}, {defaultStepIncrement, Datatype::unsignedInteger},
               inProgress, defaultColorTemperature, colorCommand})
    .Optional({{maxPresValue, Datatype::unsignedInteger}, {minPresValue, Datatype::unsignedInteger}, transition,
               valueSource})
    .Writable({presentValue, colorCommand});

}  // namespace

// The profiles are constants with static storage, so the returned pointer stays valid for the
// whole run, is not owned by the caller and is the same on each call for a type. A new profile
// stays out of reach until it gets a case here.
const ObjectProfile* ObjectProfile::Of(ObjectType type) {
  // There is no default label, so a compiler that checks switches over enumerations can name a
  // type left out.
  switch (type) {
    case ObjectType::analogInput: return &kAnalogInput;
    case ObjectType::analogOutput: return &kAnalogOutput;
    case ObjectType::analogValue: return &kAnalogValue;
    case ObjectType::binaryInput: return &kBinaryInput;
    case ObjectType::binaryOutput: return &kBinaryOutput;
    case ObjectType::binaryValue: return &kBinaryValue;
    case ObjectType::calendar: return &kCalendar;
    case ObjectType::command: return &kCommand;
    case ObjectType::device: return &kDevice;
    case ObjectType::eventEnrollment: return &kEventEnrollment;
    case ObjectType::file: return &kFile;
    case ObjectType::group: return &kGroup;
    case ObjectType::loop: return &kLoop;
    case ObjectType::multiStateInput: return &kMultiStateInput;
    case ObjectType::multiStateOutput: return &kMultiStateOutput;
    case ObjectType::notificationClass: return &kNotificationClass;
    case ObjectType::program: return &kProgram;
    case ObjectType::schedule: return &kSchedule;
    case ObjectType::averaging: return &kAveraging;
    case ObjectType::multiStateValue: return &kMultiStateValue;
    case ObjectType::trendLog: return &kTrendLog;
    case ObjectType::lifeSafetyPoint: return &kLifeSafetyPoint;
    case ObjectType::lifeSafetyZone: return &kLifeSafetyZone;
    case ObjectType::accumulator: return &kAccumulator;
    case ObjectType::pulseConverter: return &kPulseConverter;
    case ObjectType::eventLog: return &kEventLog;
    case ObjectType::globalGroup: return &kGlobalGroup;
    case ObjectType::trendLogMultiple: return &kTrendLogMultiple;
    case ObjectType::loadControl: return &kLoadControl;
    case ObjectType::structuredView: return &kStructuredView;
    case ObjectType::accessDoor: return &kAccessDoor;
    case ObjectType::timer: return &kTimer;
    case ObjectType::accessCredential: return &kAccessCredential;
    case ObjectType::accessPoint: return &kAccessPoint;
    case ObjectType::accessRights: return &kAccessRights;
    case ObjectType::accessUser: return &kAccessUser;
    case ObjectType::accessZone: return &kAccessZone;
    case ObjectType::credentialDataInput: return &kCredentialDataInput;
    case ObjectType::bitstringValue: return &kBitstringValue;
    case ObjectType::characterstringValue: return &kCharacterstringValue;
    // The pattern type falls through to the plain one, here and for the two pairs below. Both give
    // the same pointer, so a caller that must know whether wildcards are allowed has to look at
    // the type and not at the profile.
    case ObjectType::datePatternValue:
    case ObjectType::dateValue: return &kDateValue;
    case ObjectType::datetimePatternValue:
    case ObjectType::datetimeValue: return &kDatetimeValue;
    case ObjectType::integerValue: return &kIntegerValue;
    case ObjectType::largeAnalogValue: return &kLargeAnalogValue;
    case ObjectType::octetstringValue: return &kOctetstringValue;
    case ObjectType::positiveIntegerValue: return &kPositiveIntegerValue;
    case ObjectType::timePatternValue:
    case ObjectType::timeValue: return &kTimeValue;
    case ObjectType::notificationForwarder: return &kNotificationForwarder;
    case ObjectType::alertEnrollment: return &kAlertEnrollment;
    case ObjectType::channel: return &kChannel;
    case ObjectType::lightingOutput: return &kLightingOutput;
    case ObjectType::binaryLightingOutput: return &kBinaryLightingOutput;
    case ObjectType::networkPort: return &kNetworkPort;
    case ObjectType::elevatorGroup: return &kElevatorGroup;
    case ObjectType::escalator: return &kEscalator;
    case ObjectType::lift: return &kLift;
    case ObjectType::staging: return &kStaging;
    case ObjectType::auditLog: return &kAuditLog;
    case ObjectType::auditReporter: return &kAuditReporter;
    case ObjectType::color: return &kColor;
    case ObjectType::colorTemperature: return &kColorTemperature;
  }
  // Reached for every number without a case, such as a proprietary type from 128 upward, so
  // callers have to test for null before using the profile.
  return nullptr;
}
// clang-format on

}  // namespace QVRBACnetStack
