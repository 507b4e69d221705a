#include "stack/encoding/codec/BACnetChoice.h"

namespace QVRBACnetStack {

bool BACnetChoice::Choose(uint8_t choice, std::unique_ptr<BACnetObjectBase> arm) {
  Reset();
  if (!arm) return MarkInvalid();
  choice_ = choice;
  arm_ = std::move(arm);
  return Revalidate();
}

}  // namespace QVRBACnetStack
