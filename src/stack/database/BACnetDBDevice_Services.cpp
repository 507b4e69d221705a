/*
 * Keeps the set of services a device supports and ties them to the properties they need on the
 * Device object. Enabling a service sets its bit and then enables its properties, and takes both
 * back if one of them fails. Requests arrive with a service choice, which is numbered differently
 * from the bits, so the two queries translate the choice first and then read the same bit set.
 */
#include <array>

#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {
namespace {

using Bit = ServicesSupported;

// The services added to the standard over the years got their bits in the order of their arrival.
std::optional<Bit> BitOf(ConfirmedService service) {
  using enum ConfirmedService;
  // The cases named here are those whose bit differs from their service choice; the default branch
  // handles those where both numbers agree.
  switch (service) {
    case readRange:
      return Bit::readRange;
    case lifeSafetyOperation:
      return Bit::lifeSafetyOperation;
    case subscribeCovProperty:
      return Bit::subscribeCovProperty;
    case getEventInformation:
      return Bit::getEventInformation;
    case subscribeCovPropertyMultiple:
      return Bit::subscribeCovPropertyMultiple;
    case confirmedCovNotificationMultiple:
      return Bit::confirmedCovNotificationMultiple;
    default:
      // In these two ranges the choice is the bit: readProperty is 12 in both numberings. The
      // number between the ranges and other choices not named above have no bit here and give
      // nullopt.
      if (service <= readProperty || (service >= readPropertyMultiple && service <= vtData)) {
        return static_cast<Bit>(service);
      }
      return std::nullopt;
  }
}

// By service choice.
constexpr Bit kUnconfirmedBits[] = {
    Bit::iAm,
    Bit::iHave,
    Bit::unconfirmedCovNotification,
    Bit::unconfirmedEventNotification,
    Bit::unconfirmedPrivateTransfer,
    Bit::unconfirmedTextMessage,
    Bit::timeSynchronization,
    Bit::whoHas,
    Bit::whoIs,
    Bit::utcTimeSynchronization,
    Bit::writeGroup,
    Bit::unconfirmedCovNotificationMultiple,
    Bit::unconfirmedAuditNotification,
    Bit::whoAmI,
    Bit::youAre,
};

struct NeededProperty {
  Bit service;
  PropertyId property;
};

// The Device properties that come with a service, and stay when it is disabled again.
constexpr NeededProperty kNeededProperties[] = {
    {Bit::timeSynchronization, PropertyId::localDate},
    {Bit::timeSynchronization, PropertyId::localTime},
    {Bit::utcTimeSynchronization, PropertyId::localDate},
    {Bit::utcTimeSynchronization, PropertyId::localTime},
    {Bit::utcTimeSynchronization, PropertyId::utcOffset},
    {Bit::utcTimeSynchronization, PropertyId::daylightSavingsStatus},
    {Bit::youAre, PropertyId::serialNumber},
};

constexpr size_t IndexOf(Bit service) { return static_cast<size_t>(service); }

}  // namespace

// Changes the bit first, because the choice of properties below reads the new state, then collects
// what is needed and enables it. A service number beyond the bit set is refused before anything
// changes.
bool BACnetDBDevice::SetServiceEnabled(ServicesSupported service, bool enable) {
  if (IndexOf(service) >= servicesSupported_.size()) {
    return Log().Error("attempted to enable a service that does not exist, service=[%u], size=[%u]",
                       static_cast<unsigned>(service), kServicesSupportedBitCount);
  }
  const bool wasEnabled = servicesSupported_[IndexOf(service)];
  servicesSupported_[IndexOf(service)] = enable;

  // The properties of the Device object that the service now needs; those it no longer needs go at once.
  const BACnetObjectIdentifier self = GetDeviceIdentifier();
  // One slot per table row plus one for a COV property. A single service matches at most one of
  // the two COV tests, so the array cannot overflow.
  std::array<PropertyId, std::size(kNeededProperties) + 1> needed{};
  size_t count = 0;
  const auto need = [&](PropertyId property, bool isNeeded) {
    if (isNeeded) {
      needed[count++] = property;
    } else {
      SetPropertyEnabled(self, property, false);
    }
  };
  // Two services share this property. Disabling subscribeCov while subscribeCovProperty is still
  // on keeps it; it goes when both bits are clear.
  if (service == Bit::subscribeCov || service == Bit::subscribeCovProperty) {
    need(PropertyId::activeCovSubscriptions,
         servicesSupported_[IndexOf(Bit::subscribeCov)] || servicesSupported_[IndexOf(Bit::subscribeCovProperty)]);
  }
  if (service == Bit::subscribeCovPropertyMultiple) need(PropertyId::activeCovMultipleSubscriptions, enable);
  for (const NeededProperty& entry : kNeededProperties) {
    if (enable && entry.service == service) need(entry.property, true);
  }

  // A property that memory cannot enable takes the change back, with the properties that this call enabled: the
  // device never shows a service whose properties it cannot serve.
  const BACnetDBObject* settings = GetDBObject(self);
  std::array<bool, needed.size()> wasHeld{};
  // Noted before the loop below enables anything, since afterwards every property would look as if
  // it had been held all along.
  for (size_t index = 0; index < count; ++index) wasHeld[index] = settings && settings->HasProperty(needed[index]);
  for (size_t index = 0; index < count; ++index) {
    if (SetPropertyEnabled(self, needed[index], true)) continue;
    // Say utcTimeSynchronization fails at utcOffset, its third property: localDate and localTime
    // are disabled again, except where the Device's own settings held them before the call. Then
    // the bit returns to its former value.
    for (size_t enabled = 0; enabled < index; ++enabled) {
      if (!wasHeld[enabled]) SetPropertyEnabled(self, needed[enabled], false);
    }
    servicesSupported_[IndexOf(service)] = wasEnabled;
    return Log().Error("Out of memory");
  }
  return true;
}

// An unknown choice is logged and counts as unsupported.
bool BACnetDBDevice::IsConfirmedServiceSupported(ConfirmedService service) const {
  const std::optional<Bit> bit = BitOf(service);
  if (!bit) return Log().Error("unknown confirmed service = [%u]", static_cast<unsigned>(service));
  return servicesSupported_[IndexOf(*bit)];
}

bool BACnetDBDevice::IsUnconfirmedServiceSupported(UnconfirmedService service) const {
  const auto choice = static_cast<unsigned>(service);
  // The table is indexed by the choice, so its order must follow the numbering: whoIs is choice 8
  // and has to stay the ninth entry.
  if (choice >= std::size(kUnconfirmedBits)) return Log().Error("unknown unconfirmed service =[%u]", choice);
  return servicesSupported_[IndexOf(kUnconfirmedBits[choice])];
}

}  // namespace QVRBACnetStack
