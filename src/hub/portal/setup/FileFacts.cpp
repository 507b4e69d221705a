/*
 * Keeps texts by name: Look, called first for each request, drops them all when they may be out of
 * date, and Get makes those that are absent.
 */
#include "hub/portal/setup/FileFacts.h"

#include "hub/certs/CertLayout.h"

namespace CertPortal {
void FileFacts::Look(const CertLayout::HubCertPaths& paths, TimePoint now) {
  std::string stamps = CertLayout::HubFileStamps(paths);
  if (stamps == stamps_ && now - madeAt_ < kLifetime) return;
  stamps_ = std::move(stamps);
  madeAt_ = now;
  kept_.clear();
}

// The reference holds until a Look clears the texts.
const std::string& FileFacts::Get(const std::string& name, const std::function<std::string()>& make) {
  if (const auto kept = kept_.find(name); kept != kept_.end()) return kept->second;
  return kept_.emplace(name, make()).first->second;
}

}  // namespace CertPortal
