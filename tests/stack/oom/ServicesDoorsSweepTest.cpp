// Each service decoded, and each APDU copied and emptied, with each of their allocations failing in turn, and asked
// what they hold: a service that decodes valid answers what it answers when nothing fails, and a copy of an APDU is
// whole or none.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "allocator/FailingAllocator.h"
#include "stack/apdu/Pdus.h"
#include "stack/encoding/BACnetStackErrorContainer.h"
#include "stack/oom/Fixture.h"
#include "stack/oom/Samples.h"
#include "stack/oom/Sweep.h"
#include "stack/services/BACnetConfirmedServiceACK.h"
#include "stack/services/BACnetConfirmedServiceRequest.h"
#include "stack/services/BACnetUnconfirmedServiceRequest.h"
#include "stack/services/cov/BACnetCOVNotificationMultipleRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVPropertyMultipleRequest.h"
#include "stack/services/cov/BACnetSubscribeCOVRequest.h"
#include "stack/services/device/BACnetDeviceCommunicationControlRequest.h"
#include "stack/services/device/BACnetPasswordRequest.h"
#include "stack/services/discovery/BACnetDeviceRangeRequest.h"
#include "stack/services/discovery/BACnetWhoHasRequest.h"
#include "stack/services/discovery/BACnetYouAreRequest.h"
#include "stack/services/errors/BACnetAuthRequestError.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "stack/services/properties/BACnetWriteGroupRequest.h"
#include "support/Hex.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

using Octets8 = std::vector<uint8_t>;

// Decodes services and clones APDUs while their allocations fail, and holds the outcome against
// what the same samples give unhindered. Both builders run under a pause and record the expected
// text or octets first; the trials they return make their attempt with failures on, then pause
// again before they question the result. A service may end not valid and a clone may be missing,
// but one that claims to be whole must match. Decoding starts from a new body in each trial,
// whereas the clones are taken from one decoded source that the trials share.
class ServicesDoorsSweep : public OutOfMemory {};

// Services with the optional parts that the shared samples leave out.
const std::vector<Sample> kOwnSamples = {
    // Who-Has of an object name, among devices 1 to 100
    {Family::unconfirmedRequest, 7, "09 01 19 64 3D 06 00 42 6F 69 6C 65"},
    // Who-Has of Analog Input 1
    {Family::unconfirmedRequest, 7, "2C 00 00 00 01"},
    // You-Are with a MAC address alone
    {Family::unconfirmedRequest, 14, "21 07 71 00 71 00 62 0A 0B"},
    // SubscribeCOVProperty of Present_Value with a COV increment
    {Family::confirmedRequest, 28, "09 12 1C 00 00 00 0A 29 01 39 3C 4E 09 55 4F 5C 3F 80 00 00"},
    // DeviceCommunicationControl for 5 minutes, with a password
    {Family::confirmedRequest, 17, "09 05 19 01 2D 04 00 70 61 73"},
    // AtomicWriteFile-ACK of a record
    {Family::acknowledgement, 7, "19 04"},
    // AtomicReadFile of records, and its answer with one record
    {Family::confirmedRequest, 6, "C4 02 80 00 01 1E 31 00 21 02 1F"},
    {Family::acknowledgement, 6, "10 1E 31 00 21 01 61 0A 1F"},
    // AtomicWriteFile of one record
    {Family::confirmedRequest, 7, "C4 02 80 00 01 1E 31 00 21 01 61 0A 1F"},
};

std::string Flag(bool flag) { return flag ? "1" : "0"; }

// What the getters of a decoded service answer, as one text.
std::string AnswersOf(const BACnetObjectBase& body) {
  // The casts below are tried one after another and not as alternatives, because a service can be
  // of several of these types, such as a confirmed request that also carries a password; each
  // match adds its part. A getter that is not asked here is not compared, so a new optional field
  // needs a line of its own.
  std::string shown;
  // Writes "name=answer " with a space at the end, so a flag that is set reads "increment=1 " and
  // a difference in the text can be traced to its getter.
  const auto add = [&](std::string_view name, const std::string& answer) {
    shown.append(name).append("=").append(answer).append(" ");
  };
  if (const auto* request = dynamic_cast<const BACnetConfirmedServiceRequest*>(&body)) {
    add("service", std::to_string(request->GetServiceChoiceNumber()) + "/" +
                       std::to_string(static_cast<unsigned>(request->GetServiceChoice())));
  }
  if (const auto* request = dynamic_cast<const BACnetUnconfirmedServiceRequest*>(&body)) {
    add("service", std::to_string(request->GetServiceChoiceNumber()) + "/" +
                       std::to_string(static_cast<unsigned>(request->GetServiceChoice())));
  }
  if (const auto* ack = dynamic_cast<const BACnetConfirmedServiceACK*>(&body)) {
    add("service", std::to_string(static_cast<unsigned>(ack->GetServiceChoice())));
  }
  if (const auto* range = dynamic_cast<const BACnetDeviceRangeRequest*>(&body)) {
    uint32_t low = 0, high = 0;
    add("limits", Flag(range->HasLimits()) + Flag(range->GetDeviceInstanceRangeLimits(low, high)) + " " +
                      std::to_string(low) + "-" + std::to_string(high));
    // For limits of 1 to 100 the three devices lie below, within and above them. 4194303 is the
    // largest number that the 22 bits of an instance can hold.
    add("asks", Flag(range->AsksDevice(0)) + Flag(range->AsksDevice(50)) + Flag(range->AsksDevice(4194303)));
  }
  if (const auto* whoHas = dynamic_cast<const BACnetWhoHasRequest*>(&body)) {
    // The flag and the pointer are asked separately: a flag raised over an object that could not
    // be kept would read "1" with nothing after it, and so differ from the expected text. The
    // pointer is tested before use, since a Who-Has carries either an object or a name.
    add("object", Flag(whoHas->HasObjectIdentifier()) +
                      (whoHas->GetObjectIdentifier() ? ToHex(EncodingOf(*whoHas->GetObjectIdentifier())) : ""));
    add("name", Flag(whoHas->HasObjectName()) + (whoHas->GetObjectName() ? whoHas->GetObjectName()->GetValue() : ""));
  }
  if (const auto* youAre = dynamic_cast<const BACnetYouAreRequest*>(&body)) {
    add("you-are", Flag(youAre->HasDeviceIdentifier()) + Flag(youAre->HasDeviceMACAddress()));
  }
  if (const auto* subscription = dynamic_cast<const BACnetCOVSubscriptionRequest*>(&body)) {
    add("subscription", Flag(subscription->HasIssueConfirmedNotifications()) + Flag(subscription->HasLifetime()));
  }
  if (const auto* subscription = dynamic_cast<const BACnetSubscribeCOVPropertyRequest*>(&body)) {
    add("increment", Flag(subscription->HasCovIncrement()));
  }
  if (const auto* subscription = dynamic_cast<const BACnetSubscribeCOVPropertyMultipleRequest*>(&body)) {
    add("multiple", Flag(subscription->HasIssueConfirmedNotifications()) + Flag(subscription->HasLifetime()) +
                        Flag(subscription->HasMaxNotificationDelay()));
  }
  if (const auto* password = dynamic_cast<const BACnetPasswordRequest*>(&body)) {
    add("password", Flag(password->HasPassword()));
  }
  if (const auto* control = dynamic_cast<const BACnetDeviceCommunicationControlRequest*>(&body)) {
    add("duration", Flag(control->HasTimeDuration()));
  }
  if (const auto* group = dynamic_cast<const BACnetWriteGroupRequest*>(&body)) {
    add("inhibit", Flag(group->HasInhibitDelay()));
  }
  if (const auto* notification = dynamic_cast<const BACnetCOVNotificationMultipleRequest*>(&body)) {
    add("timestamp", Flag(notification->HasTimestamp()));
    add("count", std::to_string(notification->GetMinimumMemoryCount()));
  }
  if (const auto* ack = dynamic_cast<const BACnetAtomicWriteFileACK*>(&body)) {
    add("start",
        std::to_string(static_cast<unsigned>(ack->GetAccessMethod())) + " " + std::to_string(ack->GetFileStart()));
  }
  if (const auto* error = dynamic_cast<const BACnetAuthRequestError*>(&body)) {
    // Missing details read "none" and not an empty text, so a diagnostic text lost for want of
    // memory is not mistaken for one that was empty.
    add("details", error->GetErrorDetails() ? error->GetErrorDetails()->GetValue() : "none");
  }
  if (const auto* request = dynamic_cast<const BACnetAtomicReadFileRequest*>(&body)) {
    // Two flags for a choice of one: "10" for stream access, "01" for record access, and "00" if
    // neither alternative is there.
    add("access", Flag(request->GetAccessMethod().GetStreamAccessMethod() != nullptr) +
                      Flag(request->GetAccessMethod().GetRecordAccessMethod() != nullptr));
  }
  // Shared by the read's answer and the write's request, whose access methods have this same type;
  // the read's request has another type and is asked above.
  const auto addData = [&](const BACnetFileAccessMethodData& data) {
    add("data", Flag(data.GetFileStreamAccessData() != nullptr) + Flag(data.GetFileRecordAccessData() != nullptr));
  };
  if (const auto* ack = dynamic_cast<const BACnetAtomicReadFileACK*>(&body)) addData(ack->GetAccessMethod());
  if (const auto* request = dynamic_cast<const BACnetAtomicWriteFileRequest*>(&body))
    addData(request->GetAccessMethod());
  return shown;
}

// A sample decoded afresh and asked what it holds: what it answers when nothing fails, or not valid.
std::vector<Operation> DecodingAndAskingEachService() {
  std::vector<Operation> operations;
  // Lasts until this function returns and covers the expected answers. The lambdas stored here run
  // later, when it is gone, and so they bring pauses of their own.
  const FailingAllocator::Pause pause;
  std::vector<Sample> samples = kSamples;
  samples.insert(samples.end(), kOwnSamples.begin(), kOwnSamples.end());
  for (const Sample& sample : samples) {
    // Plain values are not services, and PDUs are swept by the other builder.
    if (sample.family == Family::value || sample.family == Family::pdu) continue;
    const std::unique_ptr<BACnetObjectBase> whole = Make(sample.family, sample.code);
    if (!whole) continue;
    // Held by a shared pointer, so copying the lambdas copies the pointer and not the octets.
    const auto octets = std::make_shared<const Octets8>(Hex(sample.hex));
    BACnetStackErrorContainer error;
    whole->Decode(*octets, error);
    EXPECT_TRUE(whole->IsValid()) << NameOf(sample.family) << " " << sample.code << ": " << sample.hex;
    // A sample that does not decode has already failed the test by the line above; it is left out
    // because it has no answers to compare with, and the rest are still swept.
    if (!whole->IsValid()) continue;
    const auto expected = std::make_shared<const std::string>(AnswersOf(*whole));
    const Family family = sample.family;
    const unsigned code = sample.code;
    operations.push_back(
        {std::string(NameOf(family)) + " " + std::to_string(code) + " decoded and asked: " + std::string(sample.hex),
         [=] {
           std::shared_ptr<BACnetObjectBase> body;
           {
             const FailingAllocator::Pause paused;
             // Made under a pause because the run uses `body` without testing it, and because
             // decoding is the subject here, not construction. The pause ends with its scope,
             // before the decoding.
             body = Make(family, code);
           }
           auto answers = std::make_shared<std::string>();
           return Trial{[=] {
                          BACnetStackErrorContainer decodeError;
                          // What Decode returns is not looked at: the trial judges the body by its
                          // own IsValid, as a user of the service would.
                          body->Decode(*octets, decodeError);
                          // Starts after the decoding, so the strings built by AnswersOf cannot
                          // fail and be taken for a fault of the service. The answers stay empty
                          // when the body is not valid.
                          const FailingAllocator::Pause paused;
                          if (body->IsValid()) *answers = AnswersOf(*body);
                        },
                        [=]() -> std::string {
                          // Two outcomes pass: a body that is not valid, whatever it still holds,
                          // and a valid one with the expected answers. What is caught is the one
                          // between, a body that says it is valid but has lost a part.
                          if (!body->IsValid() || *answers == *expected) return {};
                          return "decoded valid, and answers " + *answers;
                        }};
         }});
  }
  return operations;
}

// An APDU copied through its base, measured and emptied: the copy is none, or encodes as its source does.
std::vector<Operation> CopyingAndEmptyingEachApdu() {
  std::vector<Operation> operations;
  const FailingAllocator::Pause pause;
  for (const Sample& sample : kSamples) {
    if (sample.family != Family::pdu) continue;
    // Held by a shared pointer because the trials of this sample all clone the same source; they
    // reach it through a const reference and leave it as it was.
    std::shared_ptr<BACnetPDU> source = BACnetPDU::BACnetPDUFactory(static_cast<PduType>(sample.code));
    if (!source) continue;
    BACnetStackErrorContainer error;
    source->Decode(Hex(sample.hex), error);
    EXPECT_TRUE(source->IsValid()) << "PDU " << sample.code;
    if (!source->IsValid()) continue;
    const auto encoding = std::make_shared<const Octets8>(EncodingOf(*source));
    const auto* segmentable = dynamic_cast<const BACnetSegmentablePDU*>(source.get());
    // A PDU that cannot be segmented gets 0, which is never compared: its clone has the same type,
    // so the cast in the trial gives null too.
    const size_t length = segmentable ? segmentable->GetEncodedLength() : 0;
    operations.push_back({"PDU " + std::to_string(sample.code) + " cloned, measured and reset", [=] {
                            // Stays empty while nothing is wrong. A later finding replaces an
                            // earlier one, so the text names the last check that failed.
                            auto wrong = std::make_shared<std::string>();
                            return Trial{[=] {
                                           const BACnetPDU& base = *source;
                                           // The one step of the trial that meets the failures. It
                                           // is called through the base class, as by code that
                                           // does not know which PDU it holds.
                                           std::unique_ptr<BACnetPDU> copy = base.Clone();
                                           // No copy is the allowed outcome of a failure, and
                                           // there is nothing more to ask.
                                           if (!copy) return;
                                           // From here on the copy is being questioned, and
                                           // encoding it takes memory that must not fail.
                                           const FailingAllocator::Pause paused;
                                           if (copy->GetPDUType() != base.GetPDUType()) *wrong = "of another type";
                                           const auto* measured = dynamic_cast<const BACnetSegmentablePDU*>(copy.get());
                                           if (measured && (measured->GetEncodedLength() != length ||
                                                            measured->GetHeaderLength() > length)) {
                                             *wrong = "measures " + std::to_string(measured->GetEncodedLength());
                                           }
                                           if (EncodingOf(*copy) != *encoding)
                                             *wrong = "encodes " + ToHex(EncodingOf(*copy));
                                           // Comes last, since it empties the copy that the checks
                                           // above have measured and encoded.
                                           copy->Reset();
                                           if (copy->IsValid()) *wrong = "valid once reset";
                                         },
                                         [=] { return *wrong; }};
                          }});
  }
  return operations;
}

// Sweep gets the builder itself and calls it, so the samples are decoded inside the sweep and not
// before it.
TEST_F(ServicesDoorsSweep, EachServiceDecodedAndAsked) { Sweep(DecodingAndAskingEachService); }

TEST_F(ServicesDoorsSweep, EachApduCopiedMeasuredAndReset) { Sweep(CopyingAndEmptyingEachApdu); }

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
