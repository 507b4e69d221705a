// One read or write of a property as it passes from source to source, and what each source makes of it.

#pragma once

#include <optional>

#include "stack/encoding/Failure.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/BACnetPrimitiveBitSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveCharSTRING.h"
#include "stack/encoding/primitives/BACnetPrimitiveOctSTRING.h"

namespace QVRBACnetStack {

class BACnetAuthenticationFactor;
class BACnetPropertyProfile;
class BACnetValueSource;

// A value whose constructor stores text, octets or bits, and is made invalid when it cannot hold them.
template <class T>
concept HoldsStorage =
    std::derived_from<T, BACnetPrimitiveCharSTRING> || std::derived_from<T, BACnetPrimitiveOctSTRING> ||
    std::derived_from<T, BACnetPrimitiveBitSTRING> || std::derived_from<T, BACnetAuthenticationFactor>;

// A new T for an answer; null when memory runs out, also for its storage.
template <class T, class... Arguments>
std::unique_ptr<T> MakeAnswer(Arguments&&... arguments) {
  std::unique_ptr<T> made = TryMake<T>(std::forward<Arguments>(arguments)...);
  if constexpr (HoldsStorage<T>) {
    if (made && !made->IsValid()) made.reset();
  }
  return made;
}

class [[nodiscard]] PropertyResult {
 public:
  enum Kind : uint8_t {
    served,    // the value was appended, or the write was applied
    failed,    // the error record says why
    declined,  // not this source's business: nothing was touched, and the next source is asked
  };

  constexpr PropertyResult(Kind kind) : kind_(kind) {}
  // For `return Error(error, ...)` and `return Abort(error, ...)`.
  constexpr PropertyResult(Failed) : kind_(failed) {}
  // The result of an operation that answers a bool, and may have recorded an error.
  static PropertyResult From(bool succeeded, const BACnetStackErrorContainer& error) {
    if (succeeded) return served;
    return error.IsSet() ? failed : declined;
  }

  constexpr bool IsServed() const { return kind_ == served; }
  constexpr bool IsFailed() const { return kind_ == failed; }
  constexpr bool IsDeclined() const { return kind_ == declined; }
  constexpr bool operator==(const PropertyResult&) const = default;

 private:
  Kind kind_;
};

struct PropertyRead {
  PropertyId property;
  std::optional<uint32_t> arrayIndex;
  BACnetAbstractSyntaxType& value;  // the answer is appended to it
  BACnetStackErrorContainer& error;
  const BACnetPropertyProfile* profile = nullptr;  // when the caller has looked it up
  // A peer's ReadProperty or ReadPropertyMultiple, rather than the stack's own read for its tick, its samples or its
  // checks: a note that only tells a peer's request apart is written for these alone.
  bool forPeer = false;
  // An answer that these could not append, for lack of memory: the reader of the property, which knows which object
  // it read, tells it, since the builder that gave the answer writes no line for it.
  mutable bool isAnswerLost = false;

  // Each appends one value. When memory runs out the read aborts with out-of-resources.
  PropertyResult AnswerWith(std::unique_ptr<BACnetObjectBase> element) const {
    if (value.InsertObjectAndTakeControl(std::move(element))) return PropertyResult::served;
    isAnswerLost = true;
    return Abort(error, AbortReason::outOfResources);
  }
  template <class T, class... Arguments>
  PropertyResult Answer(Arguments&&... arguments) const {
    return AnswerWith(MakeAnswer<T>(std::forward<Arguments>(arguments)...));
  }
  PropertyResult AnswerCopyOf(const BACnetObjectBase& element) const { return AnswerWith(element.Clone()); }
  // Fails without a log line.
  PropertyResult Refuse(ErrorCode code) const { return Error(error, ErrorClass::property, code); }
};

// Also the removal of list elements, where `value` holds the elements.
struct PropertyWrite {
  PropertyId property;
  std::optional<uint32_t> arrayIndex;
  const BACnetAbstractSyntaxType& value;
  BACnetStackErrorContainer& error;
  uint8_t priority = 0;                       // 1 to 16, or 0 for none
  const BACnetValueSource* source = nullptr;  // who writes, when that is known

  // Fails without a log line.
  PropertyResult Refuse(ErrorCode code) const { return Error(error, ErrorClass::property, code); }
};

}  // namespace QVRBACnetStack
