/*
 * Holds an enable flag and two lists of access rules, which the owner replaces whole through the
 * setters and which are read through ReadGenerated.
 */
#pragma once

#include <vector>

#include "stack/objects/ObjectState.h"
#include "stack/types/access/BACnetAccessRule.h"

namespace QVRBACnetStack {

// An Access Rights object (clause 12.34). Only its owner changes it.
class BACnetStackAccessRights final : public ObjectState {
 public:
  static constexpr ObjectType kObjectType = ObjectType::accessRights;

  using Rules = std::vector<BACnetAccessRule>;

  void SetEnable(bool enable) { enable_ = enable; }
  // The list is taken by value, so a caller may move its own in; the rules held before are
  // dropped, not merged.
  void SetNegativeAccessRules(Rules rules) { negativeRules_ = std::move(rules); }
  void SetPositiveAccessRules(Rules rules) { positiveRules_ = std::move(rules); }

  PropertyResult ReadGenerated(const ObjectContext& context, const PropertyRead& read) override;
  void OnDeviceRenumbered(BACnetDBDevice& device, uint32_t oldInstance, uint32_t newInstance) override;

 private:
  bool enable_ = true;
  Rules negativeRules_;
  Rules positiveRules_;
};

}  // namespace QVRBACnetStack
