/*
 * Runs AtomicReadFile and AtomicWriteFile against three files whose contents a fake host invents,
 * and checks which requests reach the host and how its replies are judged. The fixture's callbacks
 * read their behaviour from members at call time, so a test sets content, claimedLength or refusal
 * and then sends a request. What the stack passed on is left in asked and written. Tests that need
 * record callbacks, or none at all, replace the fixture's callbacks first.
 */
#include "stack/application/ServiceTest.h"
#include "stack/enums/ObjectEnums.h"

namespace QVRBACnetStack {
namespace {

constexpr auto kRead = ConfirmedService::atomicReadFile;
constexpr auto kWrite = ConfirmedService::atomicWriteFile;
// An application-tagged object identifier of type File. The trailing space lets the service
// parameters be appended directly.
const std::string kStream = "C4 02 80 00 01 ";
const std::string kRecords = "C4 02 80 00 02 ";
const std::string kReadOnly = "C4 02 80 00 03 ";

// Each file has a size of 4. The host answers every read with `content`, whatever was asked.
class FileServicesTest : public ServiceTest {
 protected:
  FileServicesTest() {
    AddFile(1, /*writable=*/true, FileAccessMethod::streamAccess);
    AddFile(2, /*writable=*/true, FileAccessMethod::recordAccess);
    AddFile(3, /*writable=*/false, FileAccessMethod::streamAccess);
    host.callbacks.CallbackReadFile = [this](uint32_t, uint32_t, FileRead& read, ErrorCode& error) {
      asked = read.requestedCount;
      // The whole content is copied even when fewer octets were requested, so a test can see what
      // the stack does with a surplus.
      std::ranges::copy(Hex(content), read.room.begin());
      // claimedLength lets the host report a length that differs from what it copied.
      read.length = claimedLength.value_or(Hex(content).size());
      read.endOfFile = true;
      return Accepts(error);
    };
    host.callbacks.CallbackWriteFile = [this](uint32_t, uint32_t, int32_t start, Octets data, int32_t& position,
                                              ErrorCode& error) {
      // Noted before Accepts decides, so a write that the host itself refuses is listed as well.
      written += "[" + std::to_string(start) + ": " + ToHex(data) + "]";
      // A start of -1 means append. The position arrives as 0 then, and adding the file size of 4
      // reports where the data landed.
      if (start == -1) position += 4;
      return Accepts(error);
    };
  }

  // The file has to be known on both sides: the device holds the object, while the host serves the
  // properties that the services check, such as size and access method.
  void AddFile(uint32_t instance, bool writable, FileAccessMethod method) {
    const BACnetObjectIdentifier file(ObjectType::file, instance);
    device.AddFileObject(instance, writable, /*configurationFile=*/false, method);
    host.Serve(file, PropertyId::fileSize, 4u);
    host.Serve(file, PropertyId::recordCount, 4u);
    host.Serve(file, PropertyId::readOnly, !writable);
    host.Serve(file, PropertyId::fileAccessMethod, FakeHost::Enumerated{static_cast<uint32_t>(method)});
  }

  bool Accepts(ErrorCode& error) const {
    // Without a refusal the error is left untouched.
    if (refusal) error = *refusal;
    return !refusal;
  }

  std::string content = "0A 0B";
  std::optional<uint32_t> claimedLength;
  std::optional<ErrorCode> refusal;
  uint32_t asked = 0;
  std::string written;
};

TEST_F(FileServicesTest, AReadIsCheckedAgainstTheFileObject) {
  // A start equal to the size of 4 is accepted for a count of 0 but not for 1. When one octet is
  // asked and the host gives two, the answer is cut to 0A and its end-of-file flag becomes false,
  // although the host had set it.
  ExpectAnswers(kRead, {
                           {kStream + "0E 31 02 21 10 0F", "11 0E 31 02 62 0A 0B 0F"},
                           {kStream + "0E 31 04 21 00 0F", "11 0E 31 04 60 0F"},
                           {kStream + "0E 31 00 21 01 0F", "10 0E 31 00 61 0A 0F"},  // the host gives too much
                           {kStream + "0E 31 04 21 01 0F", "error 5/11"},
                           {kStream + "0E 31 05 21 00 0F", "error 5/11"},
                           {kStream + "0E 31 FF 21 01 0F", "error 5/11"},
                           {kRecords + "1E 31 04 21 01 1F", "error 5/11"},
                           {kStream + "1E 31 00 21 01 1F", "error 5/10"},
                           {kRecords + "0E 31 00 21 01 0F", "error 5/10"},
                           {"C4 00 00 00 01 0E 31 00 21 01 0F", "error 5/130"},
                           {"C4 02 80 00 09 0E 31 00 21 01 0F", "error 1/31"},
                       });
  host.Request(kRead, kStream + "0E 31 00 22 13 88 0F");
  // 13 88 asks for 5000 octets, and the host is asked for no more than 2048.
  EXPECT_EQ(asked, 2048u);
  host.Request(kRead, kRecords + "1E 31 00 21 C8 1F");
  // C8 asks for 200 records, which are capped at 128.
  EXPECT_EQ(asked, 128u);

  // One octet above the cap. Unlike a surplus within it, such a claim is not trimmed but aborts
  // the request.
  claimedLength = 2049;
  EXPECT_EQ(host.Request(kRead, kStream + "0E 31 00 21 01 0F"), "abort 0");
}

TEST_F(FileServicesTest, RecordsWithLengthPrefixesMustAddUp) {
  // Without a record callback the stream callback delivers records, each behind a two-octet
  // length. 00 02 0A 0B 00 00 gives one record of two octets and an empty one. The others fail: a
  // length of 3 with two octets left, half a prefix at the end, and three records where two were
  // asked for.
  for (const auto& [buffer, answer] : std::initializer_list<Exchange>{
           {"00 02 0A 0B 00 00", "11 1E 31 01 21 02 62 0A 0B 60 1F"},
           {"00 03 0A 0B", "abort 0"},
           {"00 01 0A 00", "abort 0"},
           {"00 00 00 00 00 00", "abort 0"},
       }) {
    content = buffer;
    EXPECT_EQ(host.Request(kRead, kRecords + "1E 31 01 21 02 1F"), answer) << buffer;
  }
}

TEST_F(FileServicesTest, RecordCallbacksArePreferredAndTheirLengthsChecked) {
  std::vector<uint32_t> lengths;
  host.callbacks.CallbackReadFileRecord = [&](uint32_t, uint32_t, FileRecordRead& read, ErrorCode&) {
    std::ranges::copy(Hex("0A 0B 0C"), read.room.begin());
    // The claimed lengths need not match the three octets in the room.
    std::ranges::copy(lengths, read.recordLengths.begin());
    read.recordCount = static_cast<uint32_t>(lengths.size());
    return true;
  };
  const auto read = [&](std::vector<uint32_t> claimed) {
    lengths = std::move(claimed);
    return host.Request(kRead, kRecords + "1E 31 00 21 02 1F");
  };
  EXPECT_EQ(read({1, 2}), "10 1E 31 00 21 02 61 0A 62 0B 0C 1F");
  EXPECT_EQ(read({1, 1, 1}), "abort 0");
  // The total is 2049 octets, one too many.
  EXPECT_EQ(read({1, 2048}), "abort 0");
  // In 32 bits 2 + 0xFFFFFFFF wraps round to 1, so a check on a wrapped sum would let this pass.
  EXPECT_EQ(read({2, 0xFFFFFFFF}), "abort 0");

  host.callbacks.CallbackWriteFileRecord = [&](uint32_t, uint32_t, int32_t, Octets records,
                                               std::span<const uint32_t> recordLengths, int32_t&, ErrorCode&) {
    written = ToHex(records);
    lengths.assign(recordLengths.begin(), recordLengths.end());
    return true;
  };
  // The record callback gets the records joined without prefixes, and their lengths separately.
  EXPECT_EQ(host.Request(kWrite, kRecords + "1E 31 FF 21 02 62 0A 0B 61 0C 1F"), "19 00");
  EXPECT_EQ(written, "0A 0B 0C");
  EXPECT_EQ(lengths, (std::vector{2u, 1u}));
}

TEST_F(FileServicesTest, OnlyAWriteThatPassesEveryCheckReachesTheHost) {
  std::string emptyRecords;
  // Each 60 is an empty octet string. 129 of them exceed the limit by count alone, since they
  // carry no data.
  for (int count = 0; count < 129; ++count) emptyRecords += " 60";
  ExpectAnswers(kWrite, {
                            {kStream + "0E 31 02 61 0A 0F", "09 02"},
                            {kStream + "0E 31 FF 61 0B 0F", "09 04"},
                            {kRecords + "1E 31 01 21 02 62 0A 0B 60 1F", "19 01"},
                            {kStream + "0E 31 FE 61 0A 0F", "error 5/11"},
                            {kRecords + "1E 31 FE 21 01 60 1F", "error 5/11"},
                            {kReadOnly + "0E 31 00 61 0A 0F", "error 5/5"},
                            {kRecords + "0E 31 00 61 0A 0F", "error 5/10"},
                            {kRecords + "1E 31 00 21 02 60 1F", "error 5/57"},
                            {kRecords + "1E 31 00 21 81" + emptyRecords + " 1F", "abort 9"},
                        });
  // 2047 octets do not fit with their prefix.
  ExpectApdus({
      {"0C 05 30 00 01 07 " + kRecords + "1E 31 00 21 01 65 FE 07 FF" + Filler(1047), "41 30 00 01"},
      {"08 05 30 01 01 07" + Filler(1000) + " 1F", "41 30 01 01 | 71 30 09"},
  });
  // Three entries in request order show that no refused request got through. The records arrive
  // with length prefixes because no record callback is set.
  EXPECT_EQ(written, "[2: 0A][-1: 0B][1: 00 02 0A 0B 00 00]");
}

TEST_F(FileServicesTest, TheHostsRefusalIsGivenItsClass) {
  const std::string read = kStream + "0E 31 00 21 01 0F";
  const std::string write = kStream + "0E 31 00 61 0A 0F";
  // The host returns false in each case. A code that explains no file error, even success, becomes
  // 5/5, while fileFull keeps its code and gets class 1.
  for (const auto& [code, answer] : std::initializer_list<std::pair<ErrorCode, const char*>>{
           {ErrorCode::success, "error 5/5"},
           {ErrorCode::other, "error 5/5"},
           {ErrorCode::abortOther, "error 5/5"},
           {ErrorCode::fileFull, "error 1/128"},
       }) {
    refusal = code;
    EXPECT_EQ(host.Request(kRead, read), answer);
    EXPECT_EQ(host.Request(kWrite, write), answer);
  }
  refusal = ErrorCode::invalidTag;
  EXPECT_EQ(host.Request(kWrite, write), "error 5/57");

  // With no callback, stream access is answered as unsupported functionality (5/45), but record
  // access as a wrong access method (5/10).
  host.callbacks.CallbackReadFile = nullptr;
  host.callbacks.CallbackWriteFile = nullptr;
  ExpectAnswers(kRead, {{read, "error 5/45"}, {kRecords + "1E 31 00 21 01 1F", "error 5/10"}});
  ExpectAnswers(kWrite, {{write, "error 5/45"}, {kRecords + "1E 31 00 21 01 60 1F", "error 5/10"}});
}

}  // namespace
}  // namespace QVRBACnetStack
