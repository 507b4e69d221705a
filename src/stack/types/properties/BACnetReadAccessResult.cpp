#include "stack/types/properties/BACnetReadAccessResult.h"

#include "stack/encoding/codec/Fields.h"
#include "stack/types/AssignWhole.h"
#include "stack/types/properties/ElementwiseClone.h"

namespace QVRBACnetStack {
namespace {

constexpr uint8_t kResultsTag = 1;

}  // namespace

// ReadAccessResult ::= SEQUENCE { object-identifier [0] BACnetObjectIdentifier, list-of-results [1] SEQUENCE OF ... }
// Running out of room is routine for a long answer, which is then tried again or segmented.
constinit const Schema BACnetReadAccessResult::kSchema{
    .name = "BACnetReadAccessResult",
    .datatype = Datatype::readAccessResult,
    .fields = {
        Context<&BACnetReadAccessResult::objectIdentifier_>(0, "").LoggedAs("objectIdentifier"),
        Context<&BACnetReadAccessResult::results_>(kResultsTag, "ListOfResults")
            .LoggedAs("listOfResults")
            .DecodedBy<&BACnetReadAccessResult::ReadResults>()
            .EncodedBy<&BACnetReadAccessResult::WriteResults>()
            .QuietWhenOutOfRoom(),
    }};

std::unique_ptr<BACnetObjectBase> BACnetReadAccessResult::Clone() const {
  auto copy = TryMake<BACnetReadAccessResult>();
  if (!copy) return Log().Error("Out of memory when cloning BACnetReadAccessResult");
  copy->SetObjectIdentifier(objectIdentifier_.GetValue());
  if (results_.IsEmpty()) copy->SetValid(copy->objectIdentifier_.IsValid());
  return CloneElementsInto(std::move(copy), results_, &BACnetReadAccessResult::InsertReadResultAndTakeControl,
                           "Out of memory when cloning a BACnetReadResult",
                           "Failed to insert a cloned BACnetReadResult");
}

bool BACnetReadAccessResult::SetObjectIdentifier(BACnetObjectIdentifier object) {
  objectIdentifier_.SetValue(object);
  Revalidate();
  return true;
}

bool BACnetReadAccessResult::InsertReadResultAndTakeControl(std::unique_ptr<BACnetReadResult> result) {
  // A value that is valid has valid results only, and a long list need not be walked again for each new one.
  const bool staysValid = IsValid() && result && result->IsValid();
  if (!results_.InsertObjectAndTakeControl(std::move(result))) return MarkInvalid();
  if (!staysValid) Revalidate();
  return true;
}

bool BACnetReadAccessResult::ReadResults(FieldReader& reader) {
  return reader.Advance(
      results_.Decode(reader.GetRest(), reader.GetError(), kResultsTag, objectIdentifier_.GetObjectType()));
}

bool BACnetReadAccessResult::WriteResults(FieldWriter& writer) const {
  const LogSite site = Log().InClass(typeid(*this), "Encode");
  if (!results_.IsEmpty() || !results_.IsValid()) return writer.Write(results_, kResultsTag);
  if (!writer.WriteOpening(kResultsTag)) return site.Error("Failed to encode opening tag of empty listOfResults");
  if (!writer.WriteClosing(kResultsTag)) return site.Error("Failed to encode closing tag of empty listOfResults");
  return true;
}

BACnetReadAccessResult& BACnetReadAccessResult::operator=(const BACnetReadAccessResult& other) {
  return AssignWhole(*this, other, [&] {
    Constructed::operator=(other);
    objectIdentifier_ = other.objectIdentifier_;
    results_ = other.results_;
  });
}

}  // namespace QVRBACnetStack
