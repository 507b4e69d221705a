/*
 * Drives the connection limiter with made-up times, so refilling is checked to the millisecond
 * without waiting. An attempt needs room in the bucket of its source and in the total, and the
 * verdict tells which one refused it. The SourceNetwork cases show which addresses count as one
 * source.
 */
#include "common/ConnectionRate.h"

#include <gtest/gtest.h>

#include "common/SourceNetwork.h"

namespace {

using namespace std::chrono_literals;
using enum ConnectionRate::Verdict;

constexpr ConnectionRate::TimePoint kStart;

int AdmittedOf(int attempts, ConnectionRate& rate, const std::string& address, ConnectionRate::TimePoint now) {
  int count = 0;
  while (attempts-- > 0) count += rate.Check(address, now) == admitted;
  return count;
}

TEST(ConnectionRate, BucketsStartFullRefillSteadilyAndNeverOverflow) {
  ConnectionRate rate;
  rate.SetRates(10, 15);
  EXPECT_EQ(AdmittedOf(100, rate, "a", kStart), 10);
  EXPECT_EQ(AdmittedOf(6, rate, "b", kStart), 5);  // What "a" was refused cost the others nothing.
  // Both buckets are empty for "a", and its own is the one reported; "b" has used 5 of its 10, so
  // only the total refuses it.
  EXPECT_EQ(rate.Check("a", kStart), perAddressLimit);
  EXPECT_EQ(rate.Check("b", kStart), totalLimit);
  // 250 ms at 10 a second refill 2.5, which admits two; the total gained 3.75, so it does not
  // interfere.
  EXPECT_EQ(AdmittedOf(100, rate, "a", kStart + 250ms), 2);
  EXPECT_EQ(AdmittedOf(100, rate, "a", kStart + 1h), 10);
}

TEST(ConnectionRate, AFullAddressTableMakesRoomOnlyOfIdleEntries) {
  ConnectionRate rate;
  rate.SetRates(1, 0);
  for (int address = 0; address < 1024; ++address) rate.Check(std::to_string(address), kStart);
  // No bucket is full again at 999 ms, so no entry gives way and the new address is admitted
  // uncounted. At 1 s a place is free, and its own limit of 1 holds.
  EXPECT_EQ(AdmittedOf(5, rate, "new", kStart + 999ms), 5);
  EXPECT_EQ(AdmittedOf(5, rate, "0", kStart + 999ms), 0);
  EXPECT_EQ(AdmittedOf(5, rate, "new", kStart + 1s), 1);
}

TEST(SourceNetwork, AnIpv6HostIsItsSlash64AndAnIpv4HostItself) {
  const std::pair<std::string, std::string> cases[] = {
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:DB8:1:2::1", "2001:db8:1:2::/64"},
      {"::1", "::/64"},
      {"fe80::1", "fe80::/64"},
      {"::ffff:192.0.2.7", "192.0.2.7"},  // an IPv4 client on a dual-stack socket
      {"192.0.2.7", "192.0.2.7"},
      {"fe80::1%eth0", "fe80::1%eth0"},  // not an address that it reads: as it is
      {"?", "?"},
      {"", ""},
  };
  for (const auto& [address, source] : cases) EXPECT_EQ(SourceNetwork(address), source) << address;
}

// A host that moves through the addresses of its /64 still meets its own limit; another network does not.
TEST(ConnectionRate, AddressesOfOneSlash64ShareABucket) {
  ConnectionRate rate;
  rate.SetRates(2, 0);
  EXPECT_EQ(rate.Check("2001:db8::1", kStart), admitted);
  EXPECT_EQ(rate.Check("2001:db8::2", kStart), admitted);
  EXPECT_EQ(rate.Check("2001:db8::ffff:3", kStart), perAddressLimit);
  EXPECT_EQ(rate.Check("2001:db8:0:1::1", kStart), admitted);
  EXPECT_EQ(AdmittedOf(3, rate, "::ffff:192.0.2.1", kStart), 2);
  // The mapped form above already used up both attempts of this address.
  EXPECT_EQ(rate.Check("192.0.2.1", kStart), perAddressLimit);
}

}  // namespace
