// The file services' messages and access methods, and the service errors, each given what its setters and constructors
// refuse, with the log's lines taking memory as they do while the hub handles a peer's frame: each refusal answers
// and leaves the value as it does with no failure, and its line is written whole whatever memory it could not have.
// The setters that refuse nothing are called beside them, and ask for no memory.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <vector>

#include "stack/oom/Fixture.h"
#include "stack/oom/Refusals.h"
#include "stack/oom/Sweep.h"
#include "stack/services/errors/BACnetChangeListError.h"
#include "stack/services/errors/BACnetConfirmedPrivateTransferError.h"
#include "stack/services/errors/BACnetCreateObjectError.h"
#include "stack/services/errors/BACnetErrorBase.h"
#include "stack/services/errors/BACnetSubscribeCOVPropertyMultipleError.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"
#include "stack/services/files/BACnetFileAccessMethodData.h"
#include "stack/services/files/BACnetFileAccessMethodParameters.h"

namespace QVRBACnetStack::OutOfMemorySweep {
namespace {

// Two lists of operations, one for the file services and one for the service errors, go to the
// fixture's Sweep, which runs them one after another and expects no faults. An operation joins a
// name to calls on one type, some with a first step that gives the value a starting state. A call
// boils down what it saw to a single int64_t, so a difference in the answer or in the state left
// behind shows as a different number. Before its sweep, a test checks a few answers with ordinary
// expectations.
class FileAndErrorLinesSweep : public OutOfMemory {};

// One past the largest instance that an object identifier holds.
constexpr uint32_t kInstanceOutOfRange = 4194304;
// An access method that is neither stream (0) nor record (1).
constexpr auto kNoAccess = static_cast<FileAccess>(2);

using ReadRequest = BACnetAtomicReadFileRequest;
using ReadAck = BACnetAtomicReadFileACK;
using WriteAck = BACnetAtomicWriteFileACK;
using Parameters = BACnetFileAccessParameters;
using MethodParameters = BACnetFileAccessMethodParameters;

// Each arm chosen in turn, which refuses no start.
const Calls<WriteAck> kWriteAckArms = {
    [](WriteAck& ack) -> int64_t {
      ack.SetFileStartRecord(7);
      return ack.IsValid();
    },
    [](WriteAck& ack) -> int64_t {
      // -1 is the start with which a BACnet file write asks to append at the end of the file, so
      // it is a start to take, not one to refuse.
      ack.SetFileStartPosition(-1);
      // The answer is the access method's number, 0 for stream and 1 for record, so it tells which
      // arm the ack holds once a position is set.
      return static_cast<int64_t>(ack.GetAccessMethod());
    },
};

// A starting step wraps its setter in EXPECT_TRUE, because a start that was not taken would leave
// the later calls working on an empty value. Order matters in the lists of calls: where a value is
// measured empty, that call stands first, since later ones choose an access method.
std::vector<Operation> FileRefusals() {
  return {
      Refusal<ReadRequest>(
          "an AtomicReadFile request given a file instance out of range and an access method of neither kind",
          [](ReadRequest& request) { EXPECT_TRUE(request.SetAtomicReadFileRequest(1, FileAccess::stream, 0, 100)); },
          {[](ReadRequest& request) -> int64_t {
             // 4194304 is one more than 4194303, the largest 22-bit instance. Stream access from 0
             // is what the starting step already had accepted, so the instance is the only new
             // ground for a refusal.
             return request.SetAtomicReadFileRequest(kInstanceOutOfRange, FileAccess::stream, 0, 10);
           },
           [](ReadRequest& request) -> int64_t { return request.SetAtomicReadFileRequest(2, kNoAccess, 0, 10); },
           [](ReadRequest& request) -> int64_t { return request.GetAccessMethod().GetMinimumMemoryCount(); }}),
      RefusedConstruction<ReadRequest>("an AtomicReadFile request made for a file instance out of range",
                                       [] { return ReadRequest(kInstanceOutOfRange, FileAccess::record, 0, 1); }),
      RefusedConstruction<ReadRequest>("an AtomicReadFile request made for an access method of neither kind",
                                       [] { return ReadRequest(1, kNoAccess, 0, 1); }),
      // An empty answer has no access method to count, until record access is chosen.
      Refusal<ReadAck>("an AtomicReadFile-ACK measured before it holds an access method",
                       {[](ReadAck& ack) -> int64_t { return ack.GetAccessMethod().GetMinimumMemoryCount(); },
                        [](ReadAck& ack) -> int64_t {
                          ack.SetEndOfFile(true);
                          ack.SetFileRecordAccessData(3);
                          // The same measure as in the call before, now with record access chosen,
                          // so the two answers cover the ack without and with an access method.
                          return ack.GetAccessMethod().GetMinimumMemoryCount();
                        }}),
      RefusedConstruction<WriteAck>("an AtomicWriteFile-ACK made for an access method of neither kind",
                                    [] { return WriteAck(kNoAccess, 5); }),
      Refusal<WriteAck>("an AtomicWriteFile-ACK that changes its access method", kWriteAckArms),
      Refusal<MethodParameters>(
          "an AtomicReadFile's access method measured empty and given an access method of neither kind",
          {[](MethodParameters& method) -> int64_t { return method.GetMinimumMemoryCount(); },
           [](MethodParameters& method) -> int64_t {
             // Start 0 and count 1 are ordinary values, which leaves the access method as the
             // thing to refuse.
             return method.SetReadFileAccessMethodParameters(kNoAccess, 0, 1);
           },
           [](MethodParameters& method) -> int64_t { return method.SetRecordAccessMethod(2, 3); },
           [](MethodParameters& method) -> int64_t { return method.SetStreamAccessMethod(-1, 8); }}),
      Refusal<Parameters>(
          "a file range given an access method of neither kind, compared and reset",
          [](Parameters& range) { EXPECT_TRUE(range.SetFileAccessParameters(FileAccess::record, 4, 2)); },
          {[](Parameters& range) -> int64_t { return range.SetFileAccessMethod(kNoAccess); },
           [](Parameters& range) -> int64_t {
             // A second value of neither kind, far from 0 and 1, where kNoAccess lies just past
             // them.
             return range.SetFileAccessParameters(static_cast<FileAccess>(200), 0, 1);
           },
           [](Parameters& range) -> int64_t {
             Parameters stream;
             // Start 4 and count 2 repeat the range's starting state, and only the access method
             // differs from it: stream here, record there.
             stream.SetFileAccessParameters(FileAccess::stream, 4, 2);
             return range.IsEqual(stream);
           },
           [](Parameters& range) -> int64_t {
             range.Reset();
             return range.IsValid();
           }}),
      Refusal<BACnetFileAccessMethodData>(
          "a file's content measured empty, then chosen as records",
          {[](BACnetFileAccessMethodData& data) -> int64_t { return data.GetMinimumMemoryCount(); },
           [](BACnetFileAccessMethodData& data) -> int64_t {
             data.SetFileRecordAccessData(-1);
             return data.GetMinimumMemoryCount();
           }}),
      Refusal<BACnetFileRecordAccessData>("a file's records started and reset",
                                          {[](BACnetFileRecordAccessData& records) -> int64_t {
                                             records.SetFileStartRecord(5);
                                             // The count of records is answered rather than the
                                             // start just set, so the answer would change if
                                             // giving a start also touched the records.
                                             return records.GetReturnedRecordCount();
                                           },
                                           [](BACnetFileRecordAccessData& records) -> int64_t {
                                             records.Reset();
                                             return records.IsValid();
                                           }}),
      Refusal<BACnetFileStreamAccessData>("a file's octets given a start",
                                          {[](BACnetFileStreamAccessData& stream) -> int64_t {
                                            stream.SetFileStartPosition(-1);
                                            return stream.IsValid();
                                          }}),
  };
}

// Several calls here fold two yes-or-no results into one answer, the second weighted by 2, so that
// neither can hide a change in the other. A further result added to such an answer needs a weight
// of its own.
std::vector<Operation> ErrorRefusals() {
  return {
      Refusal<BACnetErrorBase>("a service error given an error that is not valid, compared and reset",
                               [](BACnetErrorBase& error) {
                                 EXPECT_TRUE(error.SetError(ConfirmedService::readProperty, ErrorClass::property,
                                                            ErrorCode::unknownProperty));
                               },
                               {[](BACnetErrorBase& error) -> int64_t { return error.SetError(BACnetError()); },
                                [](BACnetErrorBase& error) -> int64_t {
                                  // Differs from the starting error in its class alone: object in
                                  // place of property.
                                  const BACnetErrorBase other(ConfirmedService::readProperty, ErrorClass::object,
                                                              ErrorCode::unknownProperty);
                                  return error.SetError(BACnetError(ErrorClass::object, ErrorCode::unknownProperty)) +
                                         2 * error.IsEqual(other);
                                },
                                [](BACnetErrorBase& error) -> int64_t {
                                  error.Reset();
                                  // Validity takes the lowest bit and the service choice the bits
                                  // above it: choice 12 gives 24 when the error is not valid and
                                  // 25 when it is.
                                  return error.IsValid() + 2 * static_cast<int64_t>(error.GetServiceChoice());
                                }}),
      Refusal<BACnetChangeListError>(
          "a change-list error made for RemoveListElement, renumbered, compared and reset",
          {[](BACnetChangeListError& error) -> int64_t {
             // The error is made and assigned inside the call, not in a starting step, so
             // construction and assignment belong to what the call exercises.
             error = BACnetChangeListError(ConfirmedService::removeListElement, ErrorClass::property,
                                           ErrorCode::unknownProperty, 3);
             // Moves the number from 3 to the 4 that the other error carries. Class and code agree
             // already, so the service is then the one difference left between the two.
             error.SetFirstFailedElementNumber(4);
             const BACnetChangeListError other(ConfirmedService::addListElement, ErrorClass::property,
                                               ErrorCode::unknownProperty, 4);
             // A valid error that differs from the other gives 1, and a valid one that equals it
             // gives 3, so the answer shows whether the service counts in the comparison.
             return error.IsValid() + 2 * error.IsEqual(other);
           },
           [](BACnetChangeListError& error) -> int64_t {
             error.Reset();
             // The choice shows what a reset makes of the service, which the error had been given
             // as removeListElement.
             return static_cast<int64_t>(error.GetServiceChoice());
           }}),
      Refusal<BACnetCreateObjectError>(
          "a CreateObject error made and compared", {[](BACnetCreateObjectError& error) -> int64_t {
            error = BACnetCreateObjectError(ErrorClass::object, ErrorCode::unknownProperty, 2);
            // Compared with an empty error: 1 means valid and different, while 3 would mean that
            // the empty one passes for equal.
            return error.IsValid() + 2 * error.IsEqual(BACnetCreateObjectError());
          }}),
      Refusal<BACnetConfirmedPrivateTransferError>("a ConfirmedPrivateTransfer error given its vendor and service",
                                                   {[](BACnetConfirmedPrivateTransferError& error) -> int64_t {
                                                     // 65535 is the largest value that 16 bits hold, the
                                                     // top of the range for a vendor identifier.
                                                     return error.SetConfirmedPrivateTransferError(
                                                         ErrorClass::property, ErrorCode::unknownProperty, 65535, 9);
                                                   }}),
      Refusal<BACnetSubscribeCOVPropertyMultipleError>(
          "a SubscribeCOVPropertyMultiple error compared with an equal one and an empty one",
          {[](BACnetSubscribeCOVPropertyMultipleError& error) -> int64_t {
            error = BACnetSubscribeCOVPropertyMultipleError(ErrorClass::object, ErrorCode::unknownProperty);
            // The equal error adds 1 and the empty one adds 2, so 1 is the answer of a comparison
            // that tells them apart.
            return error.IsEqual(
                       BACnetSubscribeCOVPropertyMultipleError(ErrorClass::object, ErrorCode::unknownProperty)) +
                   2 * error.IsEqual(BACnetSubscribeCOVPropertyMultipleError());
          }}),
  };
}

// The sweep compares runs with the run in which no allocation fails, so a setter that wrongly
// accepted a value in both would go unnoticed there. The expectations in the block pin the answers
// themselves. Where the allocator is not replaced, SetUp skips the test, and these checks with it.
TEST_F(FileAndErrorLinesSweep, FileMessagesGivenWhatTheyRefuse) {
  {
    // With no failure: each refusal answers false, and a request whose file is refused names none.
    ReadRequest request(1, FileAccess::stream, 0, 100);
    EXPECT_FALSE(request.SetAtomicReadFileRequest(kInstanceOutOfRange, FileAccess::stream, 0, 10));
    EXPECT_FALSE(request.IsValid());
    // A constructor has no answer to return, so its refusal is read from IsValid.
    EXPECT_FALSE(ReadRequest(1, kNoAccess, 0, 1).IsValid());
    EXPECT_FALSE(WriteAck(kNoAccess, 5).IsValid());
    EXPECT_EQ(MethodParameters().GetMinimumMemoryCount(), 0u);
    Parameters range;
    EXPECT_FALSE(range.SetFileAccessMethod(kNoAccess));
  }
  // The function is passed, not its result: Sweep calls it once its log capture is in place, so
  // lines written while the operations are built are captured too.
  Sweep(FileRefusals);
}

TEST_F(FileAndErrorLinesSweep, ServiceErrorsGivenWhatTheyRefuse) {
  {
    BACnetErrorBase error(ConfirmedService::readProperty, ErrorClass::property, ErrorCode::unknownProperty);
    EXPECT_FALSE(error.SetError(BACnetError()));
    // The error was valid before the call, so a refused SetError does not keep the former error.
    // Code that needs it must hold a copy.
    EXPECT_FALSE(error.IsValid());
  }
  Sweep(ErrorRefusals);
}

}  // namespace
}  // namespace QVRBACnetStack::OutOfMemorySweep
