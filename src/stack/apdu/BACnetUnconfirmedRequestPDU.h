#pragma once

#include <utility>

#include "stack/apdu/BACnetPDU.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"

namespace QVRBACnetStack {

// Clause 20.1.3: | 1, 0000 | service choice | service request |
class BACnetUnconfirmedRequestPDU final : public BACnetPDU {
 public:
  static constexpr PduType kType = PduType::unconfirmedRequest;

  // Stores a clone.
  bool SetService(const BACnetUnconfirmedServiceRequest& request);
  bool SetServiceRequestAndTakeControl(std::unique_ptr<BACnetUnconfirmedServiceRequest> request);
  UnconfirmedService GetServiceChoice() const { return service_; }
  const BACnetUnconfirmedServiceRequest* GetServiceRequest() const { return request_.get(); }
  // The request, if it is of this class.
  template <class Request>
  const Request* GetServiceRequestAs() const {
    return dynamic_cast<const Request*>(request_.get());
  }

  // The service is unknown, or no device executes it: the PDU was dropped undecoded, and that is no fault.
  bool IsDiscarded() const { return discarded_; }
  // Every local device is offered the same PDU. For work that is done once, only the first claim succeeds.
  bool ClaimProcessing() { return !std::exchange(processed_, true); }

  PduType GetPDUType() const override { return kType; }
  size_t Decode(Octets input, BACnetStackErrorContainer& error) override;
  size_t DecodeUsingSupportedServices(Octets input, const SupportedServices& services,
                                      BACnetStackErrorContainer& error) override;
  size_t Encode(MutableOctets output, BACnetStackErrorContainer& error) const override;
  std::unique_ptr<BACnetPDU> Clone() const override;
  void Reset() override { *this = BACnetUnconfirmedRequestPDU(); }
  std::string GetTypeName() const override { return "UnconfirmedRequestPDU"; }
  bool GetElements(RenderElementList& elements) const override;
  bool GetAttributes(RenderAttributes& attributes) const override;

 private:
  static const Header kHeader;

  bool DecodeHeaderAndServiceChoice(Octets input);
  size_t DecodeServiceRequest(Octets input, BACnetStackErrorContainer& error);
  static bool RefuseTrailingOctetsThatAreNotPadding(Octets input, size_t consumed, BACnetStackErrorContainer& error);

  UnconfirmedService service_{};
  std::unique_ptr<BACnetUnconfirmedServiceRequest> request_;
  bool discarded_ = false;
  bool processed_ = false;
};

}  // namespace QVRBACnetStack
