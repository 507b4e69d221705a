/*
 * Checks how host names are taken from URIs, bind addresses, settings and certificates. The first
 * tests give single values to the helpers; the last joins a setting, a URI and a certificate into
 * one list.
 */
#include "hub/app/OwnNames.h"

#include <gmock/gmock.h>

#include "hub/app/EffectiveSettings.h"
#include "hub/support/TemporaryFolder.h"

namespace {

// subjectAltName: DNS:*.example, IP:10.0.0.5, DNS:hub.example
constexpr char kCertificate[] = R"(-----BEGIN CERTIFICATE-----
MIIBWjCCAQygAwIBAgIUAxvGmy7n8h23k5RoGcjq7npMRiQwBQYDK2VwMA4xDDAK
BgNVBAMMA2h1YjAeFw0yNjEyMjYxNzA2MTdaFw0yNzAxMjUxNzA2MTdaMA4xDDAK
BgNVBAMMA2h1YjAqMAUGAytlcAMhAMykR0bw0KA9m+8GR0ZJf16Q3GWFgWa3MoaP
rX7mwwR5o3wwejAdBgNVHQ4EFgQUlANG31CwImTdWH5dQUkmbTMWCC0wHwYDVR0j
BBgwFoAUlANG31CwImTdWH5dQUkmbTMWCC0wDwYDVR0TAQH/BAUwAwEB/zAnBgNV
HREEIDAeggkqLmV4YW1wbGWHBAoAAAWCC2h1Yi5leGFtcGxlMAUGAytlcANBAKy2
nPqYFLyrUuoyOCMpMjI05a/3npnVbDO509mRN9bX4IJvCiBGLvLD9gjpooxEUK0b
c4lec/2+Vy/qcwd44g0=
-----END CERTIFICATE-----
)";

TEST(OwnNames, UriHostNameIsEmptyUnlessTheHostIsAName) {
  // The colon in "?a:b" lies in the query and must not be taken for the start of a port.
  for (const char* uri : {"wss://hub.example:4443/", "wss://hub.example", "wss://hub.example?a:b"}) {
    EXPECT_EQ(UriHostName(uri), "hub.example") << uri;
  }
  for (const char* uri : {"wss://10.0.0.5:4443/", "wss://[fe80::1]:4443/", "hub.example", "wss://", ""}) {
    EXPECT_EQ(UriHostName(uri), "") << uri;
  }
}

TEST(OwnNames, UrisNameAnAddressThatCanBeDialled) {
  // An any-address cannot be dialled, so loopback stands in. An IPv6 address needs its brackets in
  // a URI.
  EXPECT_EQ(StatusPageHost("0.0.0.0"), "127.0.0.1");
  EXPECT_EQ(StatusPageHost("::"), "127.0.0.1");
  EXPECT_EQ(StatusPageHost("::1"), "[::1]");
  EXPECT_EQ(StatusPageHost("hub.example"), "hub.example");

  EffectiveSettings settings;
  settings.chosenAdapter.emplace().address = {192, 168, 1, 20};
  EXPECT_EQ(DefaultHubUri(settings), "wss://192.168.1.20:4443/");
}

TEST(OwnNames, AllowedHostsComeFromTheSettingsAndTheCertificates) {
  const TemporaryFolder folder;
  EffectiveSettings settings;
  settings.httpBind = "bound.example";
  settings.certHubUri = "wss://dialled.example:4443/";
  settings.httpTlsCert = folder.Write("https.pem", "not a certificate");

  // The order counts. Of the certificate's names the wildcard and the IP address are left out, and
  // the file that holds no certificate adds nothing.
  EXPECT_THAT(AllowedHostNames(settings, folder.Write("hub.pem", kCertificate)),
              testing::ElementsAre(ComputerHostName(), "bound.example", "dialled.example", "hub.example"));
}

}  // namespace
