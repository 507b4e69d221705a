/*
 * Runs the blocking resolver on a detached thread and leaves its answer in a `State` that the
 * thread and the `HostLookup` share. Either may go first: the shared pointer keeps the state until
 * both have let go. The owner polls `TakeAnswer`, which never waits for the resolver, only for the
 * short moment in which the answer is stored. A failure arrives the same way, as an answer with
 * nothing found and an error text.
 */
#include "platform/net/HostLookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

// Shared by all lookups and changed from their threads, hence atomic.
std::atomic<size_t> unfinished{0};

// Gives an empty string when the address cannot be written as text; `Resolve` then passes over it.
std::string NumericText(const addrinfo& found) {
  char text[INET6_ADDRSTRLEN] = {};
  const void* address = found.ai_family == AF_INET6
                            ? static_cast<const void*>(&reinterpret_cast<const sockaddr_in6*>(found.ai_addr)->sin6_addr)
                            : static_cast<const void*>(&reinterpret_cast<const sockaddr_in*>(found.ai_addr)->sin_addr);
  return inet_ntop(found.ai_family, address, text, sizeof text) ? text : "";
}

using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// Blocks until the resolver is done. The list is null on failure, and only then is `error` set.
AddressList Look(const std::string& host, const char* service, int flags, std::string& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  // Without a socket type the resolver would list each address once for every type.
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = flags;
  addrinfo* first = nullptr;
  const int failure = getaddrinfo(host.c_str(), service, &hints, &first);
  if (failure != 0) error = gai_strerror(failure);
  return AddressList(failure == 0 ? first : nullptr, freeaddrinfo);
}

HostLookup::Answer Resolve(const std::string& host, uint16_t port) {
  std::string error;
  const AddressList list = Look(host, std::to_string(port).c_str(), AI_ADDRCONFIG | AI_NUMERICSERV, error);
  HostLookup::Answer answer;
  for (const addrinfo* entry = list.get(); entry; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET && entry->ai_family != AF_INET6) continue;
    std::string address = NumericText(*entry);
    // The resolver's order is kept, and an address that it lists twice is taken once.
    if (!address.empty() && std::ranges::find(answer.found, address) == answer.found.end()) {
      answer.found.push_back(std::move(address));
    }
  }
  // The resolver can succeed and still leave nothing usable, in which case it has given no error
  // text of its own.
  if (answer.found.empty()) answer.error = list ? "no IPv4 or IPv6 address" : error;
  return answer;
}

HostLookup::Answer ResolveCanonicalName(const std::string& host) {
  std::string error;
  const AddressList list = Look(host, nullptr, AI_CANONNAME, error);
  // The resolver puts the canonical name in the first entry of the list only.
  if (list && list->ai_canonname) return {{list->ai_canonname}, ""};
  return {{}, list ? "no canonical name" : error};
}

}  // namespace

struct HostLookup::State {
  std::mutex mutex;
  std::optional<Answer> answer;
};

std::unique_ptr<HostLookup> HostLookup::Start(const std::string& host, uint16_t port) {
  return Run([host, port] { return Resolve(host, port); });
}

std::unique_ptr<HostLookup> HostLookup::StartCanonicalName(const std::string& host) {
  return Run([host] { return ResolveCanonicalName(host); });
}

std::unique_ptr<HostLookup> HostLookup::Run(std::function<Answer()> work) {
  auto state = std::make_shared<State>();
  // Counted before the thread starts: a quick thread could otherwise count down first and wrap the
  // unsigned zero.
  ++unfinished;
  try {
    // Detached: a resolver that never answers keeps its thread, but no one waits for it.
    std::thread([state, work = std::move(work)] {
      Answer answer = work();
      const std::scoped_lock lock(state->mutex);
      state->answer = std::move(answer);
      // Still under the lock, so whoever takes the answer finds this lookup no longer counted.
      --unfinished;
    }).detach();
  } catch (const std::system_error&) {
    --unfinished;
    // No lock is needed, as no thread was started that could share the state.
    state->answer = Answer{{}, "no thread could be started for the lookup"};
  }
  return std::unique_ptr<HostLookup>(new HostLookup(std::move(state)));
}

bool HostLookup::IsNumericAddress(const std::string& host) {
  // The larger of the two address types, so it has room for the result of either parse.
  in6_addr ignored;
  return inet_pton(AF_INET, host.c_str(), &ignored) == 1 || inet_pton(AF_INET6, host.c_str(), &ignored) == 1;
}

size_t HostLookup::Unfinished() { return unfinished; }

std::optional<HostLookup::Answer> HostLookup::TakeAnswer() {
  const std::scoped_lock lock(state_->mutex);
  // Leaves none behind: the answer is given once, and later calls read as if the lookup were still
  // going on.
  return std::exchange(state_->answer, std::nullopt);
}
