/*
 * Checks which Windows versions get the TLS warning, with the builds on either side of each limit:
 * 22000 for a client, 20348 for a server.
 */
#include "hub/app/WindowsTlsWarning.h"

#include <gmock/gmock.h>

using testing::HasSubstr;
using testing::Optional;

TEST(WindowsTlsWarning, NamesOnlyBuildsWithoutATls13Client) {
  EXPECT_THAT(WindowsTlsWarning({10, 21999, true}), Optional(HasSubstr("runs Windows 10 (build 21999)")));
  EXPECT_THAT(WindowsTlsWarning({10, 20347, false}), Optional(HasSubstr("Server version older than 2022")));
  EXPECT_FALSE(WindowsTlsWarning({10, 22000, true}));
  EXPECT_FALSE(WindowsTlsWarning({10, 20348, false}));
  EXPECT_FALSE(WindowsTlsWarning({6, 9600, true}));
}
