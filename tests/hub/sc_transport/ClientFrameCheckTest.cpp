#include "hub/sc_transport/ClientFrameCheck.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using namespace std::string_literals;

std::span<const uint8_t> Octets(const std::string& text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Masked binary frames with each form of the length, then one without a mask.
const std::string kHead = "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n";
const std::string kSound = "\x82\x83\0\0\0\0abc"s + "\x82\xfe\x01\x00\0\0\0\0"s + std::string(256, '\x82') +
                           "\x82\xff\0\0\0\0\0\1\0\0\0\0\0\0"s + std::string(65536, '\0') + "\x89\x80\0\0\0\0"s;
const std::string kUnmasked = "\x82\x01x"s;

// What the library gets of a stream that arrives in reads of `size` octets, with the check armed after the head.
std::string Taken(const std::string& stream, size_t size) {
  ClientFrameCheck check;
  check.Take(Octets(kHead));
  check.Arm(nullptr, nullptr);
  std::string taken;
  for (size_t at = 0; at < stream.size(); at += size) {
    const std::string read = stream.substr(at, size);
    taken += read.substr(0, check.Take(Octets(read)));
  }
  return taken;
}

TEST(ClientFrameCheck, FindsTheFirstUnmaskedFrameWhereverTheReadsSplitTheStream) {
  for (const size_t size : {1, 2, 3, 5, 13, 14, 100, 4096, 100000}) {
    EXPECT_EQ(Taken(kSound, size), kSound) << size;
    // A header that a read splits has begun to reach the library, which then waits for the rest in vain.
    EXPECT_THAT(Taken(kSound + kUnmasked + kSound, size), testing::AnyOf(kSound, kSound + kUnmasked[0])) << size;
  }
}

TEST(ClientFrameCheck, NotesAFaultBehindTheRequestUntilTheUpgrade) {
  // A plain request before the upgrade, and a blank line in a sound frame's payload, start nothing anew.
  ClientFrameCheck check;
  const std::string stream = "GET /a HTTP/1.1\r\n\r\n" + kHead + "\x82\x84\0\0\0\0\r\n\r\n"s + kUnmasked;
  EXPECT_EQ(check.Take(Octets(stream)), stream.size());
  EXPECT_STREQ(check.Fault(), "unmasked frame");

  ClientFrameCheck plain;
  plain.Take(Octets("GET /a HTTP/1.1\r\n\r\n" + kHead + kSound));
  EXPECT_EQ(plain.Fault(), nullptr);
}

}  // namespace
