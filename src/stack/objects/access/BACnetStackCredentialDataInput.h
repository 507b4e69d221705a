#pragma once

#include <vector>

#include "stack/objects/ObjectState.h"
#include "stack/types/access/BACnetAuthenticationFactor.h"
#include "stack/types/access/BACnetAuthenticationFactorFormat.h"

namespace QVRBACnetStack {

// A Credential Data Input (clause 12.36): the factor that was last presented to a reader, as the formats that the
// reader supports make it out.
class BACnetStackCredentialDataInput final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::credentialDataInput;

  // A class belongs to the format at the same position.
  void SetSupportedFormats(std::vector<BACnetAuthenticationFactorFormat> formats, std::vector<uint32_t> classes);
  // The class of the first format of that type.
  std::optional<uint32_t> FindSupportedFormat(AuthenticationFactorType type) const;
  bool SetPresentValueDirect(const BACnetAuthenticationFactor& factor);

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  PropertyResult WriteGenerated(const ObjectContext& context, const PropertyWrite& write) override;
  void Tick(const ObjectContext& context, DeviceTick& tick) override;

 private:
  struct Format {
    bool operator==(const Format&) const = default;

    AuthenticationFactorType type = AuthenticationFactorType::undefined;
    uint32_t formatClass = 0;
  };

  Format GetEffectiveFormat(bool outOfService) const;
  // Nothing unless both lists have that position.
  std::optional<Format> GetSupportedFormatAt(size_t position) const;
  // True when the effective format is not that of the previous call.
  bool NoteReportedFactor(bool outOfService);
  void AdvanceUpdateTime();
  void RefreshFormat(const ObjectContext& context, bool outOfService);

  BACnetAuthenticationFactor factor_{AuthenticationFactorType::undefined, 0, {}};
  std::optional<size_t> matchedPosition_;
  std::optional<uint16_t> updateSequenceNumber_;
  std::optional<Format> reportedFormat_;
  std::vector<BACnetAuthenticationFactorFormat> supportedFormats_;
  std::vector<uint32_t> supportedFormatClasses_;
};

}  // namespace QVRBACnetStack
