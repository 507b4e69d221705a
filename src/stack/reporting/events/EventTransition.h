/*
 * Names the three kinds of event transition and provides an array indexed by them, so that flags
 * and time stamps share one order.
 */
#pragma once

#include <array>

#include "stack/enums/EventEnums.h"

namespace QVRBACnetStack {

// In the order of BACnetEventTransitionBits and Event_Time_Stamps.
enum class EventTransition : uint8_t { toOffnormal, toFault, toNormal };

// Any state other than normal and fault counts as offnormal, such as a high limit state.
constexpr EventTransition TransitionTo(EventState state) {
  if (state == EventState::normal) return EventTransition::toNormal;
  return state == EventState::fault ? EventTransition::toFault : EventTransition::toOffnormal;
}

// One value for each kind of transition.
template <class T>
struct ByTransition : std::array<T, 3> {
  // The enumerator is the index, so toFault reaches element 1.
  constexpr T& operator[](EventTransition transition) { return this->data()[static_cast<size_t>(transition)]; }
  constexpr const T& operator[](EventTransition transition) const {
    return this->data()[static_cast<size_t>(transition)];
  }
};

using TransitionFlags = ByTransition<bool>;
inline constexpr TransitionFlags kAllTransitions{{true, true, true}};

}  // namespace QVRBACnetStack
