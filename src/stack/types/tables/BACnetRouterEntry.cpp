#include "stack/types/tables/BACnetRouterEntry.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/encoding/codec/OptionalMembers.h"
#include "stack/encoding/rendering/RenderedText.h"
#include "stack/types/AssignWhole.h"

namespace QVRBACnetStack {

// BACnetRouterEntry ::= SEQUENCE { network-number [0] Unsigned16, mac-address [1] OCTET STRING, status [2] ENUMERATED,
//                                  performance-index [3] Unsigned8 OPTIONAL }
constinit const Schema BACnetRouterEntry::kSchema{
    .name = "BACnetRouterEntry",
    .datatype = Datatype::routerEntry,
    .cloneFailed = "Not enough memory to clone BACnetRouterEntry",
    .fields = {
        Context<&BACnetRouterEntry::networkNumber_>(0, "NetworkNumber", "Failed to decode networkNumber",
                                                    "Unable to encode the networkNumber")
            .AtMost(UINT16_MAX, "BACnetRouterEntry network-number [%u] exceeds Unsigned16"),
        Context<&BACnetRouterEntry::macAddress_>(1, "MacAddress", "Failed to decode macAddress",
                                                 "Unable to encode the macAddress")
            .LengthWithin(0, kMaxMacAddressLength,
                          "BACnetRouterEntry mac-address of [%u] octets exceeds BACNET_NPDU_MAX_DLEN [7]"),
        Context<&BACnetRouterEntry::status_>(2, "Status", "Failed to decode status", "Unable to encode the status")
            .AtMost(UINT8_MAX, "BACnetRouterEntry status [%u] exceeds Unsigned8"),
        Check<&BACnetRouterEntry::ReportUnknownStatus>(),
        Context<&BACnetRouterEntry::performanceIndex_>(3, "PerformanceIndex", kSilent,
                                                       "Unable to encode the performanceIndex")
            .Optional()
            .AtMost(UINT8_MAX, "BACnetRouterEntry performance-index [%u] exceeds Unsigned8"),
    }};

bool BACnetRouterEntry::SetRouterEntry(uint16_t networkNumber, Octets macAddress, Status status,
                                       std::optional<uint8_t> performanceIndex) {
  SetValid(false);
  if (macAddress.size() > kMaxMacAddressLength) {
    return Log().Error("Refusing a [%zu] octet mac-address; BACNET_NPDU_MAX_DLEN is [%zu]", macAddress.size(),
                       kMaxMacAddressLength);
  }
  if (!macAddress_.SetValue(macAddress)) return Log().Error("Failed to set the value for the mac address");
  if (status > Status::disconnected) {
    return Log().Error("Refusing an out-of-range BACnetRouterEntry status [%u]; legal values are 0..2",
                       static_cast<unsigned>(status));
  }
  networkNumber_.SetValue(networkNumber);
  status_.SetValue(static_cast<uint32_t>(status));
  SetOrReset(performanceIndex_, performanceIndex);
  return MarkValid();
}

bool BACnetRouterEntry::GetAttributes(RenderAttributes& attributes) const {
  return RenderedAttributes(attributes, [&](RenderAttributes& added) -> bool {
    added["networkNumber"] = std::to_string(networkNumber_.GetValue());
    added["status"] = std::to_string(status_.GetValue());
    return true;
  });
}

bool BACnetRouterEntry::ReportUnknownStatus(FieldReader& /*reader*/) {
  if (status_.GetValue() > static_cast<uint32_t>(Status::disconnected)) {
    Log()
        .InClass(typeid(*this), "Decode")
        .Error(
            "BACnetRouterEntry status [%u] is not one of available(0)/busy(1)/disconnected(2); accepting it verbatim",
            status_.GetValue());
  }
  return true;
}

BACnetRouterEntry& BACnetRouterEntry::operator=(const BACnetRouterEntry& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    networkNumber_ = other.networkNumber_;
    macAddress_ = other.macAddress_;
    status_ = other.status_;
    performanceIndex_ = other.performanceIndex_;
  });
}

}  // namespace QVRBACnetStack
