/*
 * Unpacks a zip held in memory into a Tree, starting from the end of the file. The end record
 * gives the number of entries and the start of the central directory; each central header is then
 * read, checked and unpacked in turn. Its sizes, method and CRC are the ones used, while the local
 * header only shows where the data starts. Totals of packed and unpacked octets run across all
 * entries, and the first failure ends the reading with its text in the error string.
 */
#include <algorithm>

#include "common/Text.h"
#include "hub/certs/Messages.h"
#include "hub/certs/cari/CariZip.h"
#include "hub/certs/cari/ZipFormat.h"

namespace Cari {
namespace {

using namespace Zip;

// The comment after the end record has a 16-bit length, so the record starts at most this far
// before its last possible place.
constexpr size_t kMaxCommentLength = 0xFFFF;
constexpr uint32_t kZip64Marker = 0xFFFFFFFF;

// `size` octets at `offset`, when they all lie inside `bytes`. Every length and offset of a zip passes through here.
std::optional<std::string_view> Slice(std::string_view bytes, uint64_t offset, uint64_t size) {
  // Subtracting after the first test avoids offset + size, which could wrap. Of 100 octets, offset
  // 90 with size 20 fails, as only 10 are left.
  if (offset > bytes.size() || size > bytes.size() - offset) return std::nullopt;
  return bytes.substr(offset, size);
}

// Reads the fields of one fixed-size record in order.
class Record {
 public:
  // The record at `offset`, placed after its signature. None when it is cut short or has another signature.
  static std::optional<Record> At(std::string_view bytes, uint64_t offset, size_t size, std::string_view signature) {
    // The whole record is measured here once, so the read methods test nothing: a caller must read
    // no more than the size it asked for.
    const std::optional<std::string_view> record = Slice(bytes, offset, size);
    if (!record || !record->starts_with(signature)) return std::nullopt;
    return Record(record->substr(signature.size()));
  }

  void Skip(size_t count) { rest_.remove_prefix(count); }

  uint16_t ReadLE16() {
    // Goes through uint8_t, since a signed char of 0x80 or more would spread its sign over the
    // higher bits. The octets 0x34 0x12 give 0x1234.
    const auto value = static_cast<uint16_t>(static_cast<uint8_t>(rest_[0]) | static_cast<uint8_t>(rest_[1]) << 8);
    Skip(sizeof value);
    return value;
  }

  uint32_t ReadLE32() {
    // Read in a statement of its own: within one expression the two reads could run in either
    // order.
    const uint32_t low = ReadLE16();
    return low | uint32_t{ReadLE16()} << 16;
  }

  EntryFields ReadEntryFields() {
    EntryFields fields;
    Skip(2);  // version needed
    fields.flags = ReadLE16();
    fields.method = static_cast<Method>(ReadLE16());
    Skip(4);  // time and date
    fields.crc = ReadLE32();
    fields.packedSize = ReadLE32();
    fields.size = ReadLE32();
    fields.nameLength = ReadLE16();
    fields.extraLength = ReadLE16();
    return fields;
  }

 private:
  explicit Record(std::string_view fields) : rest_(fields) {}

  std::string_view rest_;
};

// One entry as the central directory describes it.
struct Entry {
  EntryFields fields;
  uint32_t localHeaderOffset = 0;
  std::string_view name;
};

// Fills `content`, which already has the declared size, so no entry can unpack to more than it declares.
bool Inflate(std::string_view data, std::string& content) {
  z_stream stream{};
  if (inflateInit2(&stream, kRawDeflateWindowBits) != Z_OK) return false;
  SetBuffers(stream, data, content);
  const int result = inflate(&stream, Z_FINISH);
  const bool filled = stream.avail_out == 0;
  inflateEnd(&stream);
  // The stream must end just as the buffer fills: an entry that declares 100 octets fails whether
  // it holds 60 or 150. With none declared there is no room to write, and zlib may answer
  // Z_BUF_ERROR for want of progress, so that is accepted.
  return (result == Z_STREAM_END && filled) || (result == Z_BUF_ERROR && content.empty());
}

// One reading of one zip. It stops at the first problem.
class ZipReader {
 public:
  ZipReader(std::string_view zip, Tree& tree, std::string& error) : zip_(zip), tree_(tree), error_(error) {}

  bool Read() {
    if (zip_.size() > kMaxZipSize) {
      return Fail(error_, Format("the file is %zu bytes; the limit is %zu", zip_.size(), kMaxZipSize));
    }
    // The size test comes first, as it also keeps the subtraction in ReadEndRecord from wrapping
    // below zero.
    if (zip_.size() < kEndRecordSize || !zip_.starts_with(kLocalSignature)) {
      return Fail(error_, "not a zip file (a CARI file is a .zip with a cert1/ folder in it)");
    }
    if (!ReadEndRecord()) return false;
    // Refused like a zip without even a local header, which is how an empty one is written.
    if (entryCount_ == 0)
      return Fail(error_, "the zip file is empty (a CARI file is a .zip with a cert1/ folder in it)");
    for (size_t index = 0; index < entryCount_; ++index) {
      Entry entry;
      // The order matters: CheckSupported must turn away zip64 markers and other methods before
      // Add uses the sizes and Unpack takes whatever is not stored for deflate.
      if (!ReadCentralHeader(index, entry) || !CheckSupported(entry) || !Add(entry)) return false;
    }
    return true;
  }

 private:
  bool Damaged(const std::string& what) { return Fail(error_, "the zip file is damaged (" + what + ")"); }

  // Searches backwards from the last place where a whole record fits. Without a comment the record
  // is found right there; a comment of 10 octets puts it 10 earlier.
  bool ReadEndRecord() {
    const size_t last = zip_.size() - kEndRecordSize;
    const size_t position = zip_.rfind(kEndSignature, last);
    if (position == std::string_view::npos || last - position > kMaxCommentLength) {
      return Damaged("no end-of-central-directory record");
    }
    // Always has a value: rfind found the signature no later than last, so the whole record fits.
    Record record = *Record::At(zip_, position, kEndRecordSize, kEndSignature);
    const uint16_t disk = record.ReadLE16();
    const uint16_t directoryDisk = record.ReadLE16();
    const uint16_t entriesOnDisk = record.ReadLE16();
    entryCount_ = record.ReadLE16();
    const uint32_t directorySize = record.ReadLE32();
    nextHeader_ = record.ReadLE32();
    beforeEndRecord_ = zip_.substr(0, position);

    if (disk != 0 || directoryDisk != 0 || entriesOnDisk != entryCount_) {
      return Fail(error_, "multi-part zip files are not supported");
    }
    if (entryCount_ > kMaxZipEntries) {
      return Fail(error_, Format("the zip has %zu entries; the limit is %zu", entryCount_, kMaxZipEntries));
    }
    if (!Slice(beforeEndRecord_, nextHeader_, directorySize)) return Damaged("central directory out of range");
    return true;
  }

  bool ReadCentralHeader(size_t index, Entry& entry) {
    std::optional<Record> header = Record::At(beforeEndRecord_, nextHeader_, kCentralHeaderSize, kCentralSignature);
    if (!header) return Damaged("central directory entry " + std::to_string(index));
    header->Skip(2);  // made by
    entry.fields = header->ReadEntryFields();
    const uint16_t commentLength = header->ReadLE16();
    header->Skip(8);  // disk and attributes
    entry.localHeaderOffset = header->ReadLE32();

    const auto name = Slice(beforeEndRecord_, nextHeader_ + kCentralHeaderSize, entry.fields.nameLength);
    if (!name) return Damaged("entry name out of range");
    entry.name = *name;
    // The name, extra field and comment follow the fixed part, so all three are stepped over. A
    // step too far shows when the next header is read.
    nextHeader_ += kCentralHeaderSize + name->size() + entry.fields.extraLength + commentLength;
    return true;
  }

  bool CheckSupported(const Entry& entry) {
    const EntryFields& fields = entry.fields;
    if (fields.flags & kEncryptedFlag) return Fail(error_, Quoted(entry.name) + " is encrypted; CARI files are not");
    if (fields.packedSize == kZip64Marker || fields.size == kZip64Marker || entry.localHeaderOffset == kZip64Marker) {
      return Fail(error_, "zip64 files are not supported");
    }
    if (fields.method != Method::stored && fields.method != Method::deflate) {
      return Fail(error_, Quoted(entry.name) + " uses compression method " +
                              std::to_string(static_cast<int>(fields.method)) +
                              "; only stored (0) and deflate (8) are supported");
    }
    return true;
  }

  bool Add(const Entry& entry) {
    std::string_view path = entry.name;
    const bool isFolder = path.ends_with('/');
    if (isFolder) path.remove_suffix(1);
    if (!IsSafeZipPath(path)) return Fail(error_, "unsafe path in the zip: " + Quoted(path));
    // Must come before AddFolder or AddFile stores the parents, since afterwards they would no
    // longer count as new.
    if (!CountNewFolders(isFolder ? path : ParentPath(path))) return false;
    if (isFolder) {
      AddFolder(tree_, path);
      return true;
    }

    std::string_view data;
    std::string content;
    // The declared size is charged first, so that Unpack does not reserve more than the total
    // allows.
    if (!CountUnpacked(entry.fields.size) || !FindData(entry, data) || !Unpack(entry, data, content)) return false;
    if (tree_.files.contains(std::string(path))) return Fail(error_, Quoted(path) + " appears twice in the zip");
    AddFile(tree_, path, std::move(content));
    return true;
  }

  bool CountUnpacked(uint64_t size) {
    unpackedSize_ += size;
    if (unpackedSize_ <= kMaxUnpackedSize) return true;
    return Fail(error_, Format("the zip unpacks to more than %zu bytes", kMaxUnpackedSize));
  }

  // The tree stores every parent's path in full, so one long name "a/a/a/..." would otherwise cost a gigabyte.
  bool CountNewFolders(std::string_view folder) {
    // Stops at the first folder that the tree knows, since its parents are then there too. If a is
    // known, a/b/c costs 5 + 3 = 8 octets.
    for (; !folder.empty() && !tree_.folders.contains(std::string(folder)); folder = ParentPath(folder)) {
      if (!CountUnpacked(folder.size())) return false;
    }
    return true;
  }

  bool FindData(const Entry& entry, std::string_view& data) {
    std::optional<Record> header = Record::At(zip_, entry.localHeaderOffset, kLocalHeaderSize, kLocalSignature);
    if (!header) return Damaged("local header for " + Quoted(entry.name));
    const EntryFields local = header->ReadEntryFields();
    // The lengths are the local header's own, as its extra field may differ from the central one.
    // Starting from uint64_t keeps the sum from wrapping at 32 bits.
    const uint64_t start = uint64_t{entry.localHeaderOffset} + kLocalHeaderSize + local.nameLength + local.extraLength;
    const std::optional<std::string_view> found = Slice(zip_, start, entry.fields.packedSize);

    // More data than the zip holds means that entries share theirs, and thousands could each inflate all of it.
    packedSize_ += entry.fields.packedSize;
    if (!found || packedSize_ > zip_.size()) return Damaged("data for " + Quoted(entry.name) + " out of range");
    data = *found;
    return true;
  }

  bool Unpack(const Entry& entry, std::string_view data, std::string& content) {
    if (entry.fields.method == Method::stored) {
      if (data.size() != entry.fields.size) return Damaged("size of " + Quoted(entry.name));
      content = data;
    } else {
      content.resize(entry.fields.size);
      if (!Inflate(data, content)) return Fail(error_, "could not decompress " + Quoted(entry.name));
    }
    if (Crc32(content) != entry.fields.crc) return Fail(error_, Quoted(entry.name) + " is damaged (CRC mismatch)");
    return true;
  }

  std::string_view zip_;
  Tree& tree_;
  std::string& error_;
  std::string_view beforeEndRecord_;
  size_t entryCount_ = 0;
  uint64_t nextHeader_ = 0;
  uint64_t packedSize_ = 0;
  uint64_t unpackedSize_ = 0;
};

}  // namespace

bool IsSafeZipPath(std::string_view name) {
  if (name.empty() || HasControlCharacter(name) || name.find_first_of("\\:") != std::string_view::npos) return false;
  // SplitPath gives no part for a trailing "/", so the check below would miss it. Add removes one
  // "/" from a folder's name, and "a//", then "a/", is refused here.
  if (name.ends_with('/')) return false;
  return std::ranges::none_of(SplitPath(name),
                              [](std::string_view part) { return part.empty() || part == "." || part == ".."; });
}

bool ReadZip(std::string_view zip, Tree& tree, std::string& error) {
  // Duplicates and new folders are judged against the tree, so it must start empty.
  tree = {};
  return ZipReader(zip, tree, error).Read();
}

}  // namespace Cari
