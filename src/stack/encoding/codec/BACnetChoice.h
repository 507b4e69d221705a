#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/codec/Owned.h"

namespace QVRBACnetStack {

inline namespace codec {
class BoundField;
}

// A CHOICE that holds only its chosen arm, on the heap: `class BACnetFoo : public Constructed<BACnetFoo, BACnetChoice>`
// with ContextArm and ApplicationArm rows. A CHOICE of a few small arms can hold them as members instead.
class BACnetChoice : public BACnetConstructed {
 public:
  // The choice of an application-tagged arm, and of a value without an arm.
  static constexpr uint8_t kUntagged = 255;

  BACnetChoice() = default;
  // A copy whose arm cannot be cloned has no arm, chooses none, and is invalid.
  BACnetChoice(const BACnetChoice& other)
      : BACnetConstructed(other), arm_(other.arm_), choice_(arm_ ? other.choice_ : kUntagged) {
    if (other.arm_ && !arm_) BACnetObjectBase::SetValid(false);
  }
  BACnetChoice& operator=(const BACnetChoice& other) {
    if (this == &other) return *this;
    BACnetConstructed::operator=(other);
    arm_ = other.arm_;
    choice_ = arm_ ? other.choice_ : kUntagged;
    if (other.arm_ && !arm_) BACnetObjectBase::SetValid(false);
    return *this;
  }
  BACnetChoice(BACnetChoice&&) noexcept = default;
  BACnetChoice& operator=(BACnetChoice&&) noexcept = default;

  // The context tag number of the chosen arm.
  uint8_t GetChoice() const { return choice_; }
  // Null when none is chosen.
  const BACnetObjectBase* GetArm() const { return arm_.get(); }
  BACnetObjectBase* GetArm() { return arm_.get(); }
  // Null unless the arm is a T, and the one asked for.
  template <class T>
  const T* GetArmAs() const {
    return dynamic_cast<const T*>(GetArm());
  }
  template <class T, class Choice>
  const T* GetArmIf(Choice choice) const {
    return choice_ == static_cast<uint8_t>(choice) ? GetArmAs<T>() : nullptr;
  }

 protected:
  // Resets the value and holds the arm. Answers the new validity, which is the arm's; false for null.
  bool Choose(uint8_t choice, std::unique_ptr<BACnetObjectBase> arm);
  // The same with a new T made from `arguments`.
  template <class T, class Choice, class... Arguments>
  bool Emplace(Choice choice, Arguments&&... arguments) {
    return Choose(static_cast<uint8_t>(choice), TryMake<T>(std::forward<Arguments>(arguments)...));
  }

 private:
  friend class codec::BoundField;

  Owned<BACnetObjectBase> arm_;
  uint8_t choice_ = kUntagged;
};

}  // namespace QVRBACnetStack
