#pragma once

#include "stack/objects/lighting/LightState.h"
#include "stack/objects/lighting/LightTransition.h"
#include "stack/objects/lighting/LightTrims.h"
#include "stack/types/control/BACnetLightingCommand.h"

namespace QVRBACnetStack {

// A dimmable light (clause 12.54). Present_Value and Lighting_Command write its priority array, whose effective value
// the level then follows: at once, by a fade or by a ramp, and within the trims. That level is Tracking_Value.
class BACnetStackLightingOutput final : public LightState, public ReliabilitySource {
 public:
  static constexpr ObjectType kObjectType = ObjectType::lightingOutput;

  BACnetStackLightingOutput();

  // The level (BACnetStackLightingOutput.cpp)

  float GetEffectiveValue() const { return GetLevelAt(GetActivePriority()); }
  float GetTrackingValue() const { return trims_.FadeToward(ClampToTrims(transition_.GetLevel())); }
  LightingInProgress GetInProgress() const;
  bool HasConfigurationError() const { return trims_.AreCrossed(); }
  Reliability GetOwnReliability(const ObjectContext& context) const override;

  void SetRelinquishDefault(float level);
  void SetHighEndTrim(float level) { SetTrim(&LightTrims::SetHighEnd, level); }
  void SetLowEndTrim(float level) { SetTrim(&LightTrims::SetLowEnd, level); }

  // True when Tracking_Value is no longer what it was after the last call.
  bool Loop(uint64_t elapsedMilliseconds);
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

  // Commands (_Commands.cpp). One that is refused changes nothing. `blink` is raised when the light is to warn.

  // No value relinquishes.
  bool WritePresentValue(std::optional<float> value, uint8_t priority, bool& blink, const CommandOrigin& origin);
  bool ApplyLightingCommand(const BACnetLightingCommand& written, bool& blink, const CommandOrigin& origin);

  // Properties (_Properties.cpp)

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;

  // Each is absent until either is set, and pushes the other out of its way.
  void SetMinActualValue(float level);
  void SetMaxActualValue(float level);

 private:
  // The light as it was before a command, or before the end of an egress period.
  struct Before {
    float trackingValue;
    float effectiveValue;
  };

  // A command on its way through the light.
  struct Command {
    uint8_t priority;
    const CommandOrigin& origin;
    bool& blink;
    Before before;
    bool stoppedTransition = false;
  };

  // A Lighting_Command with the defaults filled in.
  struct Parameters {
    uint32_t priority;
    float targetLevel;
    uint32_t fadeTime;
    float rampRate;
    float stepIncrement;
  };

  struct ActualRange {
    float min;
    float max;
  };

  float GetLevelAt(uint8_t priority) const;
  Before Note() const { return {GetTrackingValue(), GetEffectiveValue()}; }
  uint8_t GetTransitionPriority() const;
  float ClampToTrims(float level) const;
  bool IsTrimActive() const { return ClampToTrims(GetEffectiveValue()) != GetEffectiveValue(); }
  void SetTrim(void (LightTrims::*set)(float), float level);
  void StartTrimFade(float previousTrackingValue);

  bool WriteArraySlotReal(uint8_t priority, float level, const CommandOrigin& origin);
  bool WriteArraySlotNull(uint8_t priority, const CommandOrigin& origin);
  void NoteSlotWritten(float previousValue, uint8_t previousPriority);
  void RememberOnValue();
  bool CarryOut(WarnAction action, uint8_t priority, const CommandOrigin& origin) override;

  void StartTransition(uint8_t priority, float from);
  void FollowEffectiveValue(uint8_t priority, const Before& before, bool force);
  void SettleUnlessMoving();

  Parameters GetParameters(const BACnetLightingCommand& command) const;
  static bool AreParametersUsable(const BACnetLightingCommand& command, const Parameters& parameters);
  bool Execute(LightingOperation operation, const Parameters& parameters, Command& command);
  bool WriteLevel(std::optional<float> level, const Command& command);
  bool Stop(const Command& command);
  bool MoveTo(LightingOperation operation, const Parameters& parameters, const Command& command);
  bool Step(LightingOperation operation, float increment, const Command& command);
  bool ExecuteSwitching(LightingOperation operation, const Command& command);
  bool SwitchTo(float level, const Command& command);
  bool Toggle(float onLevel, const Command& command);
  bool MayWarnAt(uint8_t priority) const;
  bool WarnThen(WarnAction action, const Command& command);

  PropertyResult ReadReliability(const ObjectContext& context, const PropertyRead& read) const;
  PropertyResult ServePresentValueWrite(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult ServeLightingCommandWrite(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult ServeTrimWrite(const ObjectContext& context, const PropertyWrite& write);
  PropertyResult ServeSettingWrite(const PropertyWrite& write);

  LightTransition transition_;
  LightTrims trims_;
  float reportedTrackingValue_ = kOffLevel;
  float lastOnValue_ = kFullLevel;
  BACnetLightingCommand lightingCommand_;

  float relinquishDefault_ = kOffLevel;
  float defaultOnValue_ = kFullLevel;
  LightingTransition transitionKind_ = LightingTransition::none;
  uint32_t defaultFadeTime_ = 100;  // milliseconds
  float defaultRampRate_ = 100;     // percent per second
  float defaultStepIncrement_ = 1;
  uint32_t defaultPriority_ = kLowestCommandPriority;
  std::optional<ActualRange> actualRange_;
};

}  // namespace QVRBACnetStack
