#pragma once

#include <cstdint>

namespace QVRBACnetStack {

// Gives the UTC offset in minutes when it is needed, since finding it may take calls to the host.
class BACnetUtcOffsetSource {
 public:
  virtual ~BACnetUtcOffsetSource() = default;
  virtual int32_t GetUtcOffset() = 0;
};

class BACnetFixedUtcOffsetSource final : public BACnetUtcOffsetSource {
 public:
  explicit BACnetFixedUtcOffsetSource(int32_t utcOffset) : utcOffset_(utcOffset) {}
  int32_t GetUtcOffset() override { return utcOffset_; }

 private:
  int32_t utcOffset_;
};

}  // namespace QVRBACnetStack
