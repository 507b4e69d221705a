#include "stack/application/processors/files/BACnetAtomicWriteFileProcessor.h"

#include <algorithm>
#include <array>

#include "stack/application/processors/BackupDeadline.h"
#include "stack/application/processors/files/FileChecks.h"
#include "stack/database/BACnetDBDevice.h"
#include "stack/database/ports/NetworkPortActivation.h"
#include "stack/host/BACnetStackCallbacks.h"
#include "stack/logic/BACnetBusinessLogic.h"
#include "stack/services/files/BACnetAtomicWriteFileACK.h"

namespace QVRBACnetStack {
namespace {

using Here = InProcessOf<BACnetAtomicWriteFileProcessor>;

// The start with which a write appends.
constexpr int32_t kEndOfFile = -1;

// The records of a write, one after the other, as the host is given them.
struct PackedRecords {
  Octets GetOctets() const { return Octets(buffer).first(length); }
  std::span<const uint32_t> GetLengths() const { return std::span(lengths).first(count); }

  std::array<uint8_t, MAX_FILE_IO_BUFFER_SIZE> buffer{};
  size_t length = 0;
  std::array<uint32_t, MAX_FILE_IO_RECORD_COUNT> lengths{};
  size_t count = 0;
};

Failed RecordWriteError(BACnetStackErrorContainer& error, ErrorCode code) {
  if (code == ErrorCode::invalidTag) return Error(error, ErrorClass::services, code);
  return RecordFileError(error, code);
}

}  // namespace

static bool CheckWritable(const ServiceContext& context, BACnetObjectIdentifier file) {
  bool readOnly = false;
  if (!BACnetBusinessLogic::GetPropertyBool(context.callbacks, context.device, file, PropertyId::readOnly, readOnly)) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported,
                 "Failed to get the readOnly property of file object with instance=[%u]", file.GetInstance());
  }
  if (!readOnly) return true;
  return Error({context.error, Here()}, ErrorClass::services, ErrorCode::fileAccessDenied,
               "The file object with instance=[%u] is read only.", file.GetInstance());
}

// Both writes leave in `position` where the host says that it began.
static bool WriteStream(const ServiceContext& context, uint32_t file, const BACnetFileStreamAccessData& data,
                        int32_t& position) {
  const int32_t start = data.GetFileStartPosition();
  if (start < kEndOfFile) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidFileStartPosition,
                 "Start position=[%d] is less than -1 for file objectInstance=[%u]", start, file);
  }
  if (!context.callbacks.CallbackWriteFile) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::optionalFunctionalityNotSupported,
                 "CallbackWriteFile does not exist");
  }
  position = std::max(start, 0);
  ErrorCode code = ErrorCode::success;
  const uint32_t device = context.device.GetDeviceInstance();
  if (context.callbacks.CallbackWriteFile(device, file, start, data.GetFileData(), position, code)) return true;
  Here().Error("Error occurred during CallbackWriteFile for file objectInstance=[%u], errorCode=[%u]", file,
               static_cast<unsigned>(code));
  return RecordWriteError(context.error, code);
}

static bool PackRecords(const BACnetFileRecordAccessData& data, size_t prefixLength, uint32_t file,
                        PackedRecords& packed, BACnetStackErrorContainer& error) {
  const auto supplied = static_cast<uint32_t>(data.GetFileRecordData().GetSize());
  if (data.GetReturnedRecordCount() != supplied) {
    return Error({error, Here()}, ErrorClass::services, ErrorCode::invalidTag,
                 "Record-access write declared [%u] records but supplied [%u] for file objectInstance=[%u]",
                 data.GetReturnedRecordCount(), supplied, file);
  }
  if (supplied > MAX_FILE_IO_RECORD_COUNT) {
    return Abort({error, Here()}, AbortReason::outOfResources,
                 "Record-access write supplied [%u] records, more than MAX_FILE_IO_RECORD_COUNT=[%u] for file "
                 "objectInstance=[%u]",
                 supplied, MAX_FILE_IO_RECORD_COUNT, file);
  }
  for (const BACnetPrimitiveOctSTRING& record : data.GetFileRecordData()) {
    const MutableOctets room = MutableOctets(packed.buffer).subspan(packed.length);
    if (prefixLength + record.GetLength() > room.size()) {
      return Abort({error, Here()}, AbortReason::outOfResources,
                   "Record-access write data exceeds MAX_FILE_IO_BUFFER_SIZE for file objectInstance=[%u]", file);
    }
    WriteBigEndian(room.first(prefixLength), record.GetLength());
    const Octets value = record.GetValue();
    std::copy(value.begin(), value.end(), room.subspan(prefixLength).begin());
    packed.length += prefixLength + record.GetLength();
    packed.lengths[packed.count++] = static_cast<uint32_t>(record.GetLength());
  }
  return true;
}

static bool WriteRecords(const ServiceContext& context, uint32_t file, const BACnetFileRecordAccessData& data,
                         int32_t& position) {
  const int32_t start = data.GetFileStartRecord();
  if (start < kEndOfFile) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidFileStartPosition,
                 "Start record=[%d] is less than -1 for file objectInstance=[%u]", start, file);
  }
  const auto& writeRecords = context.callbacks.CallbackWriteFileRecord;
  const auto& writeOctets = context.callbacks.CallbackWriteFile;
  if (!writeRecords && !writeOctets) {
    return Error({context.error, Here()}, ErrorClass::services, ErrorCode::invalidFileAccessMethod,
                 "No record-access write callback registered for file object instance=[%u]", file);
  }
  PackedRecords packed;
  if (!PackRecords(data, writeRecords ? 0 : kRecordPrefixLength, file, packed, context.error)) return false;

  position = std::max(start, 0);
  ErrorCode code = ErrorCode::success;
  const uint32_t device = context.device.GetDeviceInstance();
  const bool written = writeRecords
                           ? writeRecords(device, file, start, packed.GetOctets(), packed.GetLengths(), position, code)
                           : writeOctets(device, file, start, packed.GetOctets(), position, code);
  if (written) return true;
  Here().Error("Error occurred during the record-access write for file objectInstance=[%u], errorCode=[%u]", file,
               static_cast<unsigned>(code));
  return RecordWriteError(context.error, code);
}

bool BACnetAtomicWriteFileProcessor::Process(const ServiceContext& context, const BACnetAtomicWriteFileRequest& request,
                                             BACnetComplexACKPDU& answer) {
  const BACnetObjectIdentifier file = request.GetFileIdentifier();
  const BACnetFileStreamAccessData* stream = request.GetAccessMethod().GetFileStreamAccessData();
  const BACnetFileRecordAccessData* records = request.GetAccessMethod().GetFileRecordAccessData();
  const FileAccess access = stream ? FileAccess::stream : FileAccess::record;
  if (!CheckFileExists(context, file) || !CheckWritable(context, file)) return false;
  if (!CheckFileAccessMethod(context, file, access)) return false;

  int32_t position = 0;
  const bool written = stream ? WriteStream(context, file.GetInstance(), *stream, position)
                              : WriteRecords(context, file.GetInstance(), *records, position);
  if (!written) return false;
  ExtendBackupDeadline(context, file, {BackupState::performingARestore});
  MarkSCCertificateFileChanged(context.device, file.GetInstance());

  if (position < 0) {
    Log().Error(
        "The write-file callback reported a negative ack position=[%d] for file objectInstance=[%u] after a SUCCESSFUL "
        "write. The application must report the position the write actually began at - a request 'File Start Record' "
        "of -1 means append and must be resolved to a real record number (cl. 14.2.5). The ACK will carry this value "
        "and will fail 135.1-2023 9.13.1.1.3.",
        position, file.GetInstance());
  }
  auto ack = TryMake<BACnetAtomicWriteFileACK>(access, position);
  if (!ack)
    return Abort(context.error, AbortReason::outOfResources, "Out of memory when creating the AtomicWriteFileACK");
  if (answer.SetServiceAckAndTakeControl(std::move(ack))) return true;
  return Abort(context.error, AbortReason::other, "Failed to set the AtomicWriteFileACK in the outgoing PDU");
}

}  // namespace QVRBACnetStack
