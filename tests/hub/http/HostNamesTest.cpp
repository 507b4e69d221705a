/*
 * Checks which Host values pass for the hub's own and which count as loopback, with near misses of
 * both.
 */
#include "hub/http/HostNames.h"

#include <gtest/gtest.h>

namespace CertPortal {
namespace {

TEST(HostNames, OnlyLiteralsAndTheHubsOwnNamesAreAllowed) {
  HostCheck check;
  // The listed name matches without regard to case, final dot or port, while the empty and dot
  // entries must not let "." through.
  check.SetAllowedHosts({"Hub.Example.", "", "."});
  for (const char* host :
       {"", "LOCALHOST", "10.0.0.5:8080", "[FE80::1]", "[::1]:80", "hub.example", "HUB.example.:1"}) {
    EXPECT_TRUE(check.IsAllowedHost(host)) << host;
  }
  for (const char* host : {"evil.example", "hub.example.evil", "10.0.0.5.evil", "[abc]", "[::1", "[::1]x",
                           "[hub.example]", "localhost:123456", "localhost:", "localhost:8a", ":80", ".", "[]"}) {
    EXPECT_FALSE(check.IsAllowedHost(host)) << host;
  }
}

TEST(HostNames, ALoopbackNameIsNotJustOneThatLooksLikeIt) {
  for (const char* host : {"[::1]:8080", "127.10.0.1", "LocalHost:8080"}) EXPECT_TRUE(IsLoopbackHost(host)) << host;
  for (const char* host : {"", "127.1", "localhost.", "127.0.0.1.example", "10.0.0.5"}) {
    EXPECT_FALSE(IsLoopbackHost(host)) << host;
  }
}

}  // namespace
}  // namespace CertPortal
