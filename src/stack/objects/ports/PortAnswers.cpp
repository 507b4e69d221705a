#include "stack/objects/ports/PortAnswers.h"

#include "stack/encoding/EnumNames.h"

namespace QVRBACnetStack {

std::string NameOf(PropertyId property) {
  return GetEnumerationName(static_cast<uint32_t>(property), NameMapOf(property));
}

PropertyResult AnswerWith(const PropertyRead& read, std::unique_ptr<BACnetObjectBase> value,
                          std::optional<size_t> element, const LogSite& site) {
  if (read.value.InsertObjectAndTakeControl(std::move(value))) return PropertyResult::served;

  // Nothing here may allocate.
  const std::string_view name = NameMapOf(read.property).Find(static_cast<uint32_t>(read.property));
  const int length = static_cast<int>(name.size());
  if (element) {
    site.Error("Out of memory building %.*s element=[%zu]", length, name.data(), *element);
  } else {
    site.Error("Out of memory building %.*s", length, name.data());
  }
  return Error(read.error, ErrorClass::resources, ErrorCode::outOfMemory);
}

}  // namespace QVRBACnetStack
