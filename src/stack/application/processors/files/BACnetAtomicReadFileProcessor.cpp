#include "stack/application/processors/files/BACnetAtomicReadFileProcessor.h"

#include <array>

#include "stack/application/processors/BackupDeadline.h"
#include "stack/application/processors/files/FileChecks.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/files/BACnetAtomicReadFileACK.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetAtomicReadFileProcessor>;
using Ack = std::unique_ptr<BACnetAtomicReadFileACK>;

// Reads one range of a file from the host, and trusts none of the lengths that the host answers.
class FileReader {
 public:
  FileReader(const ServiceContext& context, BACnetObjectIdentifier file, const BACnetFileAccessParameters& range)
      : context_(context),
        error_(context.error),
        file_(file.GetInstance()),
        start_(range.GetFileStart()),
        count_(range.GetRequestedCount()) {}

  // Null when the reason has been recorded.
  Ack ReadStream();
  Ack ReadRecords();

 private:
  Ack ReadSeparateRecords();
  Ack ReadPrefixedRecords();
  bool AskHost(FileRead& read);

  bool CheckStart() const;
  bool CheckRecordRange() const;
  bool StartsOutside(uint32_t size) const;
  bool GetFileProperty(PropertyId property, uint32_t& value) const;
  bool AppendRecord(BACnetAtomicReadFileACK& ack, Octets record) const;

  template <class... Arguments>
  Ack MakeAck(bool endOfFile, Arguments... data) const {
    if (Ack ack = TryMake<BACnetAtomicReadFileACK>(endOfFile, start_, data...)) return ack;
    return Abort({error_, Here()}, AbortReason::outOfResources, "Out of memory when creating the AtomicReadFileACK");
  }

  const ServiceContext& context_;
  BACnetStackErrorContainer& error_;
  uint32_t file_;
  int32_t start_;
  uint32_t count_;
  std::array<uint8_t, MAX_FILE_IO_BUFFER_SIZE> buffer_{};
};

Ack FileReader::ReadStream() {
  if (!context_.callbacks.CallbackReadFile) {
    return Error({error_, Here()}, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported,
                 "CallbackReadFile does not exist");
  }
  if (!CheckStart()) return nullptr;
  uint32_t fileSize = 0;
  if (!GetFileProperty(PropertyId::fileSize, fileSize)) {
    return Error({error_, Here()}, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported,
                 "Failed to get the fileSize of file object with instance=[%u]", file_);
  }
  if (StartsOutside(fileSize)) {
    return Error({error_, Here()}, ErrorClass::services, ErrorCode::invalidFileStartPosition,
                 "Start position is out of range");
  }
  if (count_ > MAX_FILE_IO_BUFFER_SIZE) {
    Here().Notice("RequestedCount=[%u] clamped to MAX_FILE_IO_BUFFER_SIZE=[%u]", count_, MAX_FILE_IO_BUFFER_SIZE);
    count_ = MAX_FILE_IO_BUFFER_SIZE;
  }

  FileRead read{start_, count_, buffer_};
  if (!AskHost(read)) return nullptr;
  if (read.length > count_) {
    Here().Error(
        "CallbackReadFile reported fileDataLength=[%u] beyond requestedCount=[%u] for file objectInstance=[%u]; "
        "clamping",
        read.length, count_, file_);
    read.length = count_;
    read.endOfFile = static_cast<uint32_t>(start_) + count_ >= fileSize;
  }
  return MakeAck(read.endOfFile, Octets(buffer_).first(read.length));
}

Ack FileReader::ReadRecords() {
  const BACnetStackCallbacks& callbacks = context_.callbacks;
  if (!callbacks.CallbackReadFileRecord && !callbacks.CallbackReadFile) {
    return Error({error_, Here()}, ErrorClass::services, ErrorCode::invalidFileAccessMethod,
                 "No record-access read callback registered for file object instance=[%u]", file_);
  }
  if (!CheckStart() || !CheckRecordRange()) return nullptr;
  if (count_ > MAX_FILE_IO_RECORD_COUNT) {
    Here().Notice("RequestedRecordCount=[%u] clamped to MAX_FILE_IO_RECORD_COUNT=[%u]", count_,
                  MAX_FILE_IO_RECORD_COUNT);
    count_ = MAX_FILE_IO_RECORD_COUNT;
  }
  return callbacks.CallbackReadFileRecord ? ReadSeparateRecords() : ReadPrefixedRecords();
}

Ack FileReader::ReadSeparateRecords() {
  std::array<uint32_t, MAX_FILE_IO_RECORD_COUNT> lengths{};
  FileRecordRead read{start_, count_, buffer_, lengths};
  ErrorCode code = ErrorCode::success;
  if (!context_.callbacks.CallbackReadFileRecord(context_.device.GetDeviceInstance(), file_, read, code)) {
    Here().Error("Error occurred during CallbackReadFileRecord for file objectInstance=[%u], errorCode=[%u]", file_,
                 static_cast<unsigned>(code));
    return RecordFileError(error_, code);
  }
  if (read.recordCount > count_) {
    return Abort({error_, Here()}, AbortReason::other,
                 "CallbackReadFileRecord returned recordCount=[%u] for a request of [%u] for file objectInstance=[%u]",
                 read.recordCount, count_, file_);
  }

  Ack ack = MakeAck(read.endOfFile);
  if (!ack) return nullptr;
  Octets rest = buffer_;
  for (const uint32_t length : std::span(lengths).first(read.recordCount)) {
    if (length > rest.size()) {
      return Abort({error_, Here()}, AbortReason::other,
                   "CallbackReadFileRecord overran the record buffer for file objectInstance=[%u]", file_);
    }
    if (!AppendRecord(*ack, rest.first(length))) return nullptr;
    rest = rest.subspan(length);
  }
  return ack;
}

Ack FileReader::ReadPrefixedRecords() {
  FileRead read{start_, count_, buffer_};
  if (!AskHost(read)) return nullptr;
  Ack ack = MakeAck(read.endOfFile);
  if (!ack) return nullptr;

  Octets rest = Octets(buffer_).first(read.length);
  for (uint32_t records = 0; rest.size() >= kRecordPrefixLength; ++records) {
    const size_t length = ReadBigEndian(rest.first(kRecordPrefixLength));
    rest = rest.subspan(kRecordPrefixLength);
    if (length > rest.size() || records == MAX_FILE_IO_RECORD_COUNT) {
      return Abort({error_, Here()}, AbortReason::other,
                   "Malformed record-access read buffer for file objectInstance=[%u]", file_);
    }
    if (records == count_) {
      return Abort({error_, Here()}, AbortReason::other,
                   "CallbackReadFile returned more than the requested [%u] records for file objectInstance=[%u]",
                   count_, file_);
    }
    if (!AppendRecord(*ack, rest.first(length))) return nullptr;
    rest = rest.subspan(length);
  }
  if (rest.empty()) return ack;
  return Abort({error_, Here()}, AbortReason::other,
               "Trailing bytes in record-access read buffer for file objectInstance=[%u]", file_);
}

bool FileReader::AskHost(FileRead& read) {
  ErrorCode code = ErrorCode::success;
  if (!context_.callbacks.CallbackReadFile(context_.device.GetDeviceInstance(), file_, read, code)) {
    Here().Error("Error occurred during CallbackReadFile for file objectInstance=[%u], errorCode=[%u]", file_,
                 static_cast<unsigned>(code));
    return RecordFileError(error_, code);
  }
  if (read.length <= buffer_.size()) return true;
  return Abort({error_, Here()}, AbortReason::other,
               "CallbackReadFile reported fileDataLength=[%u] beyond the buffer for file objectInstance=[%u]",
               read.length, file_);
}

bool FileReader::CheckStart() const {
  if (start_ >= 0) return true;
  return Error({error_, Here()}, ErrorClass::services, ErrorCode::invalidFileStartPosition,
               "Start position is negative");
}

bool FileReader::CheckRecordRange() const {
  uint32_t recordCount = 0;
  if (!GetFileProperty(PropertyId::recordCount, recordCount)) {
    Here().Notice(
        "Record_Count is not served for file objectInstance=[%u]; delegating the start-record bound check to the read "
        "callback",
        file_);
    return true;
  }
  if (!StartsOutside(recordCount)) return true;
  return Error({error_, Here()}, ErrorClass::services, ErrorCode::invalidFileStartPosition,
               "Start record=[%d] is outside the file boundary of recordCount=[%u]", start_, recordCount);
}

// A read may start at the very end only if it asks for nothing, or the file is empty.
bool FileReader::StartsOutside(uint32_t size) const {
  const auto start = static_cast<uint32_t>(start_);
  return count_ != 0 && size != 0 ? start >= size : start > size;
}

bool FileReader::GetFileProperty(PropertyId property, uint32_t& value) const {
  return BACnetBusinessLogic::GetPropertyUInt(context_.callbacks, context_.device, {ObjectType::file, file_}, property,
                                              value);
}

bool FileReader::AppendRecord(BACnetAtomicReadFileACK& ack, Octets record) const {
  if (ack.InsertFileRecordAccessData(record)) return true;
  return Abort({error_, Here()}, AbortReason::other,
               "Failed to insert record-access read data for file objectInstance=[%u]", file_);
}

}  // namespace

bool BACnetAtomicReadFileProcessor::Process(const ServiceContext& context, const BACnetAtomicReadFileRequest& request,
                                            BACnetComplexACKPDU& answer) {
  const BACnetObjectIdentifier file = request.GetFileIdentifier();
  const BACnetFileAccessParameters* stream = request.GetAccessMethod().GetStreamAccessMethod();
  const BACnetFileAccessParameters* records = request.GetAccessMethod().GetRecordAccessMethod();
  if (!CheckFileExists(context, file)) return false;
  if (!CheckFileAccessMethod(context, file, stream ? FileAccess::stream : FileAccess::record)) return false;

  Ack ack =
      stream ? FileReader(context, file, *stream).ReadStream() : FileReader(context, file, *records).ReadRecords();
  if (!ack) return false;
  if (!answer.SetServiceAckAndTakeControl(std::move(ack))) {
    return Abort(context.error, AbortReason::other, "Failed to set the AtomicReadFileACK in the outgoing PDU");
  }
  ExtendBackupDeadline(context, file, {BackupState::performingABackup});
  return true;
}

}  // namespace QVRBACnetStack
