#pragma once

#include "stack/datalink/ipv4/BIpAddress.h"
#include "stack/encoding/ICodable.h"
#include "stack/encoding/IRenderable.h"

namespace QVRBACnetStack {

// One registration in a Foreign Device Table (Annex J.5.2.1). All times are in seconds.
//
//   | B/IP address (6) | Time-to-Live (2) | time remaining (2) |
class BACnetBVLLFDTEntry final : public ICodable, public IRenderable {
 public:
  static constexpr size_t kEncodedLength = 10;
  // An entry outlives its Time-to-Live by this much.
  static constexpr int64_t kGracePeriod = 30;

  BACnetBVLLFDTEntry() = default;
  // An address that is too short stays zero.
  BACnetBVLLFDTEntry(Octets address, uint16_t timeToLive, int64_t registrationTime);

  const BIpAddress& GetIpAddress() const { return address_; }
  uint16_t GetTimeToLive() const { return timeToLive_; }
  uint16_t GetRemainingTimeToLive() const { return remainingTime_; }
  // Also starts the remaining time afresh.
  void SetTimeToLive(uint16_t timeToLive);
  void SetRegistrationTime(int64_t time) { registrationTime_ = time; }
  // Answers the time remaining, 0 once the entry has expired. A `now` of 0 is no clock: nothing ages.
  uint16_t UpdateRemainingTime(int64_t now);

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  // Empty when memory runs out.
  std::string GetTypeName() const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  BIpAddress address_{};
  uint16_t timeToLive_ = 0;
  uint16_t remainingTime_ = 0;
  int64_t registrationTime_ = 0;
};

}  // namespace QVRBACnetStack
