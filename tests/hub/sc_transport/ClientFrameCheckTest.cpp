#include "hub/sc_transport/ClientFrameCheck.h"

#include <gmock/gmock.h>

#include <string>

namespace {

using namespace std::string_literals;

// The check may write over what it is given, as it does in the library's buffer.
size_t Feed(ClientFrameCheck& check, std::string& read) {
  return check.Take({reinterpret_cast<uint8_t*>(read.data()), read.size()});
}

size_t Feed(ClientFrameCheck& check, std::string&& read) { return Feed(check, read); }

// Masked binary frames with each form of the length, then one without a mask.
const std::string kHead = "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r\n";
const std::string kSound = "\x82\x83\0\0\0\0abc"s + "\x82\xfe\x01\x00\0\0\0\0"s + std::string(256, '\x82') +
                           "\x82\xff\0\0\0\0\0\1\0\0\0\0\0\0"s + std::string(65536, '\0') + "\x89\x80\0\0\0\0"s;
const std::string kUnmasked = "\x82\x01x"s;
const std::string kKey = "\0\0\0\0"s;

// What the library gets of a stream that arrives in reads of `size` octets, with the check armed after the head.
std::string Taken(const std::string& stream, size_t size) {
  ClientFrameCheck check;
  Feed(check, std::string(kHead));
  check.Arm(nullptr, nullptr);
  std::string taken;
  for (size_t at = 0; at < stream.size(); at += size) {
    std::string read = stream.substr(at, size);
    const size_t sound = Feed(check, read);
    taken += read.substr(0, sound);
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

TEST(ClientFrameCheck, NamesEachFaultOfAFrameHeader) {
  struct Case {
    std::string frames;
    const char* fault;
  };
  const Case cases[] = {
      {kSound + "\x82\xfe\x00\x7e"s + kKey + std::string(126, 'x'), ""},
      {"\xc2\x80"s + kKey, "reserved bits set"},
      {"\x83\x80"s + kKey, "reserved opcode"},
      {"\x8b\x80"s + kKey, "reserved opcode"},
      {"\x09\x80"s + kKey, "fragmented control frame"},
      // RFC 6455, 5.2: the fewest octets that hold the length, for data and control frames alike.
      {"\x89\xfe\x00\x7d"s + kKey, "frame length not in its shortest form"},
      {"\x82\xfe\x00\x00"s + kKey, "frame length not in its shortest form"},
      {"\x82\xff\0\0\0\0\0\0\xff\xff"s + kKey, "frame length not in its shortest form"},
      {"\x89\xfe\x00\x7e"s + kKey, "control frame longer than 125 octets"},
      {"\x88\xff\0\0\0\0\0\1\0\0"s + kKey, "control frame longer than 125 octets"},
  };
  for (const Case& test : cases) {
    for (const size_t size : {1, 4096}) {
      ClientFrameCheck check;
      Feed(check, std::string(kHead));
      check.Arm(nullptr, nullptr);
      for (size_t at = 0; at < test.frames.size(); at += size) Feed(check, test.frames.substr(at, size));
      EXPECT_STREQ(check.Fault() ? check.Fault() : "", test.fault) << testing::PrintToString(test.frames) << size;
    }
  }
}

// Frames that a device sends behind its request, before the hub has answered, are read with the request.
TEST(ClientFrameCheck, ChecksFramesBehindTheRequestAndNothingInThemStartsTheCountAnew) {
  // An unmasked frame whose payload holds a blank line, then the header of a frame that claims a long payload.
  const std::string smuggler = "\x82\x0e\r\n\r\n\x82\xff\0\0\0\0\x7f\xff\xff\xff"s;
  const std::string stream = kHead + smuggler + kUnmasked;
  for (const size_t size : {size_t{1}, size_t{7}, stream.size()}) {
    ClientFrameCheck check;
    for (size_t at = 0; at < stream.size(); at += size) {
      std::string read = stream.substr(at, size);
      EXPECT_EQ(Feed(check, read), read.size());
    }
    EXPECT_STREQ(check.Fault(), "unmasked frame") << size;
    check.Arm(nullptr, nullptr);
    EXPECT_EQ(Feed(check, "\x82\x84\0\0\0\0abcd"s), 0U);
    EXPECT_STREQ(check.Fault(), "unmasked frame");
  }

  struct Case {
    std::string stream;
    const char* fault;
  };
  const Case cases[] = {
      {kHead + kSound, ""},
      {kHead + "\x82\x84\0\0\0\0\r\n\r\n"s + kUnmasked, "unmasked frame"},
      // Line ends that are bare LFs end the head as they do for the library.
      {"GET / HTTP/1.1\nUpgrade: websocket\n\n" + kUnmasked, "unmasked frame"},
      {"GET / HTTP/1.1\r\nUpgrade: websocket\n\r\n" + kSound, ""},
      // A plain request is never answered on this port, so what follows one is no request.
      {"GET /a HTTP/1.1\r\n\r\n" + kHead + kSound, "reserved bits set"},
  };
  for (const Case& test : cases) {
    ClientFrameCheck check;
    Feed(check, std::string(test.stream));
    EXPECT_TRUE(check.SawRequestHead());
    EXPECT_STREQ(check.Fault() ? check.Fault() : "", test.fault) << testing::PrintToString(test.stream);
  }
  ClientFrameCheck unfinished;
  Feed(unfinished, "GET / HTTP/1.1\r\nUpgrade: websocket\r\n\r"s);
  EXPECT_FALSE(unfinished.SawRequestHead());
}

// The library would answer these with 1002: it reads 1000 in their place, and the hub puts them back. A device's
// frames are masked; those of a hub that this hub dialled are not, and come behind its answer, never armed for.
TEST(ClientFrameCheck, HidesFromTheLibraryOnlyTheCloseCodesThatItDoesNotKnow) {
  const std::string key = "\x5a\xa5\x0f\xf0"s;
  const auto close = [&key](uint16_t code, bool masked) {
    std::string body = ""s + static_cast<char>(code >> 8) + static_cast<char>(code & 0xff) + "soon";
    if (!masked) return "\x88\x06"s + body;
    for (size_t at = 0; at < body.size(); ++at) body[at] = static_cast<char>(body[at] ^ key[at % 4]);
    return "\x88\x86"s + key + body;
  };
  const std::string hubsSound = "\x82\x03"s + "abc" + "\x82\x7e\x01\x00"s + std::string(256, '\x82') + "\x89\x00"s;
  struct Case {
    uint16_t sent, libraryReads, hidden;
  };
  for (const auto [sent, libraryReads, hidden] :
       {Case{1012, 1000, 1012}, Case{1013, 1000, 1013}, Case{1014, 1000, 1014}, Case{1011, 1011, 0},
        Case{1015, 1015, 0}, Case{4012, 4012, 0}}) {
    using enum ClientFrameCheck::Sender;
    for (const auto& [size, sender] : {std::pair<size_t, ClientFrameCheck::Sender>{1, device},
                                       {7, device},
                                       {8, device},
                                       {4096, device},
                                       {1, hub},
                                       {4096, hub}}) {
      const bool fromDevice = sender == device;
      const std::string& sound = fromDevice ? kSound : hubsSound;
      const std::string stream = sound + close(sent, fromDevice);
      std::string taken;
      ClientFrameCheck check(sender);
      Feed(check, fromDevice ? std::string(kHead) : "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\n\r\n"s);
      if (fromDevice) check.Arm(nullptr, nullptr);
      for (size_t at = 0; at < stream.size(); at += size) {
        std::string read = stream.substr(at, size);
        taken += read.substr(0, Feed(check, read));
      }
      EXPECT_EQ(taken.substr(0, sound.size()), sound);
      EXPECT_EQ(taken.substr(sound.size()), close(libraryReads, fromDevice)) << sent << " in reads of " << size;
      EXPECT_EQ(check.Fault(), nullptr);
      EXPECT_EQ(check.TakeHiddenCloseCode(), hidden) << sent;
      EXPECT_EQ(check.TakeHiddenCloseCode(), 0) << sent;
    }
  }
}

}  // namespace
