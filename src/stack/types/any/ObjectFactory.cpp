// The classes that a property value can have, by datatype code.

#include <new>

#include "stack/encoding/BACnetStackUnknownAPDU.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/enums/LightingEnums.h"
#include "stack/types/BACnetHealth.h"
#include "stack/types/BACnetOptionalValues.h"
#include "stack/types/access/BACnetAccessRule.h"
#include "stack/types/access/BACnetAssignedAccessRights.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"
#include "stack/types/access/BACnetAuthenticationPolicy.h"
#include "stack/types/access/BACnetCredentialAuthenticationFactor.h"
#include "stack/types/access/BACnetPortPermission.h"
#include "stack/types/addressing/BACnetAddressBinding.h"
#include "stack/types/addressing/BACnetDestination.h"
#include "stack/types/addressing/BACnetHostAddress.h"
#include "stack/types/addressing/BACnetHostNPort.h"
#include "stack/types/addressing/BACnetProcessIdSelection.h"
#include "stack/types/addressing/BACnetRecipient.h"
#include "stack/types/authorization/BACnetAccessToken.h"
#include "stack/types/authorization/BACnetAuthenticationClient.h"
#include "stack/types/authorization/BACnetAuthenticationEvent.h"
#include "stack/types/authorization/BACnetAuthenticationPeer.h"
#include "stack/types/authorization/BACnetAuthorizationConstraint.h"
#include "stack/types/authorization/BACnetAuthorizationEvent.h"
#include "stack/types/authorization/BACnetAuthorizationPolicy.h"
#include "stack/types/authorization/BACnetAuthorizationScope.h"
#include "stack/types/authorization/BACnetAuthorizationScopeDescription.h"
#include "stack/types/authorization/BACnetAuthorizationServer.h"
#include "stack/types/authorization/BACnetAuthorizationStatus.h"
#include "stack/types/authorization/BACnetObjectSelector.h"
#include "stack/types/control/BACnetActionList.h"
#include "stack/types/control/BACnetChannelValue.h"
#include "stack/types/control/BACnetColorCommand.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/control/BACnetPriorityArray.h"
#include "stack/types/control/BACnetPriorityValue.h"
#include "stack/types/control/BACnetShedLevel.h"
#include "stack/types/control/BACnetStageLimitValue.h"
#include "stack/types/control/BACnetTimerStateChangeValue.h"
#include "stack/types/control/BACnetValueSource.h"
#include "stack/types/control/BACnetxyColor.h"
#include "stack/types/cov/BACnetCOVMultipleSubscription.h"
#include "stack/types/cov/BACnetCOVSubscription.h"
#include "stack/types/cov/BACnetClientCOV.h"
#include "stack/types/cov/BACnetEventNotificationSubscription.h"
#include "stack/types/events/event/BACnetEventParameter.h"
#include "stack/types/events/fault/BACnetFaultParameter.h"
#include "stack/types/lifts/BACnetAssignedLandingCalls.h"
#include "stack/types/lifts/BACnetLandingCall.h"
#include "stack/types/lifts/BACnetLandingCallStatus.h"
#include "stack/types/lifts/BACnetLandingDoor.h"
#include "stack/types/lifts/BACnetLandingDoorStatus.h"
#include "stack/types/lifts/BACnetLiftCarCallList.h"
#include "stack/types/logs/BACnetAuditLogRecord.h"
#include "stack/types/logs/BACnetEventLogRecord.h"
#include "stack/types/logs/BACnetLogMultipleRecord.h"
#include "stack/types/logs/BACnetLogRecord.h"
#include "stack/types/logs/OperationInfo.h"
#include "stack/types/metering/BACnetAccumulatorRecord.h"
#include "stack/types/metering/BACnetPrescale.h"
#include "stack/types/metering/BACnetScale.h"
#include "stack/types/properties/BACnetDeviceObjectPropertyValue.h"
#include "stack/types/properties/BACnetNameValue.h"
#include "stack/types/properties/BACnetObjectPropertyValue.h"
#include "stack/types/properties/BACnetPropertyAccessResult.h"
#include "stack/types/properties/BACnetReadAccessResult.h"
#include "stack/types/properties/BACnetReadAccessSpecification.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"
#include "stack/types/references/BACnetDeviceObjectReference.h"
#include "stack/types/references/BACnetObjectPropertyReference.h"
#include "stack/types/references/BACnetSetpointReference.h"
#include "stack/types/sc/BACnetSCDirectConnection.h"
#include "stack/types/sc/BACnetSCFailedConnectionRequest.h"
#include "stack/types/sc/BACnetSCHubConnection.h"
#include "stack/types/sc/BACnetSCHubFunctionConnection.h"
#include "stack/types/tables/BACnetBDTEntry.h"
#include "stack/types/tables/BACnetDeviceAddressProxyTableEntry.h"
#include "stack/types/tables/BACnetFDTEntry.h"
#include "stack/types/tables/BACnetRouterEntry.h"
#include "stack/types/tables/BACnetVMACEntry.h"
#include "stack/types/tables/BACnetVTSession.h"
#include "stack/types/time/BACnetCalendarEntry.h"
#include "stack/types/time/BACnetDailySchedule.h"
#include "stack/types/time/BACnetDateRange.h"
#include "stack/types/time/BACnetDateTime.h"
#include "stack/types/time/BACnetDateTimePattern.h"
#include "stack/types/time/BACnetSpecialEvent.h"
#include "stack/types/time/BACnetTimeStamp.h"
#include "stack/types/time/BACnetTimeValue.h"

namespace QVRBACnetStack {
namespace {

// Ties one datatype code to the function that makes its object. Both members are plain values, a
// code and a function pointer, so a whole table of rows can be a compile-time constant and nothing
// has to be registered at start-up.
struct Row {
  // The search key, compared only for equality, so gaps in the numbering and the order of the rows
  // do not matter. A code belongs in one row: with two, the scan in ObjectFactory stops at the
  // first and the second is never used.
  Datatype datatype;
  // Gives a new object that the caller owns, or null when the allocation fails. The raw pointer
  // has to go straight into a smart pointer, as ObjectFactory does, because nothing else will
  // delete the object.
  BACnetObjectBase* (*create)();
};

// Gives every class in the table a maker with the same signature, which is what lets unrelated
// constructors share one column: New<BACnetScale> and New<BACnetHealth> are separate functions,
// yet both fit Row::create. T needs a default constructor and an accessible conversion to
// BACnetObjectBase, or its row does not compile. As the object is later deleted through the base
// pointer, the base also needs a virtual destructor.
template <class T>
BACnetObjectBase* New() {
  // The nothrow form turns a failed allocation into a null pointer instead of std::bad_alloc, and
  // the constructor is then not run. It covers only the memory of the object itself; whatever a
  // constructor of T throws would still pass through. The empty parentheses value-initialize, so a
  // T without a user-provided default constructor has its plain members zeroed first.
  return new (std::nothrow) T();
}

// To make a new constructed datatype available, include its header and add a row; until then
// ObjectFactory treats its code as unknown. The array takes its size from its rows, so no count
// has to be kept in step. The rows are only roughly alphabetical (auditLogRecord stands before
// assignedLandingCalls), so a binary search would not work here. The compiler does not check that
// a class belongs to its code: a row with the wrong class builds and yields objects of that class.
// The row for any makes a BACnetAbstractSyntaxType, the very class that owns the factory, so such
// a value can hold another.
constexpr Row kRows[] = {
    {Datatype::accessRule, New<BACnetAccessRule>},
    {Datatype::accessToken, New<BACnetAccessToken>},
    {Datatype::accumulatorRecord, New<BACnetAccumulatorRecord>},
    {Datatype::acknowledgeAlarmInfo, New<BACnetAcknowledgeAlarmInfo>},
    {Datatype::actionCommand, New<BACnetActionCommand>},
    {Datatype::actionList, New<BACnetActionList>},
    {Datatype::addressBinding, New<BACnetAddressBinding>},
    {Datatype::any, New<BACnetAbstractSyntaxType>},
    {Datatype::assignedAccessRights, New<BACnetAssignedAccessRights>},
    {Datatype::auditLogRecord, New<BACnetAuditLogRecord>},
    {Datatype::assignedLandingCalls, New<BACnetAssignedLandingCalls>},
    {Datatype::authenticationClient, New<BACnetAuthenticationClient>},
    {Datatype::authenticationEvent, New<BACnetAuthenticationEvent>},
    {Datatype::authenticationFactor, New<BACnetAuthenticationFactor>},
    {Datatype::authenticationFactorFormat, New<BACnetAuthenticationFactorFormat>},
    {Datatype::authenticationPeer, New<BACnetAuthenticationPeer>},
    {Datatype::authenticationPolicy, New<BACnetAuthenticationPolicy>},
    {Datatype::authorizationConstraint, New<BACnetAuthorizationConstraint>},
    {Datatype::authorizationEvent, New<BACnetAuthorizationEvent>},
    {Datatype::authorizationPolicy, New<BACnetAuthorizationPolicy>},
    {Datatype::authorizationScope, New<BACnetAuthorizationScope>},
    {Datatype::authorizationScopeDescription, New<BACnetAuthorizationScopeDescription>},
    {Datatype::authorizationServer, New<BACnetAuthorizationServer>},
    {Datatype::authorizationStatus, New<BACnetAuthorizationStatus>},
    {Datatype::binaryLightingPV, New<BACnetBinaryLightingPV>},
    {Datatype::calendarEntry, New<BACnetCalendarEntry>},
    {Datatype::bdtEntry, New<BACnetBDTEntry>},
    {Datatype::channelValue, New<BACnetChannelValue>},
    {Datatype::clientCov, New<BACnetClientCOV>},
    {Datatype::colorCommand, New<BACnetColorCommand>},
    {Datatype::covMultipleSubscription, New<BACnetCOVMultipleSubscription>},
    {Datatype::covSubscription, New<BACnetCOVSubscription>},
    {Datatype::credentialAuthenticationFactor, New<BACnetCredentialAuthenticationFactor>},
    {Datatype::dailySchedule, New<BACnetDailySchedule>},
    {Datatype::dateRange, New<BACnetDateRange>},
    {Datatype::dateTime, New<BACnetDateTime>},
    {Datatype::dateTimePattern, New<BACnetDateTimePattern>},
    {Datatype::destination, New<BACnetDestination>},
    {Datatype::deviceAddressProxyTableEntry, New<BACnetDeviceAddressProxyTableEntry>},
    {Datatype::deviceObjectPropertyReference, New<BACnetDeviceObjectPropertyReference>},
    {Datatype::deviceObjectReference, New<BACnetDeviceObjectReference>},
    {Datatype::eventLogRecord, New<BACnetEventLogRecord>},
    {Datatype::eventNotificationSubscription, New<BACnetEventNotificationSubscription>},
    {Datatype::fdtEntry, New<BACnetFDTEntry>},
    {Datatype::eventParameter, New<BACnetEventParameter>},
    {Datatype::faultParameter, New<BACnetFaultParameter>},
    {Datatype::health, New<BACnetHealth>},
    {Datatype::hostAddress, New<BACnetHostAddress>},
    {Datatype::hostNPort, New<BACnetHostNPort>},
    {Datatype::lifeSafetyOperationInfo, New<BACnetLifeSafetyOperationInfo>},
    {Datatype::landingCall, New<BACnetLandingCall>},
    {Datatype::landingCallStatus, New<BACnetLandingCallStatus>},
    {Datatype::landingDoor, New<BACnetLandingDoor>},
    {Datatype::landingDoorStatus, New<BACnetLandingDoorStatus>},
    {Datatype::liftCarCallList, New<BACnetLiftCarCallList>},
    {Datatype::lightingCommand, New<BACnetLightingCommand>},
    {Datatype::logMultipleRecord, New<BACnetLogMultipleRecord>},
    {Datatype::logRecord, New<BACnetLogRecord>},
    {Datatype::objectPropertyReference, New<BACnetObjectPropertyReference>},
    {Datatype::deviceObjectPropertyValue, New<BACnetDeviceObjectPropertyValue>},
    {Datatype::nameValue, New<BACnetNameValue>},
    {Datatype::nameValueCollection, New<BACnetNameValueCollection>},
    {Datatype::objectPropertyValue, New<BACnetObjectPropertyValue>},
    {Datatype::objectSelector, New<BACnetObjectSelector>},
    {Datatype::optionalAny, New<BACnetOptionalAny>},
    {Datatype::optionalBinaryLightingPV, New<BACnetOptionalBinaryLightingPV>},
    {Datatype::optionalBinaryPV, New<BACnetOptionalBinaryPV>},
    {Datatype::optionalBitString, New<BACnetOptionalBitString>},
    {Datatype::optionalCharacterString, New<BACnetOptionalCharacterString>},
    {Datatype::optionalDate, New<BACnetOptionalDate>},
    {Datatype::optionalDatePattern, New<BACnetOptionalDatePattern>},
    {Datatype::optionalDateTime, New<BACnetOptionalDateTime>},
    {Datatype::optionalDateTimePattern, New<BACnetOptionalDateTimePattern>},
    {Datatype::optionalDoorValue, New<BACnetOptionalDoorValue>},
    {Datatype::optionalDouble, New<BACnetOptionalDouble>},
    {Datatype::optionalInteger, New<BACnetOptionalInteger>},
    {Datatype::optionalOctetString, New<BACnetOptionalOctetString>},
    {Datatype::optionalPriorityFilter, New<BACnetOptionalPriorityFilter>},
    {Datatype::optionalReal, New<BACnetOptionalReal>},
    {Datatype::optionalTimePattern, New<BACnetOptionalTimePattern>},
    {Datatype::optionalUnsigned, New<BACnetOptionalUnsigned>},
    {Datatype::portPermission, New<BACnetPortPermission>},
    {Datatype::prescale, New<BACnetPrescale>},
    {Datatype::priorityArray, New<BACnetPriorityArray>},
    {Datatype::priorityValue, New<BACnetPriorityValue>},
    {Datatype::processIdSelection, New<BACnetProcessIdSelection>},
    {Datatype::propertyAccessResult, New<BACnetPropertyAccessResult>},
    {Datatype::readAccessResult, New<BACnetReadAccessResult>},
    {Datatype::readAccessSpecification, New<BACnetReadAccessSpecification>},
    {Datatype::recipient, New<BACnetRecipient>},
    {Datatype::routerEntry, New<BACnetRouterEntry>},
    {Datatype::scDirectConnection, New<BACnetSCDirectConnection>},
    {Datatype::scFailedConnectionRequest, New<BACnetSCFailedConnectionRequest>},
    {Datatype::scHubConnection, New<BACnetSCHubConnection>},
    {Datatype::scHubFunctionConnection, New<BACnetSCHubFunctionConnection>},
    {Datatype::scale, New<BACnetScale>},
    {Datatype::setpointReference, New<BACnetSetpointReference>},
    {Datatype::shedLevel, New<BACnetShedLevel>},
    {Datatype::specialEvent, New<BACnetSpecialEvent>},
    {Datatype::stageLimitValue, New<BACnetStageLimitValue>},
    {Datatype::timeStamp, New<BACnetTimeStamp>},
    {Datatype::timeValue, New<BACnetTimeValue>},
    {Datatype::timerStateChangeValue, New<BACnetTimerStateChangeValue>},
    {Datatype::valueSource, New<BACnetValueSource>},
    {Datatype::vmacEntry, New<BACnetVMACEntry>},
    {Datatype::vtSession, New<BACnetVTSession>},
    {Datatype::xyColor, New<BACnetxyColor>},
};

}  // namespace

// Makes an empty object of the class that belongs to a code and hands its ownership to the caller;
// filling it is a separate step. There are three outcomes: codes up to objectIdentifier go to
// PrimitiveFactory, codes with a row in kRows get that row's class, and the rest get a
// BACnetStackUnknownAPDU. For Datatype::scale, for example, the first test fails, the scan reaches
// the scale row and New<BACnetScale> supplies the object. The result can be null, so test it
// before use.
std::unique_ptr<BACnetObjectBase> BACnetAbstractSyntaxType::ObjectFactory(Datatype datatype) {
  // This relies on the numbering of Datatype: the primitive types must have the lowest values,
  // with objectIdentifier as the last of them. A constructed type numbered at or below it would be
  // sent to PrimitiveFactory, and its row in kRows would never be reached. The test comes first,
  // so primitives also skip the scan.
  if (datatype <= Datatype::objectIdentifier) return PrimitiveFactory(datatype);
  // A linear scan, because the rows are not sorted by code. A code near the end of the table, or
  // one without a row, costs a comparison with nearly every row or with all of them.
  for (const Row& row : kRows) {
    // A match ends the search even if create() returns null. Lack of memory therefore reaches the
    // caller as an empty pointer, without a log line and without the fallback object below, which
    // keeps it distinct from an unknown code.
    if (row.datatype == datatype) return std::unique_ptr<BACnetObjectBase>(row.create());
  }
  // Reached only by codes above objectIdentifier that have no row. The cast hands %u the unsigned
  // int it expects, whatever the underlying type of the enum is.
  Log().Error("unknown datatype=[%u]", static_cast<unsigned>(datatype));
  // An unknown code is answered with a class of its own, not with a null pointer as its signal. A
  // caller that must tell unknown codes apart has to look at the kind of object it got.
  return TryMake<BACnetStackUnknownAPDU>();
}

}  // namespace QVRBACnetStack
