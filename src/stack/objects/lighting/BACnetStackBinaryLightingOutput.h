#pragma once

#include "stack/enums/LightingEnums.h"
#include "stack/enums/ObjectEnums.h"
#include "stack/objects/lighting/LightState.h"

namespace QVRBACnetStack {

// A light that is on or off (clause 12.55). It counts how often and how long it burns.
class BACnetStackBinaryLightingOutput final : public LightState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::binaryLightingOutput;

  BACnetStackBinaryLightingOutput();

  bool IsOn() const { return on_; }
  // What the host is to put out: the output with Polarity applied.
  bool GetPhysicalValue() const { return on_ != (polarity_ == Polarity::reverse); }

  // No value relinquishes. A refused one changes nothing. `blink` is raised when the light is to warn.
  bool WritePresentValue(std::optional<BinaryLightingPV> value, uint8_t priority, bool& blink,
                         const CommandOrigin& origin);
  // Off or on. The first call gives the light its initial state, which counts as no strike.
  bool SetRelinquishDefault(BinaryLightingPV value);
  void SetFeedbackValue(std::optional<bool> on) { feedback_ = on; }
  // True when the output changed.
  bool Loop(uint64_t elapsedMilliseconds);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  bool IsOnAt(uint8_t priority) const;
  void UpdateOutput();
  bool WriteArraySlotPV(uint8_t priority, bool on, const CommandOrigin& origin);
  bool WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin);
  bool MayWarnAt(uint8_t priority) const { return IsBlinkWarnEnabled() && priority == GetActivePriority() && on_; }
  bool WarnThen(WarnAction action, uint8_t priority, bool& blink, const CommandOrigin& origin);
  bool CarryOut(WarnAction action, uint8_t priority, const CommandOrigin& origin) override;

  PropertyResult ServeWrite(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult ServePresentValueWrite(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult ServeTwoStateWrite(const PropertyWrite& write);
  void TellHostOfValue(const ObjectContext& context) const;

  bool on_ = false;
  bool onByDefault_ = false;
  bool initialised_ = false;
  Polarity polarity_ = Polarity::normal;
  std::optional<bool> feedback_;
  uint64_t activeMilliseconds_ = 0;
  uint32_t strikeCount_ = 0;
  BACnetDateTime timeOfActiveTimeReset_;
  BACnetDateTime timeOfStrikeCountReset_;
};

}  // namespace QVRBACnetStack
