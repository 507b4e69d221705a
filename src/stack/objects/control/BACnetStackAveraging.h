#pragma once

#include <limits>
#include <string>
#include <vector>

#include "stack/objects/ObjectState.h"
#include "stack/types/references/BACnetDeviceObjectPropertyReference.h"

namespace QVRBACnetStack {

// An Averaging object (clause 12.5): samples one property of its own device, Window_Samples times in each
// Window_Interval, and keeps statistics over the latest window. The samples lie on a fixed grid, so a late tick takes
// one sample and delays none of the later ones.
class BACnetStackAveraging final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::averaging;
  static constexpr uint32_t kMaxWindowSamples = 1000;

  // The interval is in seconds. It restarts the window; a refusal changes nothing.
  bool SetWindow(uint32_t interval, uint32_t samples);
  void SetObjectPropertyReference(const BACnetDeviceObjectPropertyReference& reference);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  struct Sample {
    std::optional<float> value;  // nothing for one that could not be taken
    int64_t time = 0;
    int32_t utcOffset = 0;
  };

  // Over the valid samples.
  struct Statistics {
    uint32_t count = 0;
    Sample minimum = {};
    Sample maximum = {};
    float average = std::numeric_limits<float>::quiet_NaN();
    float variance = std::numeric_limits<float>::quiet_NaN();
  };

  // Times are seconds of the host's clock.
  bool ReadyToSample(int64_t now);
  void RunAveraging(const ObjectContext& context, int64_t now, int32_t utcOffset);
  void RecordSample(const Sample& sample);
  void RecomputeStatistics();
  void RestartWindow();
  void StartWindow(int64_t now);
  void ScheduleNextSample(int64_t now);
  int64_t GetInterval() const;
  int64_t GetStep() const;

  static PropertyResult AnswerTimeOf(const Sample& sample, const PropertyRead& read);
  PropertyResult WriteAttemptedSamples(const PropertyWrite& write);
  PropertyResult WriteWindowInterval(const PropertyWrite& write);
  PropertyResult WriteWindowSamples(const PropertyWrite& write);

  // Until its owner sets it, the reference names no instance, as a Trend Log's does, so that it reads as a value.
  BACnetDeviceObjectPropertyReference reference_{ObjectType::analogInput, BACnetObjectIdentifier::kNoInstance,
                                                 PropertyId::presentValue};
  uint32_t windowInterval_ = 0;
  std::vector<Sample> samples_;  // a ring of Window_Samples
  size_t writePosition_ = 0;
  uint32_t attemptedSamples_ = 0;
  Statistics statistics_;
  int64_t windowStart_ = 0;
  std::optional<int64_t> nextSampleTime_;  // nothing until a tick starts the window
  std::string lastSampleLines_;            // what the last sample wrote to the log, written again only once it changes
};

}  // namespace QVRBACnetStack
