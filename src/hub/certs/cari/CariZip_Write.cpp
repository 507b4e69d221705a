/*
 * Builds a zip in memory from a tree of folders and files. WriteZip feeds a ZipWriter, which grows
 * two strings in step: the entries with their data, and the central directory that records where
 * each entry starts. Finish joins them, entries first, and closes with the end record, so it has
 * to come after the last Add.
 */
#include <algorithm>
#include <ctime>

#include "hub/certs/cari/CariZip.h"
#include "hub/certs/cari/ZipFormat.h"

namespace Cari {
namespace {

using namespace Zip;

constexpr uint16_t kZipVersion = 20;  // 2.0, which brought deflate and folders
constexpr uint32_t kFolderAttribute = 0x10;
constexpr int kDeflateMemoryLevel = 8;

// Low octet first: 0x0800 becomes 00 08. Higher bits are dropped, which PutLE32 relies on for its
// lower half.
void PutLE16(std::string& out, size_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>(value >> 8 & 0xFF);
}

void PutLE32(std::string& out, size_t value) {
  PutLE16(out, value);
  PutLE16(out, value >> 16);
}

// The local time as DOS keeps it: hour 5, minute 6, two-second 5 bits; then years since 1980 7, month 4, day 5 bits.
std::string DosTimeAndDateNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  std::string fields;
  PutLE16(fields, local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2);
  // tm_year counts from 1900 and tm_mon from 0: 15 March 2024 gives 44 << 9 | 3 << 5 | 15 = 22639.
  // A clock before 1980 gets year 0, as a negative year would spoil the field.
  PutLE16(fields, std::max(local.tm_year - 80, 0) << 9 | (local.tm_mon + 1) << 5 | local.tm_mday);
  return fields;
}

std::optional<std::string> Deflate(std::string_view content) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, kRawDeflateWindowBits, kDeflateMemoryLevel,
                   Z_DEFAULT_STRATEGY) != Z_OK) {
    return std::nullopt;
  }
  // The bound depends on the stream's settings, so it is asked for after deflateInit2; the resize
  // below cuts the slack.
  std::string packed(deflateBound(&stream, content.size()), '\0');
  SetBuffers(stream, content, packed);
  const bool finished = deflate(&stream, Z_FINISH) == Z_STREAM_END;
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  return finished ? std::optional(std::move(packed)) : std::nullopt;
}

// Gathers the entries and their central directory side by side.
class ZipWriter {
 public:
  void AddFolder(const std::string& path) { Add(path + '/', Method::stored, {}, {}, kFolderAttribute); }

  void AddFile(const std::string& path, std::string_view content) {
    // The view handed to Add points into packed, which has to live until Add returns.
    const std::optional<std::string> packed = Deflate(content);
    Add(path, packed ? Method::deflate : Method::stored, content, packed ? std::string_view(*packed) : content, 0);
  }

  std::string Finish() const {
    std::string end(kEndSignature);
    PutLE16(end, 0);  // this disk
    PutLE16(end, 0);  // the directory's disk
    PutLE16(end, entryCount_);
    PutLE16(end, entryCount_);
    PutLE32(end, directory_.size());
    PutLE32(end, entries_.size());
    PutLE16(end, 0);  // comment length
    return entries_ + directory_ + end;
  }

 private:
  void Add(const std::string& name, Method method, std::string_view content, std::string_view data,
           uint32_t attributes) {
    // Both headers carry these 26 octets, so they are built once. The CRC covers the unpacked
    // content.
    std::string fields;
    PutLE16(fields, kZipVersion);
    PutLE16(fields, kUtf8NameFlag);
    PutLE16(fields, static_cast<uint16_t>(method));
    fields += timeAndDate_;
    PutLE32(fields, Crc32(content));
    PutLE32(fields, data.size());
    PutLE32(fields, content.size());
    PutLE16(fields, name.size());
    PutLE16(fields, 0);  // extra length

    directory_ += kCentralSignature;
    PutLE16(directory_, kZipVersion);
    directory_ += fields;
    PutLE16(directory_, 0);  // comment length
    PutLE16(directory_, 0);  // disk
    PutLE16(directory_, 0);  // internal attributes
    PutLE32(directory_, attributes);
    // Read before the entry is appended, so that it points at this entry's own header: after a
    // first folder "a", 30 octets of header and 2 of name put the next entry at 32.
    PutLE32(directory_, entries_.size());
    directory_ += name;

    entries_.append(kLocalSignature).append(fields).append(name).append(data);
    ++entryCount_;
  }

  const std::string timeAndDate_ = DosTimeAndDateNow();
  std::string entries_;
  std::string directory_;
  size_t entryCount_ = 0;
};

}  // namespace

std::string WriteZip(const Tree& tree) {
  ZipWriter writer;
  for (const std::string& folder : tree.folders) writer.AddFolder(folder);
  for (const auto& [path, content] : tree.files) writer.AddFile(path, content);
  return writer.Finish();
}

}  // namespace Cari
