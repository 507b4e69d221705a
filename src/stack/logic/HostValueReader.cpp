/*
 * Reads one property value from the host's callbacks and appends it, as a BACnet value, to the
 * caller's value. GetValueUsingCallbacks settles the datatype, sends elevator groups, lifts and
 * lists to readers of their own, and hands the rest to a HostValueReader. There Read picks a
 * method by datatype, Ask calls the host, an object is made from the answer, and Insert passes it
 * on. Failures return false, and a host's refusal is also recorded in the HostRefusal that the
 * caller lends. Log lines take their name from the datatype that Read stores before it asks
 * anything.
 */
#include "stack/logic/HostValueReader.h"

#include "stack/database/BACnetDBDevice.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/objects/StateRoles.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"
#include "stack/types/control/BACnetLightingCommand.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {
namespace {

using LentRoom = std::array<uint8_t, kLentBufferLength>;

constexpr const char* kOctetStringSlotInserter = "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayOctetString";
constexpr const char* kCharStringSlotInserter = "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayCharString";
constexpr const char* kBitStringSlotInserter = "QVRBACnetStack::BACnetBusinessLogic::InsertPriorityArrayBitString";

// Copies the fields as they come, with no range check: the object made from them is tested later
// with IsValid. The year counts from 1900, so 2024 is 124.
BACnetPrimitiveDATE ToPrimitive(HostDate date) { return {date.yearsSince1900, date.month, date.day, date.weekday}; }
BACnetPrimitiveTIME ToPrimitive(HostTime time) { return {time.hour, time.minute, time.second, time.hundredths}; }

// Sets the operation first, then just the optional fields that the host filled in; an empty one is
// skipped and counts as success. The chain stops at the first setter that returns false, so after
// a failure `command` may be half set and has to be dropped. With an operation and a target level
// alone, two setters run.
bool Build(const HostLightingCommand& fields, BACnetLightingCommand& command) {
  return command.SetOperation(LightingOperation{fields.operation}) &&
         (!fields.targetLevel || command.SetTargetLevel(*fields.targetLevel)) &&
         (!fields.rampRate || command.SetRampRate(*fields.rampRate)) &&
         (!fields.stepIncrement || command.SetStepIncrement(*fields.stepIncrement)) &&
         (!fields.fadeTime || command.SetFadeTime(*fields.fadeTime)) &&
         (!fields.priority || command.SetPriority(*fields.priority));
}

bool Build(const HostAuthenticationFactorFormat& fields, BACnetAuthenticationFactorFormat& format) {
  return format.SetFormatType(AuthenticationFactorType{fields.formatType}) &&
         (!fields.vendorId || format.SetVendorId(*fields.vendorId)) &&
         (!fields.vendorFormat || format.SetVendorFormat(*fields.vendorFormat));
}

// The reader that the log names for a value of a datatype, and for a slot of a priority array of it.
struct ReaderName {
  Datatype datatype;
  const char* value;
  const char* slot;
};

// Datatypes that Read serves through the same callback share their names here, as real,
// channelValue and optionalReal do. A datatype added to Read needs a row too, or its log lines
// fall back to the name of GetValueUsingCallbacks.
constexpr ReaderName kReaderNames[] = {
    {Datatype::boolean, "QVRBACnetStack::UseCallbackGetPropertyBool",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayBool"},
    {Datatype::unsignedInteger, "QVRBACnetStack::UseCallbackGetPropertyUInt",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayUInt"},
    {Datatype::optionalUnsigned, "QVRBACnetStack::UseCallbackGetPropertyUInt",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayUInt"},
    {Datatype::signedInteger, "QVRBACnetStack::UseCallbackGetPropertyInt",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayInt"},
    {Datatype::real, "QVRBACnetStack::UseCallbackGetPropertyReal",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayReal"},
    {Datatype::channelValue, "QVRBACnetStack::UseCallbackGetPropertyReal",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayReal"},
    {Datatype::optionalReal, "QVRBACnetStack::UseCallbackGetPropertyReal",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayReal"},
    {Datatype::doubleReal, "QVRBACnetStack::UseCallbackGetPropertyDouble",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayDouble"},
    {Datatype::enumerated, "QVRBACnetStack::UseCallbackGetPropertyEnum",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayEnum"},
    {Datatype::optionalBinaryPV, "QVRBACnetStack::UseCallbackGetPropertyEnum",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayEnum"},
    {Datatype::binaryLightingPV, "QVRBACnetStack::UseCallbackGetPropertyEnum",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayEnum"},
    {Datatype::octetString, "QVRBACnetStack::UseCallbackGetPropertyOctetString",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayOctetString"},
    {Datatype::characterString, "QVRBACnetStack::UseCallbackGetPropertyCharString",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayCharString"},
    {Datatype::bitString, "QVRBACnetStack::UseCallbackGetPropertyBitString",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayBitString"},
    {Datatype::date, "QVRBACnetStack::UseCallbackGetPropertyDate",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayDate"},
    {Datatype::time, "QVRBACnetStack::UseCallbackGetPropertyTime",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayTime"},
    {Datatype::timeStamp, "QVRBACnetStack::UseCallbackGetPropertyTimeStamp",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayTimeStamp"},
    {Datatype::dateTime, "QVRBACnetStack::UseCallbackGetPropertyDateTime",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayDateTime"},
    {Datatype::objectIdentifier, "QVRBACnetStack::UseCallbackGetPropertyObjectIdentifier",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayObjectIdentifier"},
    {Datatype::authenticationFactor, "QVRBACnetStack::UseCallbackGetPropertyAuthenticationFactor",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayAuthenticationFactor"},
    {Datatype::authenticationFactorFormat, "QVRBACnetStack::UseCallbackGetPropertyAuthenticationFactorFormat",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayAuthenticationFactorFormat"},
    {Datatype::lightingCommand, "QVRBACnetStack::UseCallbackGetPropertyLightingCommand",
     "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayLightingCommand"},
};

}  // namespace

const char* GetHostReaderName(Datatype datatype, bool isSlot) {
  for (const ReaderName& reader : kReaderNames) {
    if (reader.datatype == datatype) return isSlot ? reader.slot : reader.value;
  }
  // Reached for a datatype without a row, such as Datatype::null, which a reader holds until its
  // first Read.
  return "QVRBACnetStack::BACnetBusinessLogic::GetValueUsingCallbacks";
}

Datatype GetHostDatatype(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                         const BACnetPropertyProfile& profile) {
  if (profile.datatype != Datatype::channelValue) return profile.datatype;
  const auto* channel = FindRole<ChannelDatatypeKeeper>(device.FindState(object));
  // An object whose state keeps no channel datatype stays a channelValue, which Read then asks for
  // as a real.
  return channel ? channel->GetValueDatatype() : profile.datatype;
}

bool GetValueUsingCallbacks(const ObjectContext& context, PropertyId property, std::optional<uint32_t> arrayIndex,
                            const BACnetPropertyProfile& profile, BACnetAbstractSyntaxType& value,
                            HostRefusal& refusal) {
  using Here = ReportsAs<"QVRBACnetStack::BACnetBusinessLogic::GetValueUsingCallbacks">;
  const BACnetStackCallbacks& callbacks = context.callbacks;
  const PropertyAddress address = context.AddressOf(property, arrayIndex);
  const ObjectType type = context.object.GetObjectType();
  const Datatype datatype = GetHostDatatype(context.device, context.object, profile);

  // False from the elevator group or lift reader can also mean that the property is not one of
  // theirs, so it does not end the read: control goes on to the general paths below.
  if (type == ObjectType::elevatorGroup && UseCallbackGetElevatorGroupProperty(callbacks, address, value, refusal)) {
    return true;
  }
  if (type == ObjectType::lift && UseCallbackGetLiftProperty(callbacks, address, value, refusal)) return true;
  // The list reader's answer is final, even its false for a list of anything but enumerated
  // values.
  if (profile.IsList()) return UseCallbackGetList(callbacks, address, datatype, value, refusal);
  // The test is whether Read knows the datatype, not whether it succeeded: an optional that holds
  // false is returned here as a failure, and only an empty one goes on.
  if (const auto served = HostValueReader(callbacks, address, value, refusal).Read(datatype)) return *served;

  // For a network port's health, having no callback is an expected outcome: a plain false, with no
  // log line.
  if (datatype == Datatype::health && type == ObjectType::networkPort) return false;
  return Here().Error(
      "Unsupported datatype for callbacks: deviceInstance=[%u], objectType=[%u], objectInstance=[%u], "
      "propertyIdentifier=[%u]",
      address.deviceInstance, unsigned(type), context.GetInstance(), unsigned(property));
}

template <class Value>
bool HostValueReader::Ask(const BACnetStackCallbacks::GetProperty<Value>& callback, Value& answer) {
  // A callback that is not set fails without touching refusal_, so the caller can tell it from a
  // host that was asked and said no.
  if (!callback) return false;
  // The host may overwrite the code when it refuses. If it does not, the refusal is recorded with
  // ErrorCode::success, so `refused`, and not the code, shows that it took place.
  ErrorCode code = ErrorCode::success;
  return callback(address_, answer, code) || Refuse(code);
}

template <class Primitive, class Value>
bool HostValueReader::ReadScalar(const BACnetStackCallbacks::GetProperty<Value>& callback, const char* typeName) {
  // Zero-initialised, so a callback that returns true without writing an answer gives 0 or false,
  // not a stray value.
  Value answer{};
  return Ask(callback, answer) && Insert(TryMake<Primitive>(answer), typeName);
}

std::optional<bool> HostValueReader::Read(Datatype datatype) {
  datatype_ = datatype;
  switch (datatype) {
    case Datatype::boolean:
      return ReadScalar<BACnetPrimitiveBOOL>(callbacks_.CallbackGetPropertyBool, "bool");
    case Datatype::unsignedInteger:
    case Datatype::optionalUnsigned:
      return ReadScalar<BACnetPrimitiveUINT>(callbacks_.CallbackGetPropertyUInt, "uint");
    case Datatype::signedInteger:
      return ReadScalar<BACnetPrimitiveINT>(callbacks_.CallbackGetPropertyInt, "int");
    case Datatype::real:
    case Datatype::channelValue:
    case Datatype::optionalReal:
      return ReadScalar<BACnetPrimitiveREAL>(callbacks_.CallbackGetPropertyReal, "real");
    case Datatype::doubleReal:
      return ReadScalar<BACnetPrimitiveDOUBLE>(callbacks_.CallbackGetPropertyDouble, "double");
    case Datatype::enumerated:
    case Datatype::optionalBinaryPV:
    case Datatype::binaryLightingPV:
      return ReadScalar<BACnetPrimitiveENUM>(callbacks_.CallbackGetPropertyEnum, "enum");
    case Datatype::octetString:
      return ReadOctetString();
    case Datatype::characterString:
      return ReadCharacterString();
    case Datatype::bitString:
      return ReadBitString();
    case Datatype::date:
      return ReadDate();
    case Datatype::time:
      return ReadTime();
    case Datatype::timeStamp:
      return ReadTimeStamp();
    case Datatype::dateTime:
      return ReadDateTime();
    case Datatype::objectIdentifier:
      return ReadObjectIdentifier();
    case Datatype::authenticationFactor:
      return ReadAuthenticationFactor();
    case Datatype::authenticationFactorFormat:
      return ReadAuthenticationFactorFormat();
    case Datatype::lightingCommand:
      return ReadLightingCommand();
    default:
      // Tells the caller that nothing was asked, which a plain false could not.
      return std::nullopt;
  }
}

bool HostValueReader::ReadOctets(LentBuffer& octets) {
  if (!Ask(callbacks_.CallbackGetPropertyOctetString, octets)) return false;
  // The length is the host's word, so it is checked before the caller cuts that many octets from
  // its room: 256 still fits, 257 does not. A length that is too long is logged but not recorded
  // in refusal_.
  if (octets.length <= kLentBufferLength) return true;
  return Reporter(kOctetStringSlotInserter)
      .Error("CallbackGetPropertyOctetString reported a length [%u] longer than its capacity [%u]%s", octets.length,
             kLentBufferLength, SlotSuffix());
}

bool HostValueReader::ReadOctetString() {
  LentRoom room{};
  LentBuffer octets{room};
  return ReadOctets(octets) &&
         Insert(TryMake<BACnetPrimitiveOctSTRING>(Octets(room).first(octets.length)), "octetString");
}

bool HostValueReader::ReadCharacterString() {
  LentRoom room{};
  LentBuffer text{room};
  if (!Ask(callbacks_.CallbackGetPropertyCharString, text)) return false;
  if (text.length > kLentBufferLength) {
    return Reporter(kCharStringSlotInserter)
        .Error("CallbackGetPropertyCharString reported a length [%u] longer than its capacity [%u]%s", text.length,
               kLentBufferLength, SlotSuffix());
  }
  auto string = TryMake<BACnetPrimitiveCharSTRING>(AsText(Octets(room).first(text.length)), text.characterSet);
  // A string that could hold the text is invalid only when memory for it ran out.
  const bool isHoldable = text.length <= BACnetPrimitiveCharSTRING::kMaxLength &&
                          text.characterSet <= static_cast<uint8_t>(CharacterSet::iso8859_1);
  // Null has to be ruled out here because the lines below call through the pointer. What gets past
  // this test is either a valid string or a text that is too long or in a character set beyond
  // iso8859_1.
  if (!string || (isHoldable && !string->IsValid()))
    return Reporter(kCharStringSlotInserter).Error("Out of memory when creating charString value%s", SlotSuffix());
  if (string->IsValid()) return Insert(std::move(string), "charString");

  // For a slot the read fails with a log line alone; a plain value is also recorded as a refusal
  // with valueOutOfRange, below.
  if (IsSlot()) {
    return Reporter(kCharStringSlotInserter)
        .Error(
            "CallbackGetPropertyCharString returned a priorityArray value the stack cannot hold, length [%u], encoding "
            "[%u]",
            text.length, text.characterSet);
  }
  Reporter().Error(
      "CallbackGetPropertyCharString returned a value the stack cannot hold, length [%u] (at most [%u]), encoding [%u]",
      text.length, unsigned{BACnetPrimitiveCharSTRING::kMaxLength}, text.characterSet);
  return Refuse(ErrorCode::valueOutOfRange);
}

bool HostValueReader::ReadBitString() {
  LentRoom room{};
  LentBuffer bits{room};
  if (!Ask(callbacks_.CallbackGetPropertyBitString, bits)) return false;
  // The host fills one octet for each bit, so the length counts bits: a string of 12 bits takes 12
  // octets, and 256 bits are the most that can be read.
  if (bits.length > kLentBufferLength) {
    return Reporter(kBitStringSlotInserter)
        .Error("CallbackGetPropertyBitString reported more elements [%u] than its capacity [%u]%s", bits.length,
               kLentBufferLength, SlotSuffix());
  }
  return Insert(TryMake<BACnetPrimitiveBitSTRING>(Octets(room).first(bits.length)), "bitString");
}

bool HostValueReader::ReadDate() {
  HostDate date;
  // Clone gives an object that value_ can take over. The type name differs for a slot because the
  // shared insert step logs it as it stands.
  return Ask(callbacks_.CallbackGetPropertyDate, date) &&
         InsertHostValueOrRefuseOutOfRange(ToPrimitive(date).Clone(), IsSlot() ? "priorityArray date" : "date");
}

bool HostValueReader::ReadTime() {
  HostTime time;
  return Ask(callbacks_.CallbackGetPropertyTime, time) &&
         InsertHostValueOrRefuseOutOfRange(ToPrimitive(time).Clone(), IsSlot() ? "priorityArray time" : "time");
}

// Asks the time callback, as ReadTime does, and makes the stamp from that time of day alone, so it
// carries no date.
bool HostValueReader::ReadTimeStamp() {
  HostTime time;
  return Ask(callbacks_.CallbackGetPropertyTime, time) &&
         InsertHostValueOrRefuseOutOfRange(
             TryMake<BACnetTimeStamp>(time.hour, time.minute, time.second, time.hundredths), "timeStamp");
}

bool HostValueReader::ReadDateTime() {
  // Both callbacks are needed, so the host is not asked for a date when no time can follow.
  // Nothing is logged or recorded as refused in this case.
  if (!callbacks_.CallbackGetPropertyDate || !callbacks_.CallbackGetPropertyTime) return false;
  HostDate date;
  if (!Ask(callbacks_.CallbackGetPropertyDate, date)) {
    if (IsSlot()) Reporter().Error("Failed to get the date for the priorityArray");
    return false;
  }
  HostTime time;
  if (!Ask(callbacks_.CallbackGetPropertyTime, time)) {
    if (IsSlot()) Reporter().Error("Failed to get the time for the priorityArray");
    return false;
  }
  // Nothing is appended before this point, so a refused time leaves no lone date in value_.
  return InsertHostValueOrRefuseOutOfRange(TryMake<BACnetDateTime>(ToPrimitive(date), ToPrimitive(time)),
                                           IsSlot() ? "priorityArray dateTime" : "dateTime");
}

bool HostValueReader::ReadObjectIdentifier() {
  HostObjectIdentifier identifier;
  return Ask(callbacks_.CallbackGetPropertyObjectIdentifier, identifier) &&
         InsertHostValueOrRefuseOutOfRange(
             TryMake<BACnetPrimitiveObjectIdentifier>(identifier.type, identifier.instance), "objectIdentifier");
}

// The host gives only the octets: the format is undefined, of class 0.
bool HostValueReader::ReadAuthenticationFactor() {
  LentRoom room{};
  LentBuffer octets{room};
  return ReadOctets(octets) && Insert(TryMake<BACnetAuthenticationFactor>(AuthenticationFactorType::undefined, 0u,
                                                                          Octets(room).first(octets.length)),
                                      "authenticationFactor");
}

bool HostValueReader::ReadAuthenticationFactorFormat() {
  constexpr const char* kTypeName = "authenticationFactorFormat";
  HostAuthenticationFactorFormat fields;
  if (!Ask(callbacks_.CallbackGetPropertyAuthenticationFactorFormat, fields)) return false;
  BACnetAuthenticationFactorFormat format;
  // The local format is cloned because Insert takes over its element. A field that a setter
  // rejects ends in RefuseUnbuildable, which records valueOutOfRange but leaves fieldOutOfRange_
  // down.
  return Build(fields, format) ? Insert(format.Clone(), kTypeName) : RefuseUnbuildable(kTypeName);
}

bool HostValueReader::ReadLightingCommand() {
  constexpr const char* kTypeName = "lightingCommand";
  HostLightingCommand fields;
  if (!Ask(callbacks_.CallbackGetPropertyLightingCommand, fields)) return false;
  BACnetLightingCommand command;
  return Build(fields, command) ? Insert(command.Clone(), kTypeName) : RefuseUnbuildable(kTypeName);
}

// A value made without its storage, as octets that could not be held, is not appended.
bool HostValueReader::Insert(std::unique_ptr<BACnetObjectBase> element, const char* typeName) {
  // The order matters: null must be ruled out before IsValid is called, and the move comes last
  // because the element is gone after it. All three failures give the same log line and leave
  // refusal_ as it was.
  if (element && element->IsValid() && value_.InsertObjectAndTakeControl(std::move(element))) return true;
  return Reporter().Error("Out of memory when inserting %s value", typeName);
}

bool HostValueReader::InsertHostValueOrRefuseOutOfRange(std::unique_ptr<BACnetObjectBase> element,
                                                        const char* typeName) {
  // Tells apart two failures that Insert would log alike: null means that memory ran out, while an
  // object that exists but is invalid holds a field that the host got wrong.
  if (!element) return Reporter().Error("Out of memory when creating %s value", typeName);
  if (element->IsValid()) return Insert(std::move(element), typeName);
  Reporter().Error("The host returned a %s value with a field out of range", typeName);
  // Kept apart from refusal_, where a host's own valueOutOfRange would look the same. Nothing
  // lowers the flag again, so it covers every read made with this reader.
  fieldOutOfRange_ = true;
  return Refuse(ErrorCode::valueOutOfRange);
}

bool HostValueReader::RefuseUnbuildable(const char* typeName) {
  Reporter().Error(
      "Failed to build the %s value: deviceInstance=[%u], objectType=[%u], objectInstance=[%u], "
      "propertyIdentifier=[%u]",
      typeName, address_.deviceInstance, unsigned(address_.object.GetObjectType()), address_.object.GetInstance(),
      unsigned(address_.property));
  // The code is chosen here because the host raised no error itself: Ask returned true, and it was
  // a setter in Build that objected.
  return Refuse(ErrorCode::valueOutOfRange);
}

// Returns false in every case, so that callers can record the refusal and fail in one expression,
// as Ask does after `||`. A later refusal overwrites the code of an earlier one.
bool HostValueReader::Refuse(ErrorCode code) {
  refusal_.refused = true;
  refusal_.code = code;
  return false;
}

}  // namespace QVRBACnetStack
