#include "stack/database/BACnetDBDevice.h"

namespace QVRBACnetStack {
namespace {

using Bit = ServicesSupported;

// The services added to the standard over the years got their bits in the order of their arrival.
std::optional<Bit> BitOf(ConfirmedService service) {
  using enum ConfirmedService;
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

bool BACnetDBDevice::SetServiceEnabled(ServicesSupported service, bool enable) {
  if (IndexOf(service) >= servicesSupported_.size()) {
    return Log().Error("attempted to enable a service that does not exist, service=[%u], size=[%u]",
                       static_cast<unsigned>(service), kServicesSupportedBitCount);
  }
  servicesSupported_[IndexOf(service)] = enable;

  const BACnetObjectIdentifier self = GetDeviceIdentifier();
  if (service == Bit::subscribeCov || service == Bit::subscribeCovProperty) {
    SetPropertyEnabled(
        self, PropertyId::activeCovSubscriptions,
        servicesSupported_[IndexOf(Bit::subscribeCov)] || servicesSupported_[IndexOf(Bit::subscribeCovProperty)]);
  }
  if (service == Bit::subscribeCovPropertyMultiple) {
    SetPropertyEnabled(self, PropertyId::activeCovMultipleSubscriptions, enable);
  }
  for (const NeededProperty& needed : kNeededProperties) {
    if (enable && needed.service == service) SetPropertyEnabled(self, needed.property, true);
  }
  return true;
}

bool BACnetDBDevice::IsConfirmedServiceSupported(ConfirmedService service) const {
  const std::optional<Bit> bit = BitOf(service);
  if (!bit) return Log().Error("unknown confirmed service = [%u]", static_cast<unsigned>(service));
  return servicesSupported_[IndexOf(*bit)];
}

bool BACnetDBDevice::IsUnconfirmedServiceSupported(UnconfirmedService service) const {
  const auto choice = static_cast<unsigned>(service);
  if (choice >= std::size(kUnconfirmedBits)) return Log().Error("unknown unconfirmed service =[%u]", choice);
  return servicesSupported_[IndexOf(kUnconfirmedBits[choice])];
}

}  // namespace QVRBACnetStack
