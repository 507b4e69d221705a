/*
 * Checks how the requests and acknowledgements for reading and writing files are coded, with
 * octets written as hex text. Valid octets must come back unchanged from decoding and encoding,
 * and faulty ones must fail with a given reject reason and often a given text. The access method
 * is a choice of stream or record, so many cases turn on which arm is held: the getter of an arm
 * that is not held returns null. Other cases decode into a message that already holds values, to
 * fix what a failed decode leaves behind.
 */
#include <gtest/gtest.h>

#include "stack/services/files/BACnetAtomicReadFileACK.h"
#include "stack/services/files/BACnetAtomicReadFileRequest.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"
#include "stack/services/files/BACnetAtomicWriteFileRequest.h"
#include "support/Coding.h"
#include "support/LogCapture.h"
#include "support/ValueChecks.h"

namespace QVRBACnetStack {
namespace {

// In C4 02 80 00 01 the upper ten bits of the four octets give object type 10, a File, and the
// lower 22 bits give instance 1. 0E opens stream access and 1E record access, with a signed start
// and an unsigned count inside.
TEST(AtomicReadFile, RequestCoding) {
  ExpectRoundTrips<BACnetAtomicReadFileRequest>({
      "C4 02 80 00 01 0E 31 00 21 1B 0F", "C4 02 80 00 01 1E 31 00 21 1B 1F",
      "C4 00 00 00 01 0E 31 FF 21 1B 0F",  // that it names no File is for the processor to answer
  });
  // Octets that end before the access method give reject 0. An access method that is there but
  // wrong gives reject 4: 2E opens a choice that does not exist, and 09 is a primitive tag where
  // an opening tag must stand.
  ExpectRefusals<BACnetAtomicReadFileRequest>({
      {"", "reject 0"},
      {"C4 02 80 00 01", "reject 0", "Failed to decode accessMethod"},
      {"C4 02 80 00 01 2E 31 00 21 1B 2F", "reject 4", "Choice=[2]"},
      {"C4 02 80 00 01 09 00", "reject 4", "Failed to decode stream access"},
  });
}

TEST(AtomicReadFile, ARecordRequestIsTheSameBuiltOrDecoded) {
  const BACnetAtomicReadFileRequest built(1, FileAccess::record, -2, 3);
  // The start is signed, so FE in one octet reads as -2.
  const auto decoded = Decoded<BACnetAtomicReadFileRequest>("C4 02 80 00 01 1E 31 FE 21 03 1F");
  EXPECT_TRUE(built.IsEqual(decoded));
  EXPECT_EQ(decoded.GetAccessMethod().GetStreamAccessMethod(), nullptr);
  EXPECT_EQ(Rendered(*decoded.GetAccessMethod().GetRecordAccessMethod()),
            "FileAccessParameters(FileStartRecord, RequestedRecordCount)");
}

TEST(FileServices, AnUnreadableAccessMethodTagIsRejectedSoThatThePeerIsAnswered) {
  // FE announces a tag number in the octet after it, and the octets end there, so the tag itself
  // cannot be read.
  const RefusalCase truncatedTag{"C4 02 80 00 01 FE", "reject 4", "Failed to decode access method opening tag"};
  ExpectRefusals<BACnetAtomicReadFileRequest>({truncatedTag});
  ExpectRefusals<BACnetAtomicWriteFileRequest>({truncatedTag});
}

// No octets are refused without a reset: the field before the access method stays, the access method does not.
TEST(FileServices, NoOctetsKeepTheFieldBeforeTheAccessMethod) {
  LogCapture log;
  auto request = Decoded<BACnetAtomicReadFileRequest>("C4 02 80 00 05 0E 31 00 21 1B 0F");
  EXPECT_EQ(DecodeFailure(request, ""), "reject 0");
  EXPECT_EQ(request.GetFileIdentifier().GetInstance(), 5u);
  EXPECT_EQ(request.GetAccessMethod().GetStreamAccessMethod(), nullptr);
  EXPECT_FALSE(request.IsValid());

  auto write = Decoded<BACnetAtomicWriteFileRequest>("C4 02 80 00 05 1E 31 07 21 01 61 AA 1F");
  EXPECT_EQ(DecodeFailure(write, ""), "reject 0");
  EXPECT_EQ(write.GetFileIdentifier().GetInstance(), 5u);
  EXPECT_EQ(write.GetAccessMethod().GetFileRecordAccessData(), nullptr);
  EXPECT_FALSE(write.IsValid());

  auto ack = Decoded<BACnetAtomicReadFileACK>("11 0E 31 00 61 AA 0F");
  EXPECT_EQ(DecodeFailure(ack, ""), "reject 0");
  EXPECT_TRUE(ack.GetEndOfFile());
  EXPECT_EQ(ack.GetAccessMethod().GetFileStreamAccessData(), nullptr);
  EXPECT_FALSE(ack.IsValid());

  // The record arm keeps its start and its count, and its records are no longer valid.
  auto records = Decoded<BACnetFileRecordAccessData>("31 07 21 01 61 AA");
  EXPECT_EQ(DecodeFailure(records, ""), "reject 0");
  EXPECT_EQ(records.GetFileStartRecord(), 7);
  EXPECT_EQ(records.GetReturnedRecordCount(), 1u);
  EXPECT_FALSE(records.GetFileRecordData().IsValid());
  EXPECT_FALSE(records.IsValid());
}

TEST(FileServices, RefusedArgumentsLeaveAMessageInvalid) {
  // An instance has 22 bits, so 4194304 is one past the largest. FileAccess{2} is neither stream
  // nor record. The constructors do not throw for either, so a caller learns of it only from
  // IsValid().
  EXPECT_FALSE(BACnetAtomicReadFileRequest(4194304, FileAccess::stream, 0, 1).IsValid());
  EXPECT_FALSE(BACnetAtomicReadFileRequest(1, FileAccess{2}, 0, 1).IsValid());
  EXPECT_FALSE(BACnetAtomicWriteFileRequest(4194304, 0, Hex("01")).IsValid());
  EXPECT_FALSE(BACnetAtomicWriteFileRequest(4194304, 0).IsValid());
  EXPECT_FALSE(BACnetAtomicWriteFileACK(FileAccess{2}, 0).IsValid());
}

TEST(AtomicWriteFile, RequestCoding) {
  EXPECT_EQ(Encoded(BACnetAtomicWriteFileRequest(1, -1, Hex("AA BB"))), "C4 02 80 00 01 0E 31 FF 62 AA BB 0F");
  // 60 is an octet string of length zero, which is valid both as stream data and as a record.
  ExpectRoundTrips<BACnetAtomicWriteFileRequest>({
      "C4 02 80 00 01 0E 31 FF 62 AA BB 0F", "C4 02 80 00 01 0E 31 00 60 0F", "C4 02 80 00 01 1E 31 00 21 00 1F",
      "C4 02 80 00 01 1E 31 00 21 02 61 AA 60 1F",
      "C4 02 80 00 01 1E 31 00 21 03 61 AA 60 1F",  // a wrong count is kept, for the processor to answer
  });
  // The count limits how many records are read: after a count of 0 the decoder expects 1F and
  // refuses 61. In the second row the count promises a record, but 21 is the tag of an Unsigned
  // and not of an octet string.
  ExpectRefusals<BACnetAtomicWriteFileRequest>({
      {"C4 02 80 00 01 1E 31 00 21 00 61 AA 1F", "reject 4"},
      {"C4 02 80 00 01 1E 31 00 21 01 21 01 1F", "reject 4", "returnedRecordCount=1 but failed"},
  });
}

TEST(AtomicReadFile, TheRecordCountOfAnAckFollowsItsRecords) {
  BACnetAtomicReadFileACK ack(true, 4);
  EXPECT_EQ(Encoded(ack), "11 1E 31 04 21 00 1F");
  // Inserting a record raises the count from 00 to 02 over the two calls, and the empty record
  // counts as well.
  EXPECT_TRUE(ack.InsertFileRecordAccessData(Hex("AA")));
  EXPECT_TRUE(ack.InsertFileRecordAccessData({}));
  EXPECT_EQ(Encoded(ack), "11 1E 31 04 21 02 61 AA 60 1F");
  EXPECT_EQ(ack.GetMinimumMemoryCount(), 10u);

  // Setting stream data replaces the record arm, so neither the start 4 nor the records may show
  // up in the octets.
  ack.SetFileStreamAccessData(0, {});
  EXPECT_EQ(Encoded(ack), "11 0E 31 00 60 0F");
  ExpectRoundTrips<BACnetAtomicReadFileACK>({"10 0E 31 00 61 AA 0F", "11 0E 31 00 61 AA 0F", "11 1E 31 04 21 00 1F"});
}

TEST(AtomicWriteFile, AckCoding) {
  // The context tag tells the arm, 0 for a stream position and 1 for a record, and the start is
  // signed, so FF stands for -1.
  EXPECT_EQ(Encoded(BACnetAtomicWriteFileACK(FileAccess::record, -1)), "19 FF");
  ExpectRoundTrips<BACnetAtomicWriteFileACK>({"09 05", "19 05", "19 FF"});
  // 31 is an application tag, which has no context number and is therefore reported as -1.
  ExpectRefusals<BACnetAtomicWriteFileACK>(
      {{"", "reject 0"}, {"31 05", "reject 4", "tag=[-1]"}, {"29 05", "reject 4", "tag=[2]"}});
}

}  // namespace
}  // namespace QVRBACnetStack
