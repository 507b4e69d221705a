#include "common/ConnectionRate.h"

#include <gtest/gtest.h>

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
  EXPECT_EQ(rate.Check("a", kStart), perAddressLimit);
  EXPECT_EQ(rate.Check("b", kStart), totalLimit);
  EXPECT_EQ(AdmittedOf(100, rate, "a", kStart + 250ms), 2);
  EXPECT_EQ(AdmittedOf(100, rate, "a", kStart + 1h), 10);
}

TEST(ConnectionRate, AFullAddressTableMakesRoomOnlyOfIdleEntries) {
  ConnectionRate rate;
  rate.SetRates(1, 0);
  for (int address = 0; address < 1024; ++address) rate.Check(std::to_string(address), kStart);
  EXPECT_EQ(AdmittedOf(5, rate, "new", kStart + 999ms), 5);
  EXPECT_EQ(AdmittedOf(5, rate, "0", kStart + 999ms), 0);
  EXPECT_EQ(AdmittedOf(5, rate, "new", kStart + 1s), 1);
}

}  // namespace
