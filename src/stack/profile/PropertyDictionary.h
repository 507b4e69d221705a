/*
 * Builds, at compile time, a table from each listed property to its datatype and its shape as a
 * single value, an array or a list. ObjectProfile::Row looks a property up here when a row names
 * no type of its own, and ObjectProfile::Add copies the result into the profile of the object
 * type. An entry with Datatype::null means that the dictionary has no type, and Add then throws,
 * which stops a compile-time build. A change of a row here therefore reaches every object type
 * that names the property without its own type.
 */
#pragma once

#include <initializer_list>

#include "stack/encoding/Datatype.h"
#include "stack/profile/PropertyTable.h"

namespace QVRBACnetStack {

// The type of a property's value: one value of a datatype, or an array or a list of them.
struct PropertyType {
  // Not explicit, so that a bare Datatype can stand where a PropertyType is wanted, as in
  // define(Datatype::date, ...) or in a Row that brings its own type. The defaults make that a
  // single value, and with no argument at all they make the null entry that stands for "no type".
  constexpr PropertyType(Datatype element = Datatype::null, bool array = false, bool list = false)
      : datatype(element), isArray(array), isList(list) {}

  // For an array or a list this is the datatype of one element: stateText holds characterString
  // here and has isArray set. Datatype::null marks a missing type.
  Datatype datatype;
  // Ends up in the profile, where GetDatatype asks for it to decide whether an array index
  // matters.
  bool isArray;
  // A list has no element index in BACnet, so a list must not be marked as an array, or index 0
  // would be taken for a request for its size.
  bool isList;
};

// Takes the datatype of an element, not of the whole. The priorityArray row is the exception, and
// GetDatatype handles it by name.
constexpr PropertyType ArrayOf(Datatype element) { return {element, /*array=*/true, /*list=*/false}; }
constexpr PropertyType ListOf(Datatype element) { return {element, /*array=*/false, /*list=*/true}; }

// The type of every property that has the same type in all object types that have it.
inline constexpr PropertyTable<PropertyType> kPropertyDictionary = [] {
  using enum PropertyId;
  // Properties whose type depends on the object type stay out of the table. presentValue,
  // relinquishDefault and auditPriorityFilter are such cases: their rows must state a type, and
  // ObjectProfile takes that of relinquishDefault from presentValue.
  PropertyTable<PropertyType> dictionary;
  const auto define = [&](PropertyType type, std::initializer_list<PropertyId> properties) {
    // A plain assignment: a property named in two calls would silently keep the type of the later
    // one, so look for an existing row before adding a property.
    for (const PropertyId property : properties) dictionary[property] = type;
  };

  // clang-format off
  define(Datatype::boolean, {alignIntervals, allWritesSuccessful, archive, auditSourceReporter,
      autoSubordinateDiscovery, bacnetIpNatTraversal, bbmdAcceptFdRegistrations, blinkWarnEnable, carDoorZone,
      changesPending, colorOverride, daylightSavingsStatus, deleteOnForward, deviceAddressProxyEnable, egressActive,
      enable, eventAlgorithmInhibit, eventDetectionEnable, extendedTimeEnable, inProcess, ipDhcpEnable,
      ipv6AutoAddressingEnable, isUtc, issueConfirmedNotifications, linkSpeedAutonegotiate, localForwardingOnly,
      lockout, musterPoint, occupancyCountAdjust, occupancyCountEnable, occupancyLowerLimitEnforced,
      occupancyUpperLimitEnforced, outOfService, passengerAlarm, powerMode, readOnly, reliabilityEvaluationInhibit,
      scDirectConnectAcceptEnable, scDirectConnectInitiateEnable, scHubFunctionEnable, sendNow, stopWhenFull,
      subordinateProxyEnable, timerRunning, traceFlag, trigger, writeEveryScheduledAction});

  // Numbers that merely identify something belong here too, such as vendorIdentifier and
  // notificationClass. A property that names a BACnet object goes under objectIdentifier or a
  // reference type instead.
  define(Datatype::unsignedInteger, {absenteeLimit, accessEventTag, accompanimentTime, activeAuthenticationPolicy,
      apduLength, apduSegmentTimeout, apduTimeout, attemptedSamples, backupFailureTimeout, backupPreparationTime,
      bacnetIpUdpPort, bacnetIpv6UdpPort, bufferSize, carPosition, changeOfStateCount, channelNumber, count,
      countBeforeChange, covPeriod, covResubscriptionInterval, covuPeriod, databaseRevision, defaultColorTemperature,
      defaultFadeTime, defaultTimeout, deviceAddressProxyTimeout, doorExtendedPulseTime, doorOpenTooLongTime,
      doorPulseTime, doorUnlockDelayTime, dutyWindow, egressTime, elapsedActiveTime, failedAttempts, failedAttemptsTime,
      fdSubscriptionLifetime, fileSize, floorNumber, globalIdentifier, groupId, initialTimeout, installationId,
      intervalOffset, ipDhcpLeaseTime, ipDhcpLeaseTimeRemaining, ipv6DhcpLeaseTime, ipv6DhcpLeaseTimeRemaining,
      ipv6PrefixLength, lastNotifyRecord, lastPriority, lightingCommandDefaultPriority, limitMonitoringInterval,
      lockoutRelinquishTime, logInterval, maxApduLengthAccepted, maxBvlcLengthAccepted, maxFailedAttempts,
      maxInfoFrames, maxManager, maxNpduLengthAccepted, maxProxiedIAmsPerSecond, maxSegmentsAccepted, maximumSendDelay,
      minimumOffTime, minimumOnTime, networkNumber, nextStoppingFloor, notificationClass, notificationThreshold,
      numberOfApduRetries, numberOfAuthenticationPolicies, numberOfStates, occupancyCount, occupancyLowerLimit,
      occupancyUpperLimit, passbackTimeout, presentStage, priorityForWriting, protocolRevision, protocolVersion,
      pulseRate, recordCount, recordsSinceNotification, referencePort, requestedUpdateInterval, restoreCompletionTime,
      restorePreparationTime, scConnectWaitTimeout, scDisconnectWaitTimeout, scHeartbeatTimeout, scMaximumReconnectTime,
      scMinimumReconnectTime, setting, shedDuration, strikeCount, threatAuthority, threatLevel, timeDelay,
      timeDelayNormal, timeSynchronizationInterval, totalRecordCount, transactionNotificationClass, trimFadeTime,
      updateInterval, validSamples, valueBeforeChange, valueSet, vendorIdentifier, verificationTime, windowInterval,
      windowSamples});
  // The size of an array is unsigned as well, so for these properties GetDatatype gives
  // unsignedInteger for index 0 and for index 1 alike.
  define(ArrayOf(Datatype::unsignedInteger), {authorizationGroups, controlGroups, makingCarCall, priority, shedLevels,
      supportedFormatClasses});
  define(ListOf(Datatype::unsignedInteger), {additionalReferencePorts});

  // Signed because the value can fall below zero, as utcOffset does on one side of the prime
  // meridian.
  define(Datatype::signedInteger, {daysRemaining, usesRemaining, utcOffset});

  define(Datatype::real, {averageValue, bias, carLoad, controlledVariableValue, defaultOnValue, defaultPresentValue,
      derivativeConstant, directReading, energyMeter, errorLimit, fullDutyBaseline, highEndTrim, instantaneousPower,
      integralConstant, lastOnValue, linkSpeed, lowEndTrim, maxActualValue, maximumOutput, maximumValue, minActualValue,
      minimumOutput, minimumValue, power, proportionalConstant, scaleFactor, setpoint, varianceValue});
  // Differs by one letter from linkSpeed, which is a single real in the row above.
  define(ArrayOf(Datatype::real), {linkSpeeds});

  // Addresses are raw octets, not text. Those that carry a port or may be a host name have the
  // type hostNPort further down.
  define(Datatype::octetString, {bacnetIpMulticastAddress, bacnetIpv6MulticastAddress, deviceUuid, ipAddress,
      ipDefaultGateway, ipDhcpServer, ipSubnetMask, ipv6Address, ipv6DefaultGateway, ipv6DhcpServer, macAddress});
  define(ArrayOf(Datatype::octetString), {ipDnsServer, ipv6DnsServer});

  // ipv6ZoneIndex is text in spite of its name, and the hub URIs are plain strings too.
  define(Datatype::characterString, {activeText, applicationSoftwareVersion, deployedProfileLocation, description,
      descriptionOfHalt, deviceType, fileType, firmwareRevision, inactiveText, instanceOf, ipv6ZoneIndex, location,
      modelName, networkInterfaceName, nodeSubtype, objectName, profileLocation, profileName, programLocation,
      scDirectConnectBinding, scFailoverHubUri, scHubFunctionBinding, scPrimaryHubUri, serialNumber, stateDescription,
      userExternalIdentifier, userInformationReference, userName, vendorName});
  define(ArrayOf(Datatype::characterString), {actionText, authenticationPolicyNames, bitText, carDoorText,
      eventMessageTexts, eventMessageTextsConfig, floorText, groupMemberNames, scDirectConnectAcceptUris,
      scHubFunctionAcceptUris, shedLevelDescriptions, stageNames, stateText, subordinateAnnotations});

  // A bit string is one value, not an array of bits, so an index given with eventEnable is ignored
  // and the answer stays bitString.
  define(Datatype::bitString, {ackRequired, ackedTransitions, auditableOperations, bitMask, eventEnable, limitEnable,
      memberStatusFlags, protocolObjectTypesSupported, protocolServicesSupported, statusFlags});

  // The table records just that the value is enumerated, not which enumeration it belongs to:
  // units and objectType get the same entry.
  define(Datatype::enumerated, {accessEvent, alarmValue, auditLevel, authenticationStatus, authorizationMode,
      backupAndRestoreState, bacnetIpMode, bacnetIpv6Mode, carAssignedDirection, carDriveStatus, carLoadUnits, carMode,
      carMovingDirection, command, controlledVariableUnits, credentialDisable, credentialStatus,
      defaultSubordinateRelationship, derivativeConstantUnits, doorAlarmState, doorStatus, escalatorMode, eventState,
      eventType, faultType, fileAccessMethod, groupMode, inProgress, integralConstantUnits, lastAccessEvent,
      lastRestartReason, lastStateChange, lockStatus, loggingType, mode, networkNumberQuality, networkType, nodeType,
      notifyType, objectType, occupancyState, operationDirection, operationExpected, outputUnits, passbackMode,
      polarity, programChange, programState, proportionalConstantUnits, protocolLevel, reasonForHalt, reliability,
      scHubConnectorState, securedStatus, segmentationSupported, silenced, systemStatus, timerState, transition, units,
      userType, writeStatus});
  // propertyList is an array, so index 0 asks for the number of properties.
  define(ArrayOf(Datatype::enumerated), {carDoorCommand, carDoorStatus, propertyList, subordinateNodeTypes,
      subordinateRelationships});
  // These are lists, so an index has no effect. A value added to or removed from one is read by
  // the same element datatype.
  define(ListOf(Datatype::enumerated), {acceptedModes, accessAlarmEvents, accessTransactionEvents,
      authorizationExemptions, failedAttemptEvents, faultSignals, lifeSafetyAlarmValues, maskedAlarmValues,
      reasonForDisable, vtClassesSupported});

  define(Datatype::date, {localDate});

  define(Datatype::time, {localTime});

  // A bare identifier has no room for a device. References that may point into another device use
  // deviceObjectReference below.
  define(Datatype::objectIdentifier, {certificateSigningRequestFile, colorReference, elevatorGroup, higherDeck,
      loggingObject, lowerDeck, machineRoomId, objectIdentifier, operationalCertificateFile, overrideColorReference});
  // objectList is an array in spite of its name, which lets it be read element by element.
  define(ArrayOf(Datatype::objectIdentifier), {configurationFiles, issuerCertificateFiles, objectList,
      structuredObjectList});

  // A time stamp may be a time, a sequence number or a date with time, so it is not
  // interchangeable with the dateTime properties below.
  define(Datatype::timeStamp, {accessEventTime, lastCommandTime, lastRestoreTime, timeOfDeviceRestart});
  define(ArrayOf(Datatype::timeStamp), {commandTimeArray, eventTimeStamps});
  define(Datatype::objectPropertyReference, {controlledVariableReference, eventAlgorithmInhibitRef, inputReference,
      manipulatedVariableReference});
  define(ArrayOf(Datatype::nameValue), {tags});
  define(ListOf(Datatype::vtSession), {activeVtSessions});
  define(Datatype::recipient, {auditNotificationRecipient});
  define(ListOf(Datatype::recipient), {covuRecipients, restartNotificationRecipients, timeSynchronizationRecipients,
      utcTimeSynchronizationRecipients});
  define(ListOf(Datatype::addressBinding), {deviceAddressBinding, manualSubordinateAddressBinding,
      subordinateAddressBinding});
  define(ListOf(Datatype::covSubscription), {activeCovSubscriptions});
  define(ListOf(Datatype::covMultipleSubscription), {activeCovMultipleSubscriptions});
  // A dateTime starts with an application-tagged date. When startTime is written, the first tag
  // says date, but GetPropertyValueDatatype still returns dateTime, because it lets a tag other
  // than NULL overrule the declared type of a standard property just for presentValue.
  define(Datatype::dateTime, {activationTime, changeOfStateTime, countChangeTime, expirationTime,
      lastCredentialAddedTime, lastCredentialRemovedTime, lastUseTime, maximumValueTimestamp, minimumValueTimestamp,
      modificationDate, startTime, stopTime, timeOfActiveTimeReset, timeOfStateCountReset, timeOfStrikeCountReset,
      valueChangeTime});
  define(ListOf(Datatype::readAccessSpecification), {listOfGroupMembers});
  // Holds an unsigned or NULL. A value with a NULL tag is reported as Datatype::null, and one with
  // an unsigned tag as optionalUnsigned.
  define(Datatype::optionalUnsigned, {currentCommandPriority});
  // The property and the datatype share a name here, as in several rows below. Datatype has to
  // stay qualified, since the bare name means the property.
  define(Datatype::valueSource, {valueSource});
  define(ArrayOf(Datatype::valueSource), {valueSourceArray});
  // The property is called objectPropertyReference but holds the type that can also name a device.
  // Datatype::objectPropertyReference is a different type, used above.
  define(Datatype::deviceObjectPropertyReference, {objectPropertyReference});
  define(ListOf(Datatype::calendarEntry), {dateList});
  define(Datatype::faultParameter, {faultParameters});
  define(Datatype::eventParameter, {eventParameters});
  define(Datatype::deviceObjectReference, {accessEventCredential, accompaniment, belongsTo, energyMeterRef,
      lastAccessPoint, lastCredentialAdded, lastCredentialRemoved, represents, zoneFrom, zoneTo});
  // subordinateList is an array, whereas members and zoneMembers in the next row are lists. The
  // name of a property does not tell its shape.
  define(ArrayOf(Datatype::deviceObjectReference), {accessDoors, doorMembers, subordinateList, targetReferences});
  define(ListOf(Datatype::deviceObjectReference), {credentials, credentialsInZone, entryPoints, exitPoints, members,
      zoneMembers});
  define(Datatype::setpointReference, {setpointReference});
  define(ListOf(Datatype::destination), {recipientList});
  // The value has no fixed type of its own, and IsConstructedDatatype answers false for it.
  define(Datatype::any, {scheduleDefault});
  define(ArrayOf(Datatype::specialEvent), {exceptionSchedule});
  // One element for each day of the week, so an index picks a day and the element is a whole
  // dailySchedule.
  define(ArrayOf(Datatype::dailySchedule), {weeklySchedule});
  define(Datatype::dateRange, {effectivePeriod});
  define(Datatype::clientCov, {clientCovIncrement});
  define(Datatype::shedLevel, {actualShedLevel, expectedShedLevel, requestedShedLevel});
  define(ArrayOf(Datatype::nameValueCollection), {subordinateTags});
  define(Datatype::authenticationFactor, {accessEventAuthenticationFactor});
  define(ArrayOf(Datatype::authenticationPolicy), {authenticationPolicyList});
  define(ArrayOf(Datatype::accessRule), {negativeAccessRules, positiveAccessRules});
  define(ArrayOf(Datatype::assignedAccessRights), {assignedAccessRights});
  define(ArrayOf(Datatype::credentialAuthenticationFactor), {authenticationFactors});
  define(ArrayOf(Datatype::authenticationFactorFormat), {supportedFormats});
  define(ArrayOf(Datatype::portPermission), {portFilter});
  // Like clientCov above, this is one of the datatypes that IsConstructedDatatype names as not
  // constructed.
  define(Datatype::processIdSelection, {processIdentifierFilter});
  define(ListOf(Datatype::eventNotificationSubscription), {subscribedRecipients});
  define(Datatype::lightingCommand, {lightingCommand});
  define(ListOf(Datatype::routerEntry), {routingTable});
  define(ListOf(Datatype::vmacEntry), {virtualMacAddressTable});
  define(ListOf(Datatype::fdtEntry), {bbmdForeignDeviceTable});
  define(ListOf(Datatype::bdtEntry), {bbmdBroadcastDistributionTable});
  define(ArrayOf(Datatype::timerStateChangeValue), {stateChangeValues});
  define(Datatype::accumulatorRecord, {loggingRecord});
  define(Datatype::prescale, {prescale});
  define(Datatype::scale, {scale});
  // The element datatype stands for the whole array here. GetDatatype turns it into priorityValue
  // once an index above 0 is given, and depends on finding exactly this datatype.
  define(ArrayOf(Datatype::priorityArray), {priorityArray});
  define(Datatype::landingCallStatus, {landingCallControl});
  // The same datatype as landingCallControl, but as a list: one is a single call, the other holds
  // many.
  define(ListOf(Datatype::landingCallStatus), {landingCalls});
  define(ArrayOf(Datatype::assignedLandingCalls), {assignedLandingCalls});
  define(ArrayOf(Datatype::liftCarCallList), {registeredCarCall});
  define(ArrayOf(Datatype::landingDoorStatus), {landingDoorStatus});
  define(ListOf(Datatype::scDirectConnection), {scDirectConnectConnectionStatus});
  define(Datatype::scHubConnection, {scFailoverHubConnectionStatus, scPrimaryHubConnectionStatus});
  define(ListOf(Datatype::scFailedConnectionRequest), {scFailedConnectionRequests});
  define(Datatype::hostNPort, {bacnetIpGlobalAddress, fdBbmdAddress});
  define(Datatype::health, {commandValidationResult, currentHealth});
  // An xyColor starts with an application-tagged real. StartsLikeAPrimitive names it for that
  // reason, so that a present value of this type is not taken for a single real.
  define(Datatype::xyColor, {defaultColor});
  define(Datatype::colorCommand, {colorCommand});
  // optionalReal is the lower bound of a range in IsConstructedDatatype, so its place in the
  // enumeration matters there.
  define(Datatype::optionalReal, {lowDiffLimit});
  define(ArrayOf(Datatype::stageLimitValue), {stages});
  define(Datatype::authorizationServer, {authorizationServer});
  define(ListOf(Datatype::accessToken), {authorizationCache});
  define(ArrayOf(Datatype::authorizationPolicy), {authorizationPolicy});
  define(ArrayOf(Datatype::authorizationScopeDescription), {authorizationScope});
  define(Datatype::authorizationStatus, {authorizationStatus});
  define(ListOf(Datatype::deviceAddressProxyTableEntry), {deviceAddressProxyTable});
  define(ArrayOf(Datatype::objectSelector), {monitoredObjects});
  // A list of connections with a datatype of its own, unlike the primary and failover hub states
  // above, which are single scHubConnection values.
  define(ListOf(Datatype::scHubFunctionConnection), {scHubFunctionConnectionStatus});
  // clang-format on
  return dictionary;
}();

}  // namespace QVRBACnetStack
