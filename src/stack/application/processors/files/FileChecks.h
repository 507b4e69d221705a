#pragma once

#include "stack/application/ServiceContext.h"
#include "stack/encoding/BACnetObjectIdentifier.h"
#include "stack/services/files/FileAccessChoice.h"

namespace QVRBACnetStack {

// What AtomicReadFile and AtomicWriteFile share. The stack holds no file's content: that is the host's.

// The most that one request moves: octets, with the records' length prefixes if there are any, and records.
inline constexpr uint32_t MAX_FILE_IO_BUFFER_SIZE = 2048;
inline constexpr uint32_t MAX_FILE_IO_RECORD_COUNT = 128;

// A host without record callbacks exchanges records through the stream ones: | length (2) | record | length (2) | ...
inline constexpr size_t kRecordPrefixLength = 2;

bool CheckFileExists(const ServiceContext& context, BACnetObjectIdentifier file, const LogSite& site = {});
bool CheckFileAccessMethod(const ServiceContext& context, BACnetObjectIdentifier file, FileAccess requested,
                           const LogSite& site = {});

// Records the code that a refusing file callback left.
Failed RecordFileError(BACnetStackErrorContainer& error, ErrorCode code);

}  // namespace QVRBACnetStack
