#include "stack/application/processors/properties/BACnetReadPropertyMultipleProcessor.h"

#include "stack/apdu/BACnetConfirmedRequestPDU.h"
#include "stack/application/processors/BackupDeadline.h"
#include "stack/application/processors/properties/BACnetReadPropertyProcessor.h"
#include "stack/application/processors/properties/ReadResultBudget.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/network/BACnetNetworkParameters.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetReadPropertyMultipleProcessor>;

bool StandsForSeveral(PropertyId property) {
  return property == PropertyId::all || property == PropertyId::required || property == PropertyId::optional;
}

// Collects the results for one object of the request. An operation that answers false has recorded why the whole
// request fails.
class ObjectReader {
 public:
  ObjectReader(const ServiceContext& context, BACnetObjectIdentifier object, ReadResultBudget& budget)
      : context_(context), object_(object), budget_(budget) {}

  bool Read(const BACnetPropertyReference& reference);
  bool AppendTo(BACnetComplexACKPDU& answer) const;

 private:
  bool ReadSeveral(PropertyId special);
  bool AnswerWithError(PropertyId property, const BACnetError& error);
  bool PrepareReadAccessResultOrEmbedGenericError(PropertyId property, std::optional<uint32_t> index);
  bool PrepareReadAccessResult(PropertyId property, std::optional<uint32_t> index, BACnetStackErrorContainer& failure);
  bool IsWithinBudget() const { return budget_.CheckGrowing(*ack_.GetReadAccessResult(0)); }

  template <class Outcome>
  bool Insert(PropertyId property, Outcome&& outcome, std::optional<uint32_t> index = {}) {
    return ack_.InsertReadAccessResult(object_.GetObjectType(), object_.GetInstance(), property,
                                       std::forward<Outcome>(outcome), index);
  }

  unsigned TypeNumber() const { return static_cast<unsigned>(object_.GetObjectType()); }

  const ServiceContext& context_;
  BACnetObjectIdentifier object_;
  ReadResultBudget& budget_;
  BACnetReadPropertyMultipleACK ack_;
};

bool ObjectReader::Read(const BACnetPropertyReference& reference) {
  const PropertyId property = reference.GetPropertyIdentifier();
  if (!context_.device.ObjectExists(object_)) {
    Here().Error("object does not exist, objectType=[%u], objectInstance=[%u]", TypeNumber(), object_.GetInstance());
    return AnswerWithError(property, {ErrorClass::object, ErrorCode::unknownObject});
  }
  if (StandsForSeveral(property)) return ReadSeveral(property);
  return PrepareReadAccessResultOrEmbedGenericError(property, reference.GetPropertyArrayIndex()) && IsWithinBudget();
}

bool ObjectReader::ReadSeveral(PropertyId special) {
  BACnetDBDevice::PropertySet properties;
  bool isListed = false;
  if (!TryAllocate(
          [&] { isListed = context_.device.GetPropertiesForSpecialIdentifier(object_, special, properties); })) {
    return Abort(
        {context_.error, Here()}, AbortReason::outOfResources,
        "Out of memory listing the properties for propertyIdentifier=[%u], objectType=[%u], objectInstance=[%u]",
        static_cast<unsigned>(special), TypeNumber(), object_.GetInstance());
  }
  if (!isListed) {
    Here().Error("unable to get the property list for propertyIdentifier=[%u], objectType=[%u], objectInstance=[%u]",
                 static_cast<unsigned>(special), TypeNumber(), object_.GetInstance());
    return AnswerWithError(special, {ErrorClass::property, ErrorCode::other});
  }
  for (const PropertyId property : properties) {
    if (!PrepareReadAccessResultOrEmbedGenericError(property, std::nullopt)) return false;
  }
  // An object without any such property is listed all the same.
  if (!ack_.GetReadAccessResult(0)) {
    auto empty = TryMake<BACnetReadAccessResult>(object_.GetObjectType(), object_.GetInstance());
    if (!empty || !ack_.InsertReadAccessResultAndTakeControl(std::move(empty))) {
      return Abort({context_.error, Here()}, AbortReason::outOfResources,
                   "Out of memory creating empty ReadAccessResult");
    }
  }
  return IsWithinBudget();
}

bool ObjectReader::AnswerWithError(PropertyId property, const BACnetError& error) {
  if (Insert(property, error)) return true;
  return Abort({context_.error, Here()}, AbortReason::outOfResources, "outgoing out of memory");
}

bool ObjectReader::PrepareReadAccessResultOrEmbedGenericError(PropertyId property, std::optional<uint32_t> index) {
  BACnetStackErrorContainer failure;
  if (PrepareReadAccessResult(property, index, failure)) return true;

  const LogSite site =
      LogSite::AsMethodOf(typeid(BACnetReadPropertyMultipleProcessor), "PrepareReadAccessResultOrEmbedGenericError");
  const auto propertyNumber = static_cast<unsigned>(property);
  site.Error(
      "unable to prepare the read access result for property for objectType=[%u], objectInstance=[%u], "
      "propertyIdentifier=[%u] - %s",
      TypeNumber(), object_.GetInstance(), propertyNumber,
      failure.IsSet()
          ? "an explicit abort/reject was raised for this property, propagating it"
          : "inserting a generic error result for this property and continuing with the rest of the request");
  if (failure.IsSet()) {
    context_.error = failure;
    return false;
  }
  if (Insert(property, BACnetError(ErrorClass::property, ErrorCode::other), index)) return true;
  return Abort(
      {context_.error, site}, AbortReason::other,
      "also failed to insert a generic error result for objectType=[%u], objectInstance=[%u], propertyIdentifier=[%u]",
      TypeNumber(), object_.GetInstance(), propertyNumber);
}

// Fills `failure` only with an abort or a reject that the read raised.
bool ObjectReader::PrepareReadAccessResult(PropertyId property, std::optional<uint32_t> index,
                                           BACnetStackErrorContainer& failure) {
  const LogSite site = LogSite::AsMethodOf(typeid(BACnetReadPropertyMultipleProcessor), "PrepareReadAccessResult");
  auto value = TryMake<BACnetAbstractSyntaxType>();
  if (!value) return site.Error("Out of memory");

  BACnetStackErrorContainer error;
  const bool isRead = ReadForPeer(context_, object_, {property, index, *value, error}, site);
  if (!isRead && !error.IsSet()) return site.Error("Unexpected error occurred");

  if (error.IsSet() && error.GetKind() == OutcomeKind::error) {
    if (index && !context_.device.IsPropertyEnabled(object_, property)) index.reset();
    return Insert(property, BACnetError(error.GetErrorClass(), error.GetErrorCode()), index);
  }
  if (isRead && value->IsValid()) return Insert(property, std::move(value), index);
  failure = error;
  return false;
}

bool ObjectReader::AppendTo(BACnetComplexACKPDU& answer) const {
  if (!ack_.GetReadAccessResult(0)) return true;
  if (!answer.AppendEncodedServiceAckToMemoryBuffer(ack_)) {
    return Abort({context_.error, Here()}, AbortReason::other,
                 "Failed to append the encoded read-access-result to the outgoing PDU");
  }
  return budget_.CheckEncoded(answer.GetApduMemoryBuffer().GetLength());
}

}  // namespace

// Each object is encoded as soon as it is complete, so that the decoded values of only one are held at a time.
bool BACnetReadPropertyMultipleProcessor::Process(const ServiceContext& context,
                                                  const BACnetReadPropertyMultipleRequest& request,
                                                  BACnetComplexACKPDU& answer) {
  const uint16_t maxApduLength =
      BACnetConfirmedRequestPDU::MaxApduLengthEnumToValue(context.parameters.GetMaxApduLengthAccepted());
  if (maxApduLength == 0) return Reject(context.error, RejectReason::other, "invalid maxApduLengthAccepted");

  ReadResultBudget budget(context, maxApduLength);
  for (const BACnetReadAccessSpecification& wanted : request.GetListOfReadAccessSpecifications()) {
    const BACnetObjectIdentifier named = wanted.GetObjectIdentifier();
    const BACnetObjectIdentifier object = ResolveWildcardInstance(context, named).value_or(named);
    ObjectReader reader(context, object, budget);
    for (const BACnetPropertyReference& reference : wanted.GetPropertyReferences()) {
      if (!reader.Read(reference)) return false;
    }
    ExtendBackupDeadline(context, object);
    if (!reader.AppendTo(answer)) return false;
  }
  return true;
}

}  // namespace QVRBACnetStack
