#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What the zip reader and writer share. Numbers are little-endian; the figures below are sizes in octets.
//
//   zip             (local header, name, extra, data)...  (central header, name, extra, comment)...  end record
//   local header    signature 4, entry fields 26
//   central header  signature 4, made by 2, entry fields 26, comment length 2, disk 2, internal attributes 2,
//                   external attributes 4, offset of the local header 4
//   entry fields    version needed 2, flags 2, method 2, time 2, date 2, CRC-32 4, packed size 4, size 4,
//                   name length 2, extra length 2
//   end record      signature 4, disk 2, directory's disk 2, entries on this disk 2, entries 2, directory size 4,
//                   directory offset 4, comment length 2
namespace Cari::Zip {

inline constexpr std::string_view kLocalSignature = "PK\x03\x04";
inline constexpr std::string_view kCentralSignature = "PK\x01\x02";
inline constexpr std::string_view kEndSignature = "PK\x05\x06";

inline constexpr size_t kLocalHeaderSize = 30;
inline constexpr size_t kCentralHeaderSize = 46;
inline constexpr size_t kEndRecordSize = 22;

inline constexpr uint16_t kEncryptedFlag = 0x0001;
inline constexpr uint16_t kUtf8NameFlag = 0x0800;

enum class Method : uint16_t { stored = 0, deflate = 8 };

// Asks zlib for deflate data without its own header and trailer.
inline constexpr int kRawDeflateWindowBits = -MAX_WBITS;

struct EntryFields {
  uint16_t flags = 0;
  Method method = Method::stored;
  uint32_t crc = 0;
  uint32_t packedSize = 0;
  uint32_t size = 0;
  uint16_t nameLength = 0;
  uint16_t extraLength = 0;
};

inline uint32_t Crc32(std::string_view content) {
  return static_cast<uint32_t>(crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), content.size()));
}

// Points a stream at all of its input and at the whole room for its output.
inline void SetBuffers(z_stream& stream, std::string_view input, std::string& output) {
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
  stream.avail_in = static_cast<uInt>(input.size());
  stream.next_out = reinterpret_cast<Bytef*>(output.data());
  stream.avail_out = static_cast<uInt>(output.size());
}

}  // namespace Cari::Zip
