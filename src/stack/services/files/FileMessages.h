#pragma once

#include <typeinfo>

#include "stack/encoding/primitives/BACnetPrimitiveObjectIdentifier.h"
#include "stack/log/BACnetStackLog.h"
#include "stack/services/files/BACnetFileAccessMethodData.h"

namespace QVRBACnetStack {

// Adds to a request the file that it names. A decoded identifier may be of any object type.
template <class Base>
class NamesFile : public Base {
 public:
  BACnetObjectIdentifier GetFileIdentifier() const { return fileIdentifier_.GetValue(); }

  bool SetFileIdentifier(uint32_t fileInstance) {
    const bool isStored = fileIdentifier_.SetValue(ObjectType::file, fileInstance);
    this->Revalidate();
    if (!isStored) return Log().InClass(typeid(*this)).Error("failed to set the value for the fileIdentifier");
    return true;
  }

 protected:
  BACnetPrimitiveObjectIdentifier fileIdentifier_;
};

// Adds to a message the file content that it carries.
template <class Base>
class CarriesFileData : public Base {
 public:
  const BACnetFileAccessMethodData& GetAccessMethod() const { return accessMethod_; }
  // No octets leave the field before the content as it was, but not the content itself.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override {
    if (input.empty()) accessMethod_.Reset();
    return BACnetConstructed::Decode(input, error);
  }

  bool SetFileStreamAccessData(int32_t startPosition, Octets data) {
    const bool isStored = accessMethod_.SetFileStreamAccessData(startPosition, data);
    this->Revalidate();
    if (!isStored) return Log().InClass(typeid(*this)).Error("Failed to set the StreamAccessData");
    return true;
  }

  // Chooses record access, without records; they are then inserted in file order.
  void SetFileRecordAccessData(int32_t startRecord) {
    accessMethod_.SetFileRecordAccessData(startRecord);
    this->Revalidate();
  }

  bool InsertFileRecordAccessData(Octets record) {
    if (accessMethod_.InsertFileRecordAccessData(record)) return true;
    return Log().InClass(typeid(*this)).Error("Failed to insert a RecordAccessData");
  }

 protected:
  BACnetFileAccessMethodData accessMethod_;
};

}  // namespace QVRBACnetStack
