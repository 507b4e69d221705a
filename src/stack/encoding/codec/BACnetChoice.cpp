#include "stack/encoding/codec/BACnetChoice.h"

namespace QVRBACnetStack {

bool BACnetChoice::Choose(uint8_t choice, std::unique_ptr<BACnetObjectBase> arm) {
  // Handed the arm that it holds, it keeps it through the reset: `arm` is then its only owner.
  if (arm && arm.get() == arm_.get()) static_cast<void>(arm_.Take().release());
  Reset();
  if (!arm) return MarkInvalid();
  choice_ = choice;
  arm_ = std::move(arm);
  return Revalidate();
}

}  // namespace QVRBACnetStack
