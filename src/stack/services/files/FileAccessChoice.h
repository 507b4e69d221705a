#pragma once

#include "stack/encoding/codec/BACnetConstructed.h"

namespace QVRBACnetStack {

// The two ways into a file, numbered as the arms of the file services' CHOICEs. The File_Access_Method property
// numbers them the other way round.
enum class FileAccess : uint8_t { stream = 0, record = 1 };

// What the two CHOICEs between stream and record access share. Each holds both arms, of which one at most is valid.
class FileAccessChoice : public BACnetConstructed {
 public:
  size_t GetMinimumMemoryCount() const override;
  bool GetElements(RenderElementList& elements) const override;

 protected:
  static constexpr auto kStreamTag = static_cast<uint8_t>(FileAccess::stream);
  static constexpr auto kRecordTag = static_cast<uint8_t>(FileAccess::record);
};

}  // namespace QVRBACnetStack
