#include "platform/net/ClearAnswer.h"

#include <sys/socket.h>

#include "platform/net/LwsContext.h"

namespace {

// A request head has at most this much; a peer that sends more is reset when the library closes it, as before.
constexpr size_t kMostRead = 4 * LwsContext::kMostHeadOctets;

}  // namespace

void AnswerInClear(int socket, const std::function<std::string(std::string_view received)>& answer) {
  std::string received;
  char chunk[LwsContext::kMostHeadOctets];
  while (received.size() < kMostRead) {
    const ssize_t read = recv(socket, chunk, sizeof chunk, MSG_DONTWAIT);
    if (read <= 0) break;
    received.append(chunk, static_cast<size_t>(read));
  }
  const std::string text = answer(std::string_view(received).substr(0, LwsContext::kMostHeadOctets));
  // A new connection has all of its send buffer free, and the answer is small.
  send(socket, text.data(), text.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
  shutdown(socket, SHUT_WR);
}
