// What the source file of a SEQUENCE or CHOICE class includes to state its fields:
//
//   // BACnetPortPermission ::= SEQUENCE { port-id [0] Unsigned8, enabled [1] BOOLEAN }
//   constinit const Schema BACnetPortPermission::kSchema{
//       .name = "BACnetPortPermission",
//       .datatype = Datatype::portPermission,
//       .fields = {
//           Context<&BACnetPortPermission::portId_>(0, "PortId", "Failed to decode portId", "Failed to encode portId")
//               .AtMost(255, "portId=[%u] is no Unsigned8"),
//           Context<&BACnetPortPermission::enabled_>(1, "Enabled").LoggedAs("enabled"),
//       }};
//
// A row takes the name of its rendered element, then its lines for a failed decode and a failed encode. A member is a
// value class, or a std::optional or Owned of one. Schema.h has the modifiers of a row and the settings of a class.

#pragma once

#include <new>
#include <optional>
#include <type_traits>

#include "stack/encoding/Failure.h"
#include "stack/encoding/codec/FieldCodec.h"
#include "stack/encoding/codec/FieldReader.h"
#include "stack/encoding/codec/FieldWriter.h"
#include "stack/encoding/codec/Owned.h"
#include "stack/encoding/codec/Schema.h"
#include "stack/encoding/primitives/Primitives.h"

namespace QVRBACnetStack {
inline namespace codec {
namespace detail {

// The class that a pointer to a member or method belongs to. It may be a plain base that stands beside ICodable.
template <class Member, class Owner>
Owner& OwnerOf(ICodable& owner, Member Owner::*) {
  if constexpr (std::is_base_of_v<ICodable, Owner>) {
    return static_cast<Owner&>(owner);
  } else {
    return dynamic_cast<Owner&>(owner);
  }
}

template <class T>
std::unique_ptr<BACnetObjectBase> Create([[maybe_unused]] uint8_t applicationTag) {
  if constexpr (std::is_abstract_v<T>) {
    return PrimitiveFactory(Datatype{applicationTag});
  } else {
    return std::unique_ptr<BACnetObjectBase>(new (std::nothrow) T());
  }
}

inline BACnetObjectBase* Reach(BACnetObjectBase& member, Field::Access access, uint8_t /*applicationTag*/) {
  if (access == Field::Access::clear) member.Reset();
  return &member;
}

template <class T>
BACnetObjectBase* Reach(std::optional<T>& member, Field::Access access, uint8_t /*applicationTag*/) {
  if (access == Field::Access::clear) member.reset();
  if (access == Field::Access::create) member.emplace();
  return member ? &*member : nullptr;
}

template <class T>
BACnetObjectBase* Reach(Owned<T>& member, Field::Access access, uint8_t applicationTag) {
  if (access == Field::Access::clear) member.reset();
  if (access == Field::Access::create) member.Adopt(Create<T>(applicationTag));
  return member.get();
}

template <auto Member>
BACnetObjectBase* ReachMember(ICodable& owner, Field::Access access, uint8_t applicationTag) {
  return Reach(OwnerOf(owner, Member).*Member, access, applicationTag);
}

inline BACnetObjectBase* MemberValue(BACnetObjectBase& member) { return &member; }

template <class T>
BACnetObjectBase* MemberValue(std::optional<T>& member) {
  return member.has_value() ? &member.value() : nullptr;
}

template <class T>
BACnetObjectBase* MemberValue(Owned<T>& member) {
  return member.get();
}

template <auto Member>
BACnetObjectBase* FindMember(ICodable& owner) {
  return MemberValue(OwnerOf(owner, Member).*Member);
}

template <auto Member>
uint8_t* ReachOctet(ICodable& owner) {
  return &(OwnerOf(owner, Member).*Member);
}

template <auto Method, class Cursor>
bool Call(ICodable& owner, Cursor& cursor) {
  return (OwnerOf(owner, Method).*Method)(cursor);
}

// The value class behind a pointer to a member, and how it is held.
template <class MemberPointer>
struct Held;
template <class T, class Owner>
struct Held<T Owner::*> {
  static_assert(!std::is_same_v<T, BACnetPrimitiveNULL>, "a NULL is valid from birth: hold it in a std::optional");
  using Type = T;
  static constexpr Field::Holding kHolding = Field::Holding::value;
};
template <class T, class Owner>
struct Held<std::optional<T> Owner::*> {
  using Type = T;
  static constexpr Field::Holding kHolding = Field::Holding::nullable;
};
template <class T, class Owner>
struct Held<Owned<T> Owner::*> {
  using Type = T;
  static constexpr Field::Holding kHolding = Field::Holding::nullable;
};

// Overload resolution finds the primitive class that a value class derives from.
constexpr Datatype TagOf(const void*) { return Datatype::none; }
constexpr Datatype TagOf(const BACnetPrimitiveNULL*) { return Datatype::null; }
constexpr Datatype TagOf(const BACnetPrimitiveBOOL*) { return Datatype::boolean; }
constexpr Datatype TagOf(const BACnetPrimitiveUINT*) { return Datatype::unsignedInteger; }
constexpr Datatype TagOf(const BACnetPrimitiveUINT64*) { return Datatype::unsignedInteger; }
constexpr Datatype TagOf(const BACnetPrimitiveINT*) { return Datatype::signedInteger; }
constexpr Datatype TagOf(const BACnetPrimitiveREAL*) { return Datatype::real; }
constexpr Datatype TagOf(const BACnetPrimitiveDOUBLE*) { return Datatype::doubleReal; }
constexpr Datatype TagOf(const BACnetPrimitiveOctSTRING*) { return Datatype::octetString; }
constexpr Datatype TagOf(const BACnetPrimitiveCharSTRING*) { return Datatype::characterString; }
constexpr Datatype TagOf(const BACnetPrimitiveBitSTRING*) { return Datatype::bitString; }
constexpr Datatype TagOf(const BACnetPrimitiveENUM*) { return Datatype::enumerated; }
constexpr Datatype TagOf(const BACnetPrimitiveDATE*) { return Datatype::date; }
constexpr Datatype TagOf(const BACnetPrimitiveTIME*) { return Datatype::time; }
constexpr Datatype TagOf(const BACnetPrimitiveObjectIdentifier*) { return Datatype::objectIdentifier; }

template <class T>
inline constexpr uint8_t kApplicationTag = static_cast<uint8_t>(TagOf(static_cast<const T*>(nullptr)));

constexpr Field Row(Field::Form form, uint8_t tag, const char* renderName, const char* decodeFailed,
                    const char* encodeFailed) {
  Field field;
  field.form = form;
  field.tag = tag;
  field.renderName = renderName;
  field.decodeFailed = decodeFailed;
  field.encodeFailed = encodeFailed;
  return field;
}

template <auto Member>
constexpr Field ForMember(Field field) {
  field.holding = Held<decltype(Member)>::kHolding;
  field.reach = &ReachMember<Member>;
  field.find = &FindMember<Member>;
  return field;
}

template <class T>
constexpr Field ForArm(Field field) {
  field.holding = Field::Holding::arm;
  field.createArm = &Create<T>;
  return field;
}

}  // namespace detail

// The field [tag]: a primitive under that context tag, anything else between its opening and closing tags.
template <auto Member>
constexpr Field Context(uint8_t tag, const char* renderName, const char* decodeFailed = kSilent,
                        const char* encodeFailed = kSilent) {
  return detail::ForMember<Member>(detail::Row(Field::Form::context, tag, renderName, decodeFailed, encodeFailed));
}

// A field without a context tag: a primitive under its application tag, or the bare encoding of anything else.
template <auto Member>
constexpr Field Application(const char* renderName, const char* decodeFailed = kSilent,
                            const char* encodeFailed = kSilent) {
  constexpr uint8_t kTag = detail::kApplicationTag<typename detail::Held<decltype(Member)>::Type>;
  return detail::ForMember<Member>(detail::Row(Field::Form::application, kTag, renderName, decodeFailed, encodeFailed));
}

// One application-tagged primitive of any type, in an Owned<BACnetPrimitiveBase> or Owned<BACnetObjectBase>.
template <auto Member>
constexpr Field AnyPrimitive(const char* renderName, const char* decodeFailed = kSilent,
                             const char* encodeFailed = kSilent) {
  return detail::ForMember<Member>(
      detail::Row(Field::Form::anyPrimitive, Field::kAnyTag, renderName, decodeFailed, encodeFailed));
}

// The same three as arms of a BACnetChoice, which needs no member for them.
template <class T>
constexpr Field ContextArm(uint8_t tag, const char* renderName, const char* decodeFailed = kSilent,
                           const char* encodeFailed = kSilent) {
  return detail::ForArm<T>(detail::Row(Field::Form::context, tag, renderName, decodeFailed, encodeFailed));
}

template <class T>
constexpr Field ApplicationArm(const char* renderName, const char* decodeFailed = kSilent,
                               const char* encodeFailed = kSilent) {
  return detail::ForArm<T>(
      detail::Row(Field::Form::application, detail::kApplicationTag<T>, renderName, decodeFailed, encodeFailed));
}

constexpr Field AnyPrimitiveArm(const char* renderName, const char* decodeFailed = kSilent,
                                const char* encodeFailed = kSilent) {
  return detail::ForArm<BACnetPrimitiveBase>(
      detail::Row(Field::Form::anyPrimitive, Field::kAnyTag, renderName, decodeFailed, encodeFailed));
}

// A schema's `choiceOctet`: the uint8_t member that holds the tag number of the chosen arm.
template <auto Member>
inline constexpr auto ChoiceOctet = &detail::ReachOctet<Member>;

// The rows of another schema, in place: those of a base class, of a body that two messages share, or of a CHOICE that
// stands inside a SEQUENCE. They report under that schema's name. Only a CHOICE can be made Optional.
constexpr Field FieldsOf(const Schema& schema, const char* decodeFailed = kSilent, const char* encodeFailed = kSilent) {
  Field field = detail::Row(Field::Form::group, Field::kAnyTag, "", decodeFailed, encodeFailed);
  field.group = &schema;
  return field;
}

// No field: decoding calls `bool Method(FieldReader&)` of the owner at this place, for a check across fields.
template <auto Method>
constexpr Field Check() {
  return detail::Row(Field::Form::step, Field::kAnyTag, "", kSilent, kSilent).DecodedBy<Method>();
}

template <auto Method>
constexpr Field Field::DecodedBy() const {
  return With(&Field::decode, &detail::Call<Method, FieldReader>);
}

template <auto Method>
constexpr Field Field::EncodedBy() const {
  return With(&Field::encode, &detail::Call<Method, FieldWriter>);
}

}  // namespace codec
}  // namespace QVRBACnetStack
