/*
 * Recognises IPv4 text; "127.1" is no loopback, as the whole form is checked first.
 */
#include "common/Ipv4Text.h"

#include "platform/DottedQuad.h"

bool IsDottedQuadIpv4(std::string_view text) { return ParseDottedQuad(text).has_value(); }

bool IsLoopbackIpv4(std::string_view text) { return IsDottedQuadIpv4(text) && text.starts_with("127."); }
