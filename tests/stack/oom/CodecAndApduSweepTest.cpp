// The APDUs that carry each service, the constructed values' comparison and decoding, and the services' setters that
// fill lists, each run with each of their allocations failing in turn.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/Pdus.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/encoding/codec/BACnetConstructed.h"
#include "stack/encoding/containers/BACnetAbstractSyntaxType.h"
#include "stack/encoding/primitives/Primitives.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetCOVNotificationRequest.h"
#include "stack/services/cov/BACnetCovValue.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/services/properties/BACnetReadPropertyMultipleACK.h"
#include "stack/services/properties/BACnetReadPropertyMultipleRequest.h"
#include "stack/services/properties/BACnetReadRangeACK.h"
#include "stack/services/properties/BACnetWritePropertyMultipleRequest.h"
#include "stack/services/properties/BACnetWritePropertyRequest.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

class CodecAndApduSweep : public OutOfMemory {};

// Narrows an owned base pointer to T without a copy. A value of another type, or null, gives null;
// the value itself is then still owned by the parameter and destroyed with it, so nothing leaks.
template <class T>
std::unique_ptr<T> Cast(std::unique_ptr<BACnetObjectBase> value) {
  auto* cast = dynamic_cast<T*>(value.get());
  if (!cast) return nullptr;
  // Ownership is given up only after the cast succeeded. Nothing between here and the new
  // unique_ptr allocates or throws, so the object always has an owner again.
  static_cast<void>(value.release());
  return std::unique_ptr<T>(cast);
}

// The APDU that carries a sample's service, made of a copy of the decoded sample; null for another family.
std::unique_ptr<BACnetPDU> Carrying(const Sample& sample, const BACnetObjectBase& body) {
  // The APDU takes ownership of its service, while the caller keeps the decoded body, hence the
  // copy.
  std::unique_ptr<BACnetObjectBase> copy = body.Clone();
  switch (sample.family) {
    case Family::confirmedRequest: {
      auto pdu = std::make_unique<BACnetConfirmedRequestPDU>();
      auto request = Cast<BACnetConfirmedServiceRequest>(std::move(copy));
      // A sample whose class does not match its family leaves request null, and the function then
      // gives no APDU instead of an empty one.
      if (!request || !pdu->SetConfirmedRequestAndTakeControl(5, 3, std::move(request))) return nullptr;
      return pdu;
    }
    case Family::acknowledgement: {
      auto pdu = std::make_unique<BACnetComplexACKPDU>();
      pdu->SetInvokeId(3);
      if (!pdu->SetServiceAckAndTakeControl(Cast<BACnetConfirmedServiceACK>(std::move(copy)))) return nullptr;
      return pdu;
    }
    case Family::unconfirmedRequest: {
      auto pdu = std::make_unique<BACnetUnconfirmedRequestPDU>();
      if (!pdu->SetServiceRequestAndTakeControl(Cast<BACnetUnconfirmedServiceRequest>(std::move(copy)))) return nullptr;
      return pdu;
    }
    case Family::error: {
      auto pdu = std::make_unique<BACnetErrorPDU>();
      if (!pdu->InsertErrorAndTakeOwnership(Cast<BACnetErrorBase>(std::move(copy)), 3)) return nullptr;
      return pdu;
    }
    // Plain values are not carried as a service, and a PDU sample is already an APDU. Both fall
    // through to null, which the caller takes as a sample to skip.
    case Family::value:
    case Family::pdu:
      break;
  }
  return nullptr;
}

// Each service's sample in its APDU, encoded whole: the octets that it gives when nothing fails, or none.
std::vector<Operation> EncodingEachServiceInItsApdu() {
  std::vector<Operation> operations;
  // Held until the function returns: samples, APDUs and expected octets are all made with memory
  // at hand, so that only the encoding inside an operation meets failing allocations.
  const FailingAllocator::Pause pause;
  for (const Sample& sample : kSamples) {
    const std::unique_ptr<BACnetObjectBase> body = Make(sample.family, sample.code);
    if (!body) continue;
    BACnetStackErrorContainer error;
    body->Decode(Hex(sample.hex), error);
    // Samples that do not decode to a valid value are passed over without a failure here; this
    // sweep is about encoding, and needs a sound body to start from.
    if (!body->IsValid()) continue;
    // Shared and const, because the operation outlives this loop and encodes the same APDU again
    // in each of its runs.
    std::shared_ptr<const BACnetPDU> pdu = Carrying(sample, *body);
    if (!pdu) continue;
    // A sample that holds a value which its property cannot take does not encode.
    const auto expected = std::make_shared<const Octets8>(EncodingOf(*pdu));
    // Empty octets mean that nothing was encoded, so there would be no whole result to compare a
    // run with.
    if (expected->empty()) continue;
    operations.push_back(Encoding<BACnetPDU>(
        std::string(NameOf(sample.family)) + " " + std::to_string(sample.code) + " in its APDU", pdu, expected));
  }
  return operations;
}

// A value of a property held as its octets is equal to the same value held as an object, or, when memory for the
// comparison runs out, not equal.
Operation ComparingAValueHeldEncoded() {
  // Makes the same property value in either of two forms. The text has 40 characters so that it
  // does not fit the buffer inside a usual std::string: copying or decoding it has to allocate,
  // which gives the sweep something to fail.
  const auto made = [](bool encoded) {
    auto value = std::make_unique<BACnetAbstractSyntaxType>();
    if (encoded) {
      value->InsertEncodedObject(BACnetPrimitiveCharSTRING(std::string(40, 'v')));
    } else {
      value->Emplace<BACnetPrimitiveCharSTRING>(std::string(40, 'v'));
    }
    return std::make_shared<const BACnetCovValue>(PropertyId::description, std::move(value));
  };
  const FailingAllocator::Pause pause;
  const std::shared_ptr<const BACnetCovValue> held = made(false), encoded = made(true);
  // Checked once with memory at hand and in both directions. Without this, two values that never
  // compare equal would pass all the runs in which an allocation fails.
  EXPECT_TRUE(held->IsValid() && encoded->IsValid() && held->IsEqual(*encoded) && encoded->IsEqual(*held));
  return {"BACnetConstructed::IsEqual of a value held as an object and one held as its octets", [held, encoded] {
            // Starts as false, the answer that is allowed when memory runs out, so a comparison
            // that is broken off before the assignment is judged in the same way.
            auto isEqual = std::make_shared<bool>(false);
            // Not equal is the answer when memory runs out; equal is the only other.
            return Trial{[=] { *isEqual = held->IsEqual(*encoded) && encoded->IsEqual(*held); },
                         [=]() -> std::string {
                           // "Not equal" is accepted only if the run was not whole. Where no
                           // allocation failed, the two forms have to compare equal, as they did
                           // above.
                           if (*isEqual || !IsRunWhole()) return {};
                           return "answers that the two are not equal";
                         }};
          }};
}

// Each constructed sample measured, compared with its copy, its members tagged again and its validity taken again: the
// same count, equal, and encoding as before; then reset.
std::vector<Operation> MeasuringEachConstructedValue() {
  std::vector<Operation> operations;
  const FailingAllocator::Pause pause;
  for (const Sample& sample : kSamples) {
    std::shared_ptr<BACnetObjectBase> source = Make(sample.family, sample.code);
    // Primitives have no members to tag or measure, so only samples derived from BACnetConstructed
    // go on. The check for null comes first, for a sample that Make gives no object for.
    if (!source || !dynamic_cast<BACnetConstructed*>(source.get())) continue;
    BACnetStackErrorContainer error;
    source->Decode(Hex(sample.hex), error);
    if (!source->IsValid()) continue;
    // The encoding and the count are taken from the source before any run, and are what the copy
    // is held against afterwards.
    const auto encoding = std::make_shared<const Octets8>(EncodingOf(*source));
    const size_t count = source->GetMinimumMemoryCount();
    std::string name = std::string(NameOf(sample.family)) + " " + std::to_string(sample.code);
    // Several samples may share a family and code; the added text tells their operations apart in
    // a failure.
    if (!sample.what.empty()) name += " (" + std::string(sample.what) + ")";
    operations.push_back({name + " measured, compared, retagged and reset", [source, encoding, count] {
                            // A fresh copy for each trial, since the run retags and at last resets
                            // it. The source is only read, and so stays good for the next trial.
                            std::shared_ptr<BACnetObjectBase> copy;
                            {
                              // The clone has to be whole: the measuring, comparing and retagging
                              // are under test here, not the copying. The scope ends the pause
                              // before the trial is made.
                              const FailingAllocator::Pause paused;
                              copy = source->Clone();
                            }
                            auto wrong = std::make_shared<std::string>();
                            return Trial{[=] {
                                           // The cast to a reference throws if the copy were not
                                           // constructed; the source passed the same test before
                                           // the operation was added, and a clone keeps its type.
                                           auto& constructed = dynamic_cast<BACnetConstructed&>(*copy);
                                           // The four calls from here to Revalidate meet the
                                           // failing allocations. Their answers are kept in plain
                                           // variables and judged later, so that a message never
                                           // has to be built while memory fails.
                                           const size_t measured = constructed.GetMinimumMemoryCount();
                                           const bool isEqual = constructed.IsEqual(*source);
                                           constructed.TagMembers();
                                           const bool isValid = constructed.Revalidate();
                                           // Lasts to the end of the lambda, so the texts, the
                                           // encodings for the check and the final Reset all run
                                           // with memory at hand.
                                           const FailingAllocator::Pause paused;
                                           // These checks do not stop at the first finding: a
                                           // later one overwrites the text of an earlier one, so
                                           // the message names the last thing found wrong.
                                           if (measured != count) *wrong = "counts " + std::to_string(measured);
                                           if (!isEqual) *wrong = "not equal to its source";
                                           if (!isValid) *wrong = "invalid once its validity is taken again";
                                           if (EncodingOf(constructed) != *encoding) {
                                             *wrong = "encodes " + ToHex(EncodingOf(constructed));
                                           }
                                           constructed.Reset();
                                         },
                                         [=] { return *wrong; }};
                          }});
  }
  return operations;
}

// WriteProperty requests to Analog Value 1's Present_Value whose value does not decode, which the value's typed decode
// tries first with its lines held back: refused whatever fails.
Operation DecodingMalformedValues() {
  // Each request begins with object identifier 00 80 00 01 (Analog Value 1) and property 55 (85,
  // Present_Value), which are well formed; the fault lies in what follows. The octets 42 C8 00 00
  // are the REAL 100.
  static constexpr std::string_view kRequests[] = {
      "0C 00 80 00 01 19 55 3C 42 C8 00 00",        // a primitive [3] where the opening tag [3] belongs
      "0C 00 80 00 01 19 55 3E 44 42 C8 00 00",     // no closing tag
      "0C 00 80 00 01 19 55 3E 44 42 C8 00 00 26",  // a header of no defined encoding after the value
  };
  return {"WriteProperty requests whose value does not decode", [] {
            auto wrong = std::make_shared<std::string>();
            return Trial{[=] {
                           // All the requests are decoded in one run, so the allocation that fails
                           // may belong to any of them, and those after it are decoded by a
                           // process that has just run out of memory.
                           for (const std::string_view hex : kRequests) {
                             BACnetWritePropertyRequest request;
                             BACnetStackErrorContainer error;
                             // Built by a lambda called on the spot, so that the pause covers the
                             // conversion from hex and is over before Decode runs.
                             const Octets8 octets = [&] {
                               const FailingAllocator::Pause pause;
                               return Hex(hex);
                             }();
                             request.Decode(octets, error);
                             // Only the first request wrongly taken as valid is reported. An
                             // incomplete decode counts as a pass as long as the request is left
                             // invalid.
                             if (request.IsValid() && wrong->empty()) {
                               const FailingAllocator::Pause pause;
                               *wrong = "valid after decoding " + std::string(hex);
                             }
                           }
                         },
                         [=] { return *wrong; }};
          }};
}

// A setter of a request filled before: on success the request that it gives when nothing fails; on refusal the
// request as it was, or one that no longer encodes and says so, as a read access specification that could not take a
// reference.
template <class T>
Operation Filling(std::string name, std::function<void(T&)> before, std::function<bool(T&)> fill) {
  // Covers the preparation below, including the one call of fill that gives the expected result.
  // Values that a fill keeps in function statics are also built here for the first time, and so
  // are whole before any allocation fails.
  const FailingAllocator::Pause pause;
  const auto earlier = std::make_shared<T>();
  before(*earlier);
  const auto was = std::make_shared<const Octets8>(EncodingOf(*earlier));
  // Filled as a copy, so that earlier stays as before() left it and each trial can start from it.
  const auto whole = std::make_shared<T>(*earlier);
  EXPECT_TRUE(fill(*whole)) << name;
  const auto filled = std::make_shared<const Octets8>(EncodingOf(*whole));
  // An empty encoding is read below as "unable to encode". If the expected result were empty as
  // well, a broken request could pass for a filled one.
  EXPECT_FALSE(filled->empty()) << name;
  return {std::move(name), [=] {
            std::shared_ptr<T> value;
            {
              const FailingAllocator::Pause paused;
              // Each trial fills its own copy, made with memory at hand, so a refusal in one run
              // leaves no trace in the next.
              value = std::make_shared<T>(*earlier);
            }
            auto answer = std::make_shared<bool>(false);
            return Trial{[=] { *answer = fill(*value); },
                         [=]() -> std::string {
                           // Judged by the answer and the octets together. True demands the octets
                           // of the filled request. False allows two outcomes: the earlier octets
                           // with the earlier validity, or no octets and an invalid request.
                           const Octets8 encoding = EncodingOf(*value);
                           if (*answer && encoding != *filled) return "filled as " + ToHex(encoding);
                           if (*answer) return {};
                           // A request that cannot be encoded but still calls itself valid would
                           // mislead a caller that checks IsValid before sending, so this counts
                           // as a failure.
                           if (encoding.empty() && value->IsValid())
                             return "refused, and left valid but unable to encode";
                           // Catches a half-made change, such as an object added without its
                           // property: the octets then differ from those before the call although
                           // the setter answered false.
                           if (!encoding.empty() && (encoding != *was || value->IsValid() != earlier->IsValid()))
                             return "refused, and changed to " + ToHex(encoding);
                           return {};
                         }};
          }};
}

// The earlier content for both read requests below: Analog Input 1 with one property. One fill
// adds another object to it, the other a second property of the same object.
void FirstReference(BACnetReadPropertyMultipleRequest& request) {
  request.InsertReadAccessSpecification(ObjectType::analogInput, 1, PropertyId::presentValue);
}

// A value of 40 characters, made where its allocations may fail: then empty, or holding an invalid text.
const std::string kLongText(40, 'v');

std::unique_ptr<BACnetAbstractSyntaxType> LongText() {
  auto value = TryMake<BACnetAbstractSyntaxType>();
  // The result of Emplace is not looked at: when the text finds no memory, the value goes on to
  // the setter as it is, and the setter has to refuse it or end up invalid.
  if (value) value->Emplace<BACnetPrimitiveCharSTRING>(kLongText);
  return value;
}

// A copy of a whole value made where its allocations may fail, as a caller that hands over a clone does: null, whole,
// or invalid.
template <class T>
std::unique_ptr<T> CopyOf(const T& value) {
  // A clone that is null passes through Cast as null, so callers receive it unchecked and hand it
  // on to the setter under test.
  return Cast<T>(value.Clone());
}

void FirstWrite(BACnetWritePropertyMultipleRequest& request) {
  // This setter takes the value by reference, so a local is enough; the read results and
  // notifications below take over a unique_ptr instead.
  BACnetAbstractSyntaxType value;
  value.Emplace<BACnetPrimitiveREAL>(1.5f);
  request.InsertWriteAccessSpecification(ObjectType::analogValue, 1, PropertyId::presentValue, value);
}

void FirstResult(BACnetReadPropertyMultipleACK& ack) {
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  value->Emplace<BACnetPrimitiveREAL>(1.5f);
  ack.InsertReadAccessResult(ObjectType::analogInput, 1, PropertyId::presentValue, std::move(value));
}

void FirstCovValue(BACnetUnconfirmedCOVNotificationRequest& request) {
  // Filling makes its request with the default constructor, so the header fields are set by
  // assigning a new request before the first value goes in.
  request = BACnetUnconfirmedCOVNotificationRequest(1, 4, ObjectType::analogInput, 1, 60);
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  value->Emplace<BACnetPrimitiveREAL>(1.5f);
  request.InsertPropertyValueAndTakeControl(
      std::make_unique<BACnetPropertyValue>(PropertyId::presentValue, std::move(value)));
}

void FirstNotification(BACnetUnconfirmedCOVNotificationMultipleRequest& request) {
  request = BACnetUnconfirmedCOVNotificationMultipleRequest(1, 4, 60);
  // The entry is completed before it is handed over, because the request owns it from then on and
  // entry is null after the move.
  auto entry = std::make_unique<BACnetCovNotification>(ObjectType::analogInput, 1);
  auto value = std::make_unique<BACnetAbstractSyntaxType>();
  value->Emplace<BACnetPrimitiveREAL>(1.5f);
  entry->InsertCovValueAndTakeControl(std::make_unique<BACnetCovValue>(PropertyId::presentValue, std::move(value)));
  request.InsertCovNotificationAndTakeControl(std::move(entry));
}

// The description of Analog Value 2, as a caller builds it whole before it hands it over.
const BACnetCovNotification& SecondObject() {
  // A static is built at the first call, and that comes from Filling while it holds its pause.
  // LongText therefore succeeds here, and later runs copy a whole entry without allocating for the
  // original.
  static const BACnetCovNotification kEntry = [] {
    BACnetCovNotification entry(ObjectType::analogValue, 2);
    entry.InsertCovValueAndTakeControl(std::make_unique<BACnetCovValue>(PropertyId::description, LongText()));
    return entry;
  }();
  return kEntry;
}

const BACnetReadAccessResult& SecondResult() {
  // As for SecondObject, first built in the paused call of fill. Were it first reached in a
  // failing run, a damaged result would stay for all later ones.
  static const BACnetReadAccessResult kResult = [] {
    BACnetReadAccessResult result(ObjectType::analogValue, 2);
    result.InsertReadResultAndTakeControl(std::make_unique<BACnetReadResult>(PropertyId::description, LongText()));
    return result;
  }();
  return kResult;
}

const BACnetWriteAccessSpecification& SecondSpecification() {
  // Returned from a lambda because the specification is filled after its construction, while the
  // static itself is to be const.
  static const BACnetWriteAccessSpecification kSpecification = [] {
    BACnetWriteAccessSpecification specification(ObjectType::analogValue, 2);
    specification.InsertPropertyValueAndTakeControl(
        std::make_unique<BACnetPropertyValue>(PropertyId::description, LongText()));
    return specification;
  }();
  return kSpecification;
}

const BACnetPropertyValue& LongDescription() {
  static const BACnetPropertyValue kValue(PropertyId::description, LongText());
  return kValue;
}

const BACnetPrimitiveCharSTRING& LongItem() {
  // 40 characters, so that cloning the item has to allocate for its text too, and may yield an
  // item that is invalid rather than null.
  static const BACnetPrimitiveCharSTRING kItem(std::string(40, 'i'));
  return kItem;
}

// An item that is itself a list, whose copy memory may leave empty and invalid.
const BACnetSequenceOf<BACnetPrimitiveUINT>& ListItem() {
  static const BACnetSequenceOf<BACnetPrimitiveUINT> kItem = [] {
    BACnetSequenceOf<BACnetPrimitiveUINT> item;
    // Three members, so the clone makes more than one allocation and may fail after some of them
    // were copied.
    for (uint32_t number = 1; number <= 3; ++number) item.Emplace(number);
    return item;
  }();
  return kItem;
}

void FirstItem(BACnetReadRangeACK& ack) {
  // Object, property and flags are set first, so that the acknowledgement already encodes before
  // the second item is tried and a refusal can be compared with those octets.
  ack.SetReadRangeAck(ObjectType::calendar, 1, PropertyId::dateList);
  ack.SetResultFlags(true, true, false);
  ack.InsertItemDataAndTakeControl(std::make_unique<BACnetPrimitiveCharSTRING>("first"));
}

void FirstRecord(BACnetAtomicReadFileACK& ack) {
  ack.SetEndOfFile(false);
  // Record access is chosen before a record is inserted; the fill then adds a second record to a
  // list that already holds the two octets 01 02.
  ack.SetFileRecordAccessData(7);
  ack.InsertFileRecordAccessData(Hex("01 02"));
}

void FirstRecordToWrite(BACnetAtomicWriteFileRequest& request) {
  request.SetFileIdentifier(3);
  request.SetFileRecordAccessData(7);
  request.InsertFileRecordAccessData(Hex("01 02"));
}

// At 100 octets this record is far longer than the first one, and both file services insert it as
// their second.
const Octets8 kLongRecord(100, 0x5A);

std::vector<Operation> FillingServices() {
  return {
      Filling<BACnetWritePropertyMultipleRequest>(
          "BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification of an object's second property",
          FirstWrite,
          [](BACnetWritePropertyMultipleRequest& request) {
            // Made inside the fill, so its own allocations fail in turn as well. A null value ends
            // the fill as false, which Filling judges like a refusal by the setter: the request
            // must be as it was.
            const auto value = LongText();
            return value &&
                   request.InsertWriteAccessSpecification(ObjectType::analogValue, 1, PropertyId::description, *value);
          }),
      Filling<BACnetWritePropertyMultipleRequest>(
          "BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification of a second object", FirstWrite,
          [](BACnetWritePropertyMultipleRequest& request) {
            // Unlike the entry above, this names an object that the request does not hold yet, so
            // a whole new specification is needed and not only one more property in the existing
            // one.
            const auto value = LongText();
            return value && request.InsertWriteAccessSpecification(ObjectType::analogValue, 2, PropertyId::description,
                                                                   *value, {}, 8);
          }),
      Filling<BACnetWritePropertyMultipleRequest>(
          "BACnetWritePropertyMultipleRequest::InsertWriteAccessSpecification of a whole copied specification",
          FirstWrite,
          [](BACnetWritePropertyMultipleRequest& request) {
            // The copy may be null or invalid and is handed over unchecked, so the setter has to
            // cope with both and still answer truthfully.
            auto specification = CopyOf(SecondSpecification());
            return request.InsertWriteAccessSpecification(std::move(specification));
          }),
      Filling<BACnetReadPropertyMultipleACK>(
          "BACnetReadPropertyMultipleACK::InsertReadAccessResult of an object's second value", FirstResult,
          [](BACnetReadPropertyMultipleACK& ack) {
            return ack.InsertReadAccessResult(ObjectType::analogInput, 1, PropertyId::description, LongText());
          }),
      Filling<BACnetReadPropertyMultipleACK>(
          "BACnetReadPropertyMultipleACK::InsertReadAccessResult of a second object's error", FirstResult,
          [](BACnetReadPropertyMultipleACK& ack) {
            // An error in place of a value, for an object that the acknowledgement does not hold
            // yet: the result list grows and the other branch of the result is filled.
            return ack.InsertReadAccessResult(ObjectType::analogValue, 2, PropertyId::description,
                                              BACnetError(ErrorClass::property, ErrorCode::unknownProperty));
          }),
      Filling<BACnetReadPropertyMultipleACK>(
          "BACnetReadPropertyMultipleACK::InsertReadAccessResultAndTakeControl of a copied result", FirstResult,
          [](BACnetReadPropertyMultipleACK& ack) {
            auto result = CopyOf(SecondResult());
            return ack.InsertReadAccessResultAndTakeControl(std::move(result));
          }),
      Filling<BACnetUnconfirmedCOVNotificationRequest>(
          "BACnetCOVNotificationRequest::InsertPropertyValueAndTakeControl of a copied value", FirstCovValue,
          [](BACnetUnconfirmedCOVNotificationRequest& request) {
            return request.InsertPropertyValueAndTakeControl(CopyOf(LongDescription()));
          }),
      Filling<BACnetUnconfirmedCOVNotificationMultipleRequest>(
          "BACnetCOVNotificationMultipleRequest::InsertCovNotificationAndTakeControl of a copied object's values",
          FirstNotification,
          [](BACnetUnconfirmedCOVNotificationMultipleRequest& request) {
            return request.InsertCovNotificationAndTakeControl(CopyOf(SecondObject()));
          }),
      Filling<BACnetCovNotification>(
          "BACnetCovNotification::InsertCovValueAndTakeControl of a second value",
          [](BACnetCovNotification& entry) { entry = SecondObject(); },
          [](BACnetCovNotification& entry) {
            // The text is made before TryMake asks for memory, so either step may fail.
            // Object_Name is used because the entry already holds a Description.
            auto value = TryMake<BACnetCovValue>(PropertyId::objectName, LongText());
            return value && entry.InsertCovValueAndTakeControl(std::move(value));
          }),
      Filling<BACnetReadRangeACK>(
          "BACnetReadRangeACK::InsertItemDataAndTakeControl of a copied item", FirstItem,
          [](BACnetReadRangeACK& ack) { return ack.InsertItemDataAndTakeControl(CopyOf(LongItem()), 5u); }),
      Filling<BACnetReadRangeACK>("BACnetReadRangeACK::InsertItemDataAndTakeControl of a copied list", FirstItem,
                                  [](BACnetReadRangeACK& ack) {
                                    // The setter takes any object, so the clone goes in as its
                                    // base type and no Cast is needed.
                                    std::unique_ptr<BACnetObjectBase> copy = ListItem().Clone();
                                    return ack.InsertItemDataAndTakeControl(std::move(copy));
                                  }),
      Filling<BACnetAtomicReadFileACK>(
          "BACnetAtomicReadFileACK::InsertFileRecordAccessData of a long record", FirstRecord,
          [](BACnetAtomicReadFileACK& ack) { return ack.InsertFileRecordAccessData(kLongRecord); }),
      Filling<BACnetAtomicWriteFileRequest>(
          "BACnetAtomicWriteFileRequest::InsertFileRecordAccessData of a long record", FirstRecordToWrite,
          [](BACnetAtomicWriteFileRequest& request) { return request.InsertFileRecordAccessData(kLongRecord); }),
      Filling<BACnetReadPropertyMultipleRequest>(
          "BACnetReadPropertyMultipleRequest::InsertReadAccessSpecification of a second object", FirstReference,
          [](BACnetReadPropertyMultipleRequest& request) {
            // Adds a second object, so a new specification joins the list; the entry after this
            // one names Analog Input 1 again and so extends the specification that FirstReference
            // made.
            return request.InsertReadAccessSpecification(ObjectType::analogValue, 2, PropertyId::priorityArray, 3u);
          }),
      Filling<BACnetReadPropertyMultipleRequest>(
          "BACnetReadPropertyMultipleRequest::InsertReadAccessSpecification of an object's second property",
          FirstReference,
          [](BACnetReadPropertyMultipleRequest& request) {
            return request.InsertReadAccessSpecification(ObjectType::analogInput, 1, PropertyId::priorityArray, 3u);
          }),
  };
}

// Sweep is given the function, not its result, and so makes the operations itself; here they
// depend on which samples decode and encode.
TEST_F(CodecAndApduSweep, EachServiceEncodedInItsApdu) { Sweep(EncodingEachServiceInItsApdu); }

// The two functions give one operation each, so a lambda puts them into the list that Sweep
// expects.
TEST_F(CodecAndApduSweep, ConstructedValuesComparedAndDecoded) {
  Sweep([] { return std::vector<Operation>{ComparingAValueHeldEncoded(), DecodingMalformedValues()}; });
}

TEST_F(CodecAndApduSweep, EachConstructedValueMeasuredComparedAndReset) { Sweep(MeasuringEachConstructedValue); }

TEST_F(CodecAndApduSweep, ServicesFilledBySetters) { Sweep(FillingServices); }

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
