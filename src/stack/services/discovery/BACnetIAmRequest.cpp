#include "stack/services/discovery/BACnetIAmRequest.h"

#include "stack/encoding/codec/Fields.h"

namespace QVRBACnetStack {

namespace {

constexpr auto kHighestSegmentation = static_cast<uint32_t>(Segmentation::noSegmentation);

}  // namespace

// I-Am-Request ::= SEQUENCE { i-am-device-identifier BACnetObjectIdentifier, max-apdu-length-accepted Unsigned,
//     segmentation-supported BACnetSegmentation, vendor-id Unsigned16 }
constinit const Schema BACnetIAmRequest::kSchema{
    .name = "BACnetIAmRequest",
    .datatype = Datatype::iAmRequest,
    .fields = {
        Application<&BACnetIAmRequest::deviceIdentifier_>("IAmDeviceIdentifier")
            .LoggedAs("iAmDeviceIdentifier")
            .DeviceOnly({"I-Am device identifier must be object type=device, got=[%u]", RejectReason::invalidTag}),
        Application<&BACnetIAmRequest::maxApduLengthAccepted_>("MaxApduLengthAccepted")
            .LoggedAs("maxApduLengthAccepted"),
        Application<&BACnetIAmRequest::segmentationSupported_>("SegmentationSupported")
            .LoggedAs("segmentationSupported")
            .AtMost(kHighestSegmentation,
                    {"I-Am segmentation supported value is out of the defined ENUMERATED domain (0-3): %u",
                     RejectReason::invalidTag}),
        Application<&BACnetIAmRequest::vendorId_>("VendorId")
            .LoggedAs("vendorId")
            .AtMost(UINT16_MAX, "I-Am vendor ID exceeds Unsigned16 range: %u"),
    }};

BACnetIAmRequest::BACnetIAmRequest(uint32_t deviceInstance, uint32_t maxApduLengthAccepted, Segmentation segmentation,
                                   uint32_t vendorId) {
  if (!SetIAmRequest(deviceInstance, maxApduLengthAccepted, segmentation, vendorId)) {
    Log().Error("Failed to set the i am request");
  }
}

bool BACnetIAmRequest::SetIAmRequest(uint32_t deviceInstance, uint32_t maxApduLengthAccepted, Segmentation segmentation,
                                     uint32_t vendorId) {
  const ReportingScope scope;  // the range checks of the fields report as this setter
  MarkInvalid();
  if (!deviceIdentifier_.SetValue(ObjectType::device, deviceInstance)) {
    return Log().Error("Failed to set the i am device identifier");
  }
  maxApduLengthAccepted_.SetValue(maxApduLengthAccepted);
  if (!SetSegmentationSupported(segmentation)) return Log().Error("Failed to set the segmentation supported");
  if (!SetVendorId(vendorId)) return Log().Error("Failed to set the vendor id");
  return MarkValid();
}

bool BACnetIAmRequest::SetSegmentationSupported(Segmentation segmentation) {
  const auto number = static_cast<uint32_t>(segmentation);
  if (number <= kHighestSegmentation) return segmentationSupported_.SetValue(segmentation);
  return Log().Error("Segmentation supported value is out of the defined ENUMERATED domain (0-3): %u", number);
}

bool BACnetIAmRequest::SetVendorId(uint32_t vendorId) {
  if (vendorId <= UINT16_MAX) return vendorId_.SetValue(vendorId);
  return Log().Error("Vendor ID is out of the Unsigned16 range (0-65535): %u", vendorId);
}

}  // namespace QVRBACnetStack
