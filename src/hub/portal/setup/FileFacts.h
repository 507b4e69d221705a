#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <string>

#include "hub/certs/CertLayout.h"

namespace CertPortal {

// What the page and the support report show of the hub's certificate files, kept while the files stay as they were,
// for a few seconds: reading and checking them costs milliseconds of the main loop, and any client may ask as often as
// it likes. Main thread only.
class FileFacts {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;
  static constexpr std::chrono::seconds kLifetime{2};

  // Begins a request: what was kept is dropped once a file of `paths` has changed, or `kLifetime` has passed.
  void Look(const CertLayout::HubCertPaths& paths, TimePoint now);

  // The text that `make` gives for `name`, made once while kept.
  const std::string& Get(const std::string& name, const std::function<std::string()>& make);

 private:
  std::string stamps_;
  TimePoint madeAt_{};
  std::map<std::string, std::string, std::less<>> kept_;
};

}  // namespace CertPortal
