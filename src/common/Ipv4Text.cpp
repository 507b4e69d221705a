#include "common/Ipv4Text.h"

#include "common/Text.h"

namespace {

bool IsOctetText(std::string_view group) {
  return group.size() <= 3 && group.find_first_not_of("0123456789") == std::string_view::npos &&
         ParseDecimal(group, 0, 255);
}

}  // namespace

bool IsDottedQuadIpv4(std::string_view text) {
  for (int dots = 0; dots < 3; ++dots) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos || !IsOctetText(text.substr(0, dot))) return false;
    text.remove_prefix(dot + 1);
  }
  return IsOctetText(text);
}

bool IsLoopbackIpv4(std::string_view text) { return IsDottedQuadIpv4(text) && text.starts_with("127."); }
