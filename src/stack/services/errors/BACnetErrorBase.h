#pragma once

#include "stack/enums/ServiceChoices.h"
#include "stack/types/BACnetError.h"

namespace QVRBACnetStack {

// Why a confirmed service failed: what follows the error choice in an Error PDU. Most services answer with this plain
// form, an error class and code; those that say more derive from it through ServiceError.
class BACnetErrorBase : public Constructed<BACnetErrorBase> {
 public:
  static const Schema kSchema;
  // The error choice that stands for no service in particular.
  static constexpr ConfirmedService kOtherService{127};

  // An empty error in the form that the service uses; null for an unassigned choice, or when memory runs out.
  static std::unique_ptr<BACnetErrorBase> BACnetErrorFactory(ConfirmedService choice);

  BACnetErrorBase() = default;
  BACnetErrorBase(ConfirmedService choice, ErrorClass errorClass, ErrorCode code) {
    SetError(choice, errorClass, code);
  }

  bool SetError(ConfirmedService choice, ErrorClass errorClass, ErrorCode code);
  bool SetError(ErrorClass errorClass, ErrorCode code);
  bool SetError(const BACnetError& error);
  ErrorClass GetErrorClass() const { return error_.GetErrorClass(); }
  ErrorCode GetErrorCode() const { return error_.GetErrorCode(); }

  ConfirmedService GetServiceChoice() const { return choice_; }
  void SetServiceChoice(ConfirmedService choice) { choice_ = choice; }

  // Keeps the service choice, which Reset does not.
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  // The service choice counts too.
  bool IsEqual(const BACnetObjectBase& other) const override;
  void Reset() override;

 protected:
  BACnetError error_;

 private:
  ConfirmedService choice_ = kOtherService;
};

// The base of an error with fields of its own, which follow the error class and code in [0]. The class implies the
// service, so Reset and Decode go back to that choice, and IsEqual leaves the choice out.
template <class Derived, ConfirmedService Service>
class ServiceError : public Constructed<Derived, BACnetErrorBase> {
 public:
  static constexpr ConfirmedService kService = Service;

  ServiceError() { this->SetServiceChoice(Service); }

  size_t Decode(Octets input, BACnetStackErrorContainer& error) override {
    return BACnetConstructed::Decode(input, error);
  }
  bool IsEqual(const BACnetObjectBase& other) const override { return BACnetConstructed::IsEqual(other); }
  void Reset() override {
    BACnetConstructed::Reset();
    this->SetServiceChoice(Service);
  }
};

}  // namespace QVRBACnetStack
