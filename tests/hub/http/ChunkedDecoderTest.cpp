/*
 * Feeds the decoder one good body in slices of each size from a single byte to the whole, then
 * bodies whose framing it must refuse.
 */
#include "hub/http/ChunkedDecoder.h"

#include <gtest/gtest.h>

namespace {

TEST(ChunkedDecoder, DecodesHoweverTheBodyIsCutUp) {
  // Size A is hex for 10 bytes, "0\r\n\r\n56789", so the data itself looks like an ending chunk.
  constexpr std::string_view kBody = "3;note=x\r\nabc\r\nA\r\n0\r\n\r\n56789\r\n0\r\nTrailer: y\r\n\r\n";
  for (size_t step = 1; step <= kBody.size(); ++step) {
    ChunkedDecoder decoder;
    std::string data;
    for (size_t at = 0; at < kBody.size(); at += step) {
      EXPECT_FALSE(decoder.IsComplete());
      data += decoder.Decode(kBody.substr(at, step));
    }
    EXPECT_TRUE(decoder.IsComplete());
    EXPECT_EQ(data, "abc0\r\n\r\n56789");
  }
}

TEST(ChunkedDecoder, RefusesBadFraming) {
  const std::string bodies[] = {
      "\r\n", "-1\r\n", "1x\r\n", "10000000000000000\r\n", "1\r\nab\r\n", std::string(2000, '0')};
  for (const std::string& body : bodies) {
    ChunkedDecoder decoder;
    decoder.Decode(body);
    EXPECT_TRUE(decoder.IsMalformed()) << body;
  }
}

}  // namespace
