#include "stack/services/files/FileAccessChoice.h"

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

size_t FileAccessChoice::GetMinimumMemoryCount() const {
  if (!IsValid()) return Log().InClass(typeid(*this)).Error("Object is invalid");
  return BACnetConstructed::GetMinimumMemoryCount();
}

bool FileAccessChoice::GetElements(RenderElementList& elements) const {
  if (!IsValid()) return Log().InClass(typeid(*this)).Error("Object is invalid");
  return BACnetConstructed::GetElements(elements);
}

}  // namespace QVRBACnetStack
