/*
 * Holds the last presented authentication factor and works out, at each read, the format it is
 * shown in from the supported formats. The position matched when the factor arrives is kept beside
 * it and checked again on use, as the lists can be replaced in between. Ticks and writes compare
 * the resulting format with the one noted before; a change, like a new factor, advances the
 * sequence number that serves as the update time.
 */
#include "stack/objects/access/BACnetStackCredentialDataInput.h"

#include <algorithm>

#include "stack/database/generated/DefaultValues.h"
#include "stack/objects/BACnetStackObjectHelpers.h"
#include "stack/types/time/BACnetTimeStamp.h"

namespace QVRBACnetStack {

// Formats

void BACnetStackCredentialDataInput::SetSupportedFormats(std::vector<BACnetAuthenticationFactorFormat> formats,
                                                         std::vector<uint32_t> classes) {
  // Neither the match nor the noted format is touched here; the next tick or write finds out
  // whether the effective format has changed.
  supportedFormats_ = std::move(formats);
  supportedFormatClasses_ = std::move(classes);
}

std::optional<uint32_t> BACnetStackCredentialDataInput::FindSupportedFormat(AuthenticationFactorType type) const {
  const auto format = std::ranges::find(supportedFormats_, type, &BACnetAuthenticationFactorFormat::GetFormatType);
  if (format == supportedFormats_.end()) return std::nullopt;
  return GetSupportedFormatAt(format - supportedFormats_.begin()).value_or(Format{}).formatClass;
}

std::optional<BACnetStackCredentialDataInput::Format> BACnetStackCredentialDataInput::GetSupportedFormatAt(
    size_t position) const {
  if (position >= supportedFormats_.size() || position >= supportedFormatClasses_.size()) return std::nullopt;
  return Format{supportedFormats_[position].GetFormatType(), supportedFormatClasses_[position]};
}

BACnetStackCredentialDataInput::Format BACnetStackCredentialDataInput::GetEffectiveFormat(bool outOfService) const {
  const AuthenticationFactorType type = factor_.GetFormatType();
  if (outOfService || type == AuthenticationFactorType::error) return {type, factor_.GetFormatClass()};
  const std::optional<uint32_t> firstClass = FindSupportedFormat(type);
  // In service, a type that the reader does not support is shown as undefined with class 0.
  if (type == AuthenticationFactorType::undefined || !firstClass) return {};

  // The lists may have changed since the factor was matched.
  const std::optional<Format> matched = matchedPosition_ ? GetSupportedFormatAt(*matchedPosition_) : std::nullopt;
  // With one type listed under classes 5 and 9, a factor of class 9 matched position 1 and shows
  // 9, while one of class 7 matched nothing and shows the first, 5.
  return matched && matched->type == type ? *matched : Format{type, *firstClass};
}

// The presented factor

bool BACnetStackCredentialDataInput::SetPresentValueDirect(const BACnetAuthenticationFactor& factor) {
  if (!factor.IsValid()) {
    return Log().Error("BACnetStackCredentialDataInput::SetPresentValueDirect - supplied factor is invalid");
  }
  // Copied aside first, so that a failed copy leaves the held factor as it was. The source was
  // valid, so an invalid copy means that memory ran out.
  BACnetAuthenticationFactor copy = factor;
  if (!copy.IsValid()) return Log().Error("BACnetStackCredentialDataInput::SetPresentValueDirect - out of memory");
  factor_ = std::move(copy);
  const Format presented{factor.GetFormatType(), factor.GetFormatClass()};
  // The old match belongs to the old factor. The new one needs type and class alike, and the
  // lowest position wins when formats repeat.
  matchedPosition_.reset();
  for (size_t position = 0; position < supportedFormats_.size() && !matchedPosition_; ++position) {
    if (GetSupportedFormatAt(position) == presented) matchedPosition_ = position;
  }
  AdvanceUpdateTime();
  return true;
}

bool BACnetStackCredentialDataInput::NoteReportedFactor(bool outOfService) {
  // Stores the current format whatever the answer. The first call has nothing to compare with and
  // answers false.
  const std::optional<Format> previous = std::exchange(reportedFormat_, GetEffectiveFormat(outOfService));
  return previous && previous != reportedFormat_;
}

void BACnetStackCredentialDataInput::AdvanceUpdateTime() {
  // Runs from 1 to 65535 and back to 1: 65534 gives 65535, which leaves a remainder of 0 and gives
  // 1. An unset number also gives 1, so 0 does not occur.
  updateSequenceNumber_ = static_cast<uint16_t>(updateSequenceNumber_.value_or(0) % UINT16_MAX + 1);
}

// Present_Value can change with no new factor: when the formats do, or Out_Of_Service.
void BACnetStackCredentialDataInput::RefreshFormat(const ObjectContext& context, bool outOfService) {
  if (!NoteReportedFactor(outOfService)) return;
  AdvanceUpdateTime();
  context.Report(PropertyId::updateTime);
}

void BACnetStackCredentialDataInput::Tick(const ObjectContext& context, DeviceTick&) {
  RefreshFormat(context, context.IsOutOfService());
}

// Properties

PropertyResult BACnetStackCredentialDataInput::ReadGenerated(const ObjectContext& context, const PropertyRead& read) {
  switch (read.property) {
    case PropertyId::presentValue: {
      const Format format = GetEffectiveFormat(context.IsOutOfService());
      return read.Answer<BACnetAuthenticationFactor>(format.type, format.formatClass, factor_.GetValue());
    }
    case PropertyId::updateTime:
      if (!updateSequenceNumber_) return read.AnswerWith(MakeUnspecifiedTimeStamp());
      return read.AnswerCopyOf(BACnetTimeStamp::FromSequenceNumber(*updateSequenceNumber_));
    case PropertyId::supportedFormats:
      return BACnetStackObjectHelpers::GetArrayProperty(read, supportedFormats_);
    case PropertyId::supportedFormatClasses:
      return BACnetStackObjectHelpers::GetArrayPropertyAs<BACnetPrimitiveUINT>(read, supportedFormatClasses_);
    default:
      return PropertyResult::declined;
  }
}

// The checks of the written values are the device database's.
using WriteCheck = ReportsAs<"QVRBACnetStack::BACnetDBDevice::SetGeneratedPropertyValue">;

PropertyResult BACnetStackCredentialDataInput::WriteGenerated(const ObjectContext& context,
                                                              const PropertyWrite& write) {
  if (write.property != PropertyId::presentValue) return PropertyResult::declined;
  const auto* written = write.value.GetAs<BACnetAuthenticationFactor>();
  if (!written) {
    return Error({write.error, WriteCheck()}, ErrorClass::property, ErrorCode::invalidDataType,
                 "credentialDataInput presentValue write is not an AuthenticationFactor value");
  }
  const bool outOfService = context.IsOutOfService();
  // Settles a format change still pending before the new factor comes in, so that the two advance
  // the number separately.
  RefreshFormat(context, outOfService);
  if (!SetPresentValueDirect(*written)) {
    // A valid factor is refused only when it cannot be copied.
    if (written->IsValid()) return Error(write.error, ErrorClass::resources, ErrorCode::outOfMemory);
    return write.Refuse(ErrorCode::valueOutOfRange);
  }
  // Notes the new factor's format, or the next tick could take it for a further change and advance
  // the number again.
  NoteReportedFactor(outOfService);
  context.Report(PropertyId::updateTime);
  return PropertyResult::served;
}

}  // namespace QVRBACnetStack
