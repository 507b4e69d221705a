#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/net/LwsContext.h"

namespace QVRSc {

// What a first look at a request head finds, before the library reads it.
struct HeadScreening {
  int status = 0;                   // the answer that the head gets at once; 0 when the library is to read it
  const char* fault = nullptr;      // why
  const char* standard = nullptr;   // what the answer cites, when not the standard of the status
  std::string_view method, target;  // as the request line has them, for the log
  // Octets at the start of the head that the library must not read, and what it reads in their place.
  size_t replaced = 0;
  std::string replacement;
};

// Given a head up to the empty line that ends it, or the octets that came without one when there is no room for more.
// It refuses what RFC 9112 refuses and what the library would misread or leave unanswered, and gives the library
// what it cannot read as written in a form that it can: the same request.
// What the server does with an upgrade that a request offers: the web server speaks HTTP/1.1 alone, and the BACnet/SC
// listener is there for the WebSocket upgrade.
enum class OfferedUpgrade { ignored, taken };

HeadScreening ScreenRequestHead(std::string_view head, OfferedUpgrade upgrade = OfferedUpgrade::ignored);

// The reason phrase of a status that a refused head gets.
const char* RefusalPhrase(int status);

// The whole of the text/plain answer to a refused head, as the server writes every answer.
std::string RefusalText(const HeadScreening& screening);

// What the listener does with a head that the screen has looked at: answer it at once, or hand it to the library as
// the screen rewrote it.
LwsContext::HeadVerdict VerdictOf(HeadScreening&& screening);

}  // namespace QVRSc
