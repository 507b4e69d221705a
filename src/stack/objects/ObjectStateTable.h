#pragma once

#include <algorithm>

#include "stack/encoding/ObjectType.h"

namespace QVRBACnetStack {

// How a device treats the states of one object type.
struct ObjectStateRow {
  enum class Ticks : uint8_t { never, always, oncePerSecond, thenFinishes };
  // Whether a read or write goes to the state before or after the object's alarm-and-event state.
  enum class Asked : uint8_t { beforeReporting, afterReporting };

  ObjectType type;
  Ticks ticks = Ticks::never;
  Asked asked = Asked::beforeReporting;
};

// Every type that can have a state. The types tick in the order of the rows: a Schedule sees today's Calendars, and a
// light follows a Schedule within the same tick.
inline constexpr ObjectStateRow kObjectStateTable[] = {
    {ObjectType::trendLog, ObjectStateRow::Ticks::always},
    {ObjectType::trendLogMultiple, ObjectStateRow::Ticks::always},
    {ObjectType::eventLog, ObjectStateRow::Ticks::thenFinishes},
    {ObjectType::credentialDataInput, ObjectStateRow::Ticks::oncePerSecond},
    {ObjectType::notificationForwarder, ObjectStateRow::Ticks::thenFinishes, ObjectStateRow::Asked::afterReporting},
    {ObjectType::calendar, ObjectStateRow::Ticks::always, ObjectStateRow::Asked::afterReporting},
    {ObjectType::schedule, ObjectStateRow::Ticks::always, ObjectStateRow::Asked::afterReporting},
    {ObjectType::lightingOutput, ObjectStateRow::Ticks::always},
    {ObjectType::binaryLightingOutput, ObjectStateRow::Ticks::always},
    {ObjectType::timer, ObjectStateRow::Ticks::always},
    {ObjectType::averaging, ObjectStateRow::Ticks::always},
    {ObjectType::loadControl, ObjectStateRow::Ticks::always},
    {ObjectType::accessDoor, ObjectStateRow::Ticks::always},
    {ObjectType::accessCredential, ObjectStateRow::Ticks::always},
    {ObjectType::accessPoint, ObjectStateRow::Ticks::always},
    {ObjectType::accessRights},
    {ObjectType::accessUser},
    {ObjectType::accessZone},
    {ObjectType::channel},
    {ObjectType::lifeSafetyPoint},
    {ObjectType::lifeSafetyZone},
    {ObjectType::networkPort},
    {ObjectType::notificationClass},
    {ObjectType::alertEnrollment, ObjectStateRow::Ticks::never, ObjectStateRow::Asked::afterReporting},
    {ObjectType::eventEnrollment, ObjectStateRow::Ticks::never, ObjectStateRow::Asked::afterReporting},
    {ObjectType::group, ObjectStateRow::Ticks::never, ObjectStateRow::Asked::afterReporting},
    {ObjectType::program, ObjectStateRow::Ticks::never, ObjectStateRow::Asked::afterReporting},
};

constexpr ObjectStateRow GetObjectStateRow(ObjectType type) {
  const auto row = std::ranges::find(kObjectStateTable, type, &ObjectStateRow::type);
  return row == std::end(kObjectStateTable) ? ObjectStateRow{type} : *row;
}

constexpr bool IsTicked(ObjectType type) { return GetObjectStateRow(type).ticks != ObjectStateRow::Ticks::never; }

constexpr bool IsAskedAfterReporting(ObjectType type) {
  return GetObjectStateRow(type).asked == ObjectStateRow::Asked::afterReporting;
}

}  // namespace QVRBACnetStack
