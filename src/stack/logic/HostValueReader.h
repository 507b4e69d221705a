#pragma once

#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/HostProperties.h"

namespace QVRBACnetStack {

class BACnetDBDevice;

// The room that the host is lent for a text, an octet string, or a bit string at one octet for each bit.
inline constexpr uint32_t kLentBufferLength = 256;

// The datatype as which the host keeps a value of the profile: for a Channel's Present_Value, what its state says.
Datatype GetHostDatatype(const BACnetDBDevice& device, BACnetObjectIdentifier object,
                         const BACnetPropertyProfile& profile);

// The qualified name under which the reader of a value of the datatype logs:
// "QVRBACnetStack::UseCallbackGetPropertyReal", or for a slot of a priority array
// "QVRBACnetStack::BACnetBusinessLogic::GetPriorityArrayReal".
const char* GetHostReaderName(Datatype datatype, bool isSlot);

// Asks the host for one value, and appends it as a value of the stack.
class HostValueReader {
 public:
  HostValueReader(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                  BACnetAbstractSyntaxType& value, HostRefusal& refusal)
      : callbacks_(callbacks), address_(address), value_(value), refusal_(refusal) {}

  // Nothing for a datatype that no callback gives.
  std::optional<bool> Read(Datatype datatype);
  // The read failed over a date, time or identifier with a field out of range.
  bool IsFieldOutOfRange() const { return fieldOutOfRange_; }

 private:
  template <class Value>
  bool Ask(const BACnetStackCallbacks::GetProperty<Value>& callback, Value& answer);
  template <class Primitive, class Value>
  bool ReadScalar(const BACnetStackCallbacks::GetProperty<Value>& callback, const char* typeName);

  bool ReadOctets(LentBuffer& octets);
  bool ReadOctetString();
  bool ReadCharacterString();
  bool ReadBitString();
  bool ReadDate();
  bool ReadTime();
  bool ReadTimeStamp();
  bool ReadDateTime();
  bool ReadObjectIdentifier();
  bool ReadAuthenticationFactor();
  bool ReadAuthenticationFactorFormat();
  bool ReadLightingCommand();

  bool Insert(std::unique_ptr<BACnetObjectBase> element, const char* typeName);
  bool InsertHostValueOrRefuseOutOfRange(std::unique_ptr<BACnetObjectBase> element, const char* typeName);
  bool RefuseUnbuildable(const char* typeName);
  bool Refuse(ErrorCode code);

  // The log lines about a slot of a priority array say so.
  bool IsSlot() const { return address_.property == PropertyId::priorityArray; }
  const char* SlotSuffix() const { return IsSlot() ? " for the priorityArray" : ""; }
  // A slot's string and bit string checks report under the inserter of that slot, `slotInserter`.
  LogSite Reporter(const char* slotInserter = nullptr,
                   std::source_location location = std::source_location::current()) const {
    return Log(location).Named(IsSlot() && slotInserter ? slotInserter : GetHostReaderName(datatype_, IsSlot()));
  }

  const BACnetStackCallbacks& callbacks_;
  PropertyAddress address_;
  BACnetAbstractSyntaxType& value_;
  HostRefusal& refusal_;
  bool fieldOutOfRange_ = false;
  Datatype datatype_ = Datatype::null;  // of the read under way
};

// The values that the host gives element by element. Each raises `listFailed` when the host breaks off.

// A list of enumerated values; false at once for any other list.
bool UseCallbackGetList(const BACnetStackCallbacks& callbacks, const PropertyAddress& address, Datatype datatype,
                        BACnetAbstractSyntaxType& value, HostRefusal& refusal);
// Landing_Calls and Landing_Call_Control.
bool UseCallbackGetElevatorGroupProperty(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                         BACnetAbstractSyntaxType& value, HostRefusal& refusal);
// One element of Assigned_Landing_Calls, Landing_Door_Status or Registered_Car_Call: each is itself a list.
bool UseCallbackGetLiftProperty(const BACnetStackCallbacks& callbacks, const PropertyAddress& address,
                                BACnetAbstractSyntaxType& value, HostRefusal& refusal);

}  // namespace QVRBACnetStack
