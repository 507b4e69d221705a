#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "stack/log/BACnetStackLog.h"

namespace QVRBACnetStack {

struct BACnetStackCallbacks;

// One of the two roles in which a node accepts connections, the hub function or direct connections: its accept URIs,
// and the host's listening on them.
class AcceptRole {
 public:
  // How a refused URI names the role.
  struct Names {
    const char* capitalised;
    const char* lower;
  };

  // The host is asked again `retrySeconds` after it has refused to listen on a URI.
  struct Host {
    const BACnetStackCallbacks& callbacks;
    uint64_t retrySeconds;
  };

  // A refusal is logged under the caller, the data link method that adds the URI.
  bool AddUri(std::string_view uri, const Names& names, const Host& host, const LogSite& site = {});
  // The URI that a call added and then had to refuse: the host stops listening on it when it listens there.
  void TakeBackUri(std::string_view uri, const BACnetStackCallbacks& callbacks);
  const std::vector<std::string>& GetUris() const { return uris_; }
  // One of the URIs, alone or followed by "|client=" and the host's number for a connection accepted there.
  bool IsAcceptUriConnection(std::string_view connectionString) const;

  void SetEnabled(bool enabled) { enabled_ = enabled; }
  bool IsEnabled() const { return enabled_; }
  // Its Network Port has the properties of the role from the first URI on.
  bool IsConfigured() const { return !uris_.empty(); }
  bool IsListening() const { return listening_; }
  bool IsAccepting() const { return enabled_ && listening_; }

  // True when listening started on a URI.
  bool UpdateListening(const Host& host, uint64_t now);
  // A host that refused may start listening by itself, as when its certificate arrives. A frame received on an accept
  // URI shows that, so the host is asked again at once: the frame would be lost in the rest of the wait.
  void NoteFrameReceivedOn(std::string_view receivingUri, const Host& host);
  // After no URI could listen, the next UpdateListening tries again without waiting.
  void ClearRetryAllTime() { retryAllTime_.reset(); }
  // The host then closes the connections that it accepted: send them what is left to send first.
  void StopListening(const BACnetStackCallbacks& callbacks);

 private:
  bool StartListening(const Host& host, uint64_t now);
  bool RetryRefusedUris(const Host& host, uint64_t now);

  std::vector<std::string> uris_;
  bool enabled_ = false;
  bool listening_ = false;                      // on at least one URI
  std::map<std::string, uint64_t> retryTimes_;  // of the others
  std::optional<uint64_t> retryAllTime_;        // while on none
};

}  // namespace QVRBACnetStack
