/*
 * Checks two lookups by error code number: the error class a code gets, and whether the code may
 * appear in an Error PDU.
 */
#include "stack/profile/ErrorCodeTables.h"

#include <gtest/gtest.h>

namespace QVRBACnetStack {
namespace {

TEST(ErrorCodeTables, ACodeHasTheClassOfItsClauseOrElseProperty) {
  const std::pair<uint32_t, ErrorClass> cases[] = {
      {3, ErrorClass::device},    {205, ErrorClass::object},     {133, ErrorClass::resources},
      {84, ErrorClass::security}, {46, ErrorClass::services},    {37, ErrorClass::property},
      {56, ErrorClass::property}, {70000, ErrorClass::property},
  };
  // 70000 must still yield a class, property, instead of failing.
  for (const auto& [code, errorClass] : cases)
    EXPECT_EQ(GetErrorClassForErrorCode(ErrorCode{code}), errorClass) << code;
}

TEST(ErrorCodeTables, CodesThatMirrorAnAbortOrRejectStayOutOfErrorPdus) {
  for (const uint32_t code : {51, 56, 59, 69, 123, 127, 135, 136, 65536})
    EXPECT_FALSE(IsErrorCodeForErrorPDU(ErrorCode{code})) << code;
  // Most of these sit directly beside a refused code, such as 50 and 51 or 65535 and 65536, so a
  // bound that is off by one fails.
  for (const uint32_t code : {0, 50, 57, 58, 70, 84, 122, 128, 134, 137, 65535})
    EXPECT_TRUE(IsErrorCodeForErrorPDU(ErrorCode{code})) << code;
}

}  // namespace
}  // namespace QVRBACnetStack
