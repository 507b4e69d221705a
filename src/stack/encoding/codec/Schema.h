// The description of a SEQUENCE or CHOICE class: its fields, the words of its log lines and the reasons it records.
// Fields.h builds the rows; FieldCodec.h works from them.
//
// In every text "%s" stands for the class's name and "%u" for the number concerned (a tag number or a refused value;
// a second "%u" is the index in a list). A null text, kSilent, writes no line.

#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>

#include "stack/encoding/BACnetObjectBase.h"
#include "stack/encoding/ObjectType.h"
#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {
inline namespace codec {

class FieldReader;
class FieldWriter;
struct Schema;

inline constexpr const char* kSilent = nullptr;
// A choice octet that names no arm.
inline constexpr uint8_t kNoArm = 255;

// What a refusal leaves in the error record. Default-constructed, it is the usual reason for the case.
struct Reason {
  enum class Kind : uint8_t { usual, nothing, reject, abort, error };

  constexpr Reason() = default;
  constexpr explicit Reason(Kind reasonKind) : kind(reasonKind) {}
  constexpr Reason(RejectReason reason) : kind(Kind::reject), code(static_cast<uint16_t>(reason)) {}
  constexpr Reason(AbortReason reason) : kind(Kind::abort), code(static_cast<uint16_t>(reason)) {}
  constexpr Reason(ErrorClass ofClass, ErrorCode errorCode)
      : kind(Kind::error), code(static_cast<uint16_t>(errorCode)), errorClass(ofClass) {}

  Kind kind = Kind::usual;
  bool keepsEarlier = false;
  uint16_t code = 0;
  ErrorClass errorClass{};
};

inline constexpr Reason kRecordNothing{Reason::Kind::nothing};
inline constexpr Reason kValueOutOfRange{ErrorClass::property, ErrorCode::valueOutOfRange};

// The reason, unless one was recorded further in.
constexpr Reason UnlessSet(Reason reason) {
  reason.keepsEarlier = true;
  return reason;
}

// A log line and a reason. A text alone converts to it.
struct Refusal {
  constexpr Refusal(const char* line = kSilent, Reason recorded = {}) : text(line), reason(recorded) {}

  const char* text;
  Reason reason;
};

// A constraint on a decoded field, or on each element of a decoded list. The usual reason is parameter-out-of-range.
struct Limit {
  enum class Kind : uint8_t { none, valueWithin, valueNotWithin, lengthWithin, objectTypeWithin };

  Kind kind = Kind::none;
  uint64_t least = 0;
  uint64_t most = 0;
  Refusal refusal;
};

// One row of a schema. Each modifier answers a changed copy, so that they chain.
struct Field {
  enum class Form : uint8_t { application, context, anyPrimitive, group, step };
  // How the owner holds the value: as a plain member, in a std::optional or Owned, or as the arm of a BACnetChoice.
  enum class Holding : uint8_t { value, nullable, arm };
  enum class Access : uint8_t { get, create, clear };
  enum class ContextTagRule : uint8_t { accepted, refusedUnread, refusedOnceRead };
  enum class Rendering : uint8_t { whole, items, hidden };

 private:
  // Defined ahead of the builders below, which clang 14 cannot otherwise evaluate in a constant initializer.
  template <class T>
  constexpr Field With(T Field::*member, std::type_identity_t<T> value) const {
    Field changed = *this;
    changed.*member = value;
    return changed;
  }

  // A third limit does not compile.
  constexpr Field Limited(const Limit& limit) const {
    Field changed = *this;
    size_t next = 0;
    while (changed.limits.at(next).kind != Limit::Kind::none) ++next;
    changed.limits[next] = limit;
    return changed;
  }

 public:
  // As the tag of an application field: a constructed value, or any application tag.
  static constexpr uint8_t kAnyTag = 255;

  // OPTIONAL. A plain member is present while it is valid, a plain list while it has elements. Anything else that is
  // valid when empty belongs in a std::optional or Owned, which is present while it holds a value.
  constexpr Field Optional() const { return With(&Field::optional, true); }
  // OPTIONAL, and a primitive tag [n] where the opening tag [n] belongs is a malformed field, not an absent one.
  constexpr Field StrictlyOptional() const { return Optional().With(&Field::strict, true); }
  // As StrictlyOptional, and a closing tag [n] where the field could begin is a malformed field too.
  constexpr Field StrictlyOptionalBeforeAnyTag() const {
    return StrictlyOptional().With(&Field::strictAtClosingTag, true);
  }

  // The texts "Failed to decode <name>" and "Failed to encode <name>".
  constexpr Field LoggedAs(const char* name) const { return With(&Field::logName, name); }
  // What a failed decode of the field records. Usually the member's own reason stands.
  constexpr Field Records(Reason reason) const { return With(&Field::decodeReason, reason); }
  // The line when a required std::optional or Owned is empty at Encode; usually the schema's `invalid`.
  constexpr Field OnMissing(const char* text) const { return With(&Field::missing, text); }
  // No line when the field fails to encode for lack of room.
  constexpr Field QuietWhenOutOfRoom() const { return With(&Field::quietWhenOutOfRoom, true); }
  // The line when memory for the field's value runs out while it is decoded; usually "Out of memory".
  // Usually with the abort out-of-resources; a value whose owner tells it its own way may record nothing.
  constexpr Field OnNoMemory(Refusal refusal) const { return With(&Field::noMemory, refusal); }
  // The line, as the schema's `copiedBy`, when Clone cannot copy the field's value, or the item "%u" of its list.
  // It stands in for the schema's `copyFailed` and `cloneFailed`.
  constexpr Field OnCopyFailed(const char* text) const { return With(&Field::copyFailed, text); }

  // A primitive accepts a context tag in place of its application tag. These two refuse one, usually with invalid-tag:
  // the first once the field has decoded, the second on seeing the tag.
  constexpr Field ApplicationOnly(Refusal refusal) const {
    return With(&Field::contextTagRule, ContextTagRule::refusedOnceRead).With(&Field::contextTag, refusal);
  }
  constexpr Field RefuseContextTag(
      Refusal refusal = "a context tag where an application-tagged field of an untagged SEQUENCE belongs") const {
    return With(&Field::contextTagRule, ContextTagRule::refusedUnread).With(&Field::contextTag, refusal);
  }
  // For an optional context-tagged primitive: the opening tag [n] where the primitive [n] belongs. Usually invalid-tag;
  // without this the primitive's own refusal stands and the field is malformed.
  constexpr Field OnOpeningTag(Refusal refusal) const { return With(&Field::openingTag, refusal); }
  // For AnyPrimitive: the header does not decode; its number names no primitive. Usually invalid-tag.
  constexpr Field OnBadTag(Refusal refusal) const { return With(&Field::badTag, refusal); }
  constexpr Field OnUnknownTag(Refusal refusal) const { return With(&Field::unknownTag, refusal); }
  // An application arm that is given every application tag, and refuses the wrong ones itself.
  constexpr Field ForAnyApplicationTag() const { return With(&Field::tag, kAnyTag); }

  // Limits on an Unsigned or ENUMERATED; a field takes two limits.
  constexpr Field Within(uint64_t least, uint64_t most, Refusal refusal) const {
    return Limited({Limit::Kind::valueWithin, least, most, refusal});
  }
  constexpr Field AtMost(uint64_t most, Refusal refusal) const { return Within(0, most, refusal); }
  constexpr Field NotWithin(uint64_t least, uint64_t most, Refusal refusal) const {
    return Limited({Limit::Kind::valueNotWithin, least, most, refusal});
  }
  // The octets of an octet or character string, or the bits of a bit string.
  constexpr Field LengthWithin(uint64_t least, uint64_t most, Refusal refusal) const {
    return Limited({Limit::Kind::lengthWithin, least, most, refusal});
  }
  // An object identifier that must name a Device; "%u" is the type that it names.
  constexpr Field DeviceOnly(Refusal refusal) const {
    constexpr auto kDevice = static_cast<uint64_t>(ObjectType::device);
    return Limited({Limit::Kind::objectTypeWithin, kDevice, kDevice, refusal});
  }

  // One element for each item of a list in place of the list; no element at all; no tag number on the element.
  constexpr Field RenderItems() const { return With(&Field::rendering, Rendering::items); }
  constexpr Field NotRendered() const { return With(&Field::rendering, Rendering::hidden); }
  constexpr Field RenderUntagged() const { return With(&Field::rendersTag, false); }

  // An irregular field in a regular class: `bool Read(FieldReader&)` or `bool Write(FieldWriter&) const` of the owner
  // takes the place of the usual step. When it answers false the field's line follows.
  template <auto Method>
  constexpr Field DecodedBy() const;
  template <auto Method>
  constexpr Field EncodedBy() const;

  Form form = Form::application;
  Holding holding = Holding::value;
  // The context tag number, or the application tag that announces the field.
  uint8_t tag = kAnyTag;
  // Reaches the member; `applicationTag` says which primitive to create where the member takes any.
  BACnetObjectBase* (*reach)(ICodable& owner, Access access, uint8_t applicationTag) = nullptr;
  // The member's value as it is, null where there is none; it never makes one, so reading a value allocates nothing.
  BACnetObjectBase* (*find)(ICodable& owner) = nullptr;
  std::unique_ptr<BACnetObjectBase> (*createArm)(uint8_t applicationTag) = nullptr;
  const Schema* group = nullptr;
  bool (*decode)(ICodable& owner, FieldReader& reader) = nullptr;
  bool (*encode)(ICodable& owner, FieldWriter& writer) = nullptr;

  const char* renderName = "";
  const char* decodeFailed = kSilent;
  const char* encodeFailed = kSilent;
  const char* logName = nullptr;
  const char* missing = nullptr;
  Refusal noMemory = "Out of memory";
  const char* copyFailed = kSilent;
  Reason decodeReason;
  Refusal contextTag;
  Refusal badTag;
  Refusal unknownTag;
  Refusal openingTag;
  std::array<Limit, 2> limits{};
  ContextTagRule contextTagRule = ContextTagRule::accepted;
  Rendering rendering = Rendering::whole;
  bool optional = false;
  bool strict = false;
  bool strictAtClosingTag = false;
  bool quietWhenOutOfRoom = false;
  bool rendersTag = true;
};

// Written with designated initializers, in this order; most classes give only `name`, `datatype` and the rows.
struct Schema {
  const char* name;
  Datatype datatype = Datatype::none;
  // Usually the name without "BACnet".
  const char* typeName = nullptr;

  // Decode is given no octets; usually the reject `other`.
  Refusal noInput = "Invalid parameters";
  // Encode is given no room (abort segmentation-not-supported), or an invalid value (abort `other`).
  const char* noRoom = "Out of buffer space, segmentation not supported";
  // The class whose Encode says so, where it is not this one: that of a body that the rows are, which checks the room.
  const char* noRoomBy = nullptr;
  const char* invalid = "Invalid %s object";
  // Encode refuses an invalid value before it looks at the room.
  bool checksValidityFirst = false;
  const char* cloneFailed = kSilent;
  // Clone answers null with no line when it cannot allocate the copy itself, and writes `cloneFailed` only for a copy
  // that is not whole.
  bool isCopyNotMadeSilent = false;
  // Copying the value, an owned member's value cannot be cloned: the line, as the method `copiedBy`. The copy is
  // invalid; Clone gives it, rather than null, where `clonesIncompletely`.
  const char* copyFailed = "failed to clone value";
  // The line, as `copiedBy`, when such a value's clone is made but is not valid while the value is.
  const char* copiedInvalid = kSilent;
  const char* copiedBy = "operator=";
  bool clonesIncompletely = false;
  // The lines for rows that give none.
  const char* decodeFailed = kSilent;
  const char* encodeFailed = kSilent;

  // Every field is optional, and no octets at all are a value.
  bool mayBeEmpty = false;
  // Decode refuses no octets before it resets, so that the fields stay as they were; the value is invalid all the same.
  bool keptWithoutInput = false;
  // Reset leaves the value valid. The default constructor must then call Reset.
  bool validWhenReset = false;
  // Whether rendered elements carry their context tag numbers.
  bool rendersTags = true;

  // A SEQUENCE...
  std::initializer_list<Field> fields = {};
  // ...or a CHOICE. Where the arms are members, the chosen one is the first that is present, unless `choiceOctet`
  // names it.
  std::initializer_list<Field> arms = {};

  // The choice tag does not decode; is of a class that no arm has (usually as `unknownArm`); names no arm.
  // All three usually record invalid-tag.
  Refusal badTag = "Failed to decode the choice tag";
  Refusal wrongTagClass = {};
  Refusal unknownArm = "Invalid %s choice tag=[%u]";
  // Encode of a valid value without an arm (abort `other`).
  const char* noArm = "No %s choice selected";
  // The tag number alone picks the arm, which then refuses an application tag itself.
  bool picksByNumberAlone = false;
  // GetMinimumMemoryCount is that of the largest member arm, or the sum of all member arms, not that of the chosen one.
  bool sizedByLargestArm = false;
  bool sizedByEveryArm = false;
  // Two values without an arm are not equal.
  bool unchosenIsUnequal = false;
  // Where the arms are members: two values are equal only when every arm is, present in both or in neither, not only
  // the chosen one.
  bool comparesEveryArm = false;
  // The owner's octet that holds the chosen arm's tag number, kNoArm for none (ChoiceOctet in Fields.h). Reset and
  // Decode fill it; a setter chooses an arm by it, whether or not that arm's value is valid, and may leave the other
  // arms as they were.
  uint8_t* (*choiceOctet)(ICodable& owner) = nullptr;

  // The place that the log lines name.
  std::source_location where = std::source_location::current();

  constexpr bool IsChoice() const { return arms.size() != 0; }
  constexpr std::initializer_list<Field> Rows() const { return IsChoice() ? arms : fields; }
};

}  // namespace codec
}  // namespace QVRBACnetStack
