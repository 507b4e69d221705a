#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "hub/certs/inspect/Item.h"
#include "platform/ProcessorTime.h"

namespace CertInspect {

using Pkcs8Ptr = OpenSsl::Handle<PKCS8_PRIV_KEY_INFO, PKCS8_PRIV_KEY_INFO_free>;

// The items of one file while it is being inspected, and the work spent on it. Anyone who reaches the web page can
// upload a file, and the main loop waits meanwhile, so the limits hold for the whole file however it is packed.
class Findings {
 public:
  // The processor time that the inspecting thread has used so far, which a busy computer does not stretch.
  using ProcessorClock = std::chrono::microseconds (*)();

  explicit Findings(ProcessorClock clock = ThreadProcessorTime) : clock_(clock), startedAt_(clock()) {}

  // The reference holds until the next call.
  Item& Add(Kind kind, std::string label) { return items_.emplace_back(kind, std::move(label)); }
  ItemList& Items() { return items_; }

  // Ask before doing the work. A refusal is remembered for Finish.
  bool AllowMoreTime();
  bool AllowItems(size_t count = 1);
  bool AllowKeyComparison();
  bool AllowDecoding(const PKCS8_PRIV_KEY_INFO* key);  // Null passes.

  // Returns the new total.
  uint64_t CountPkcs12Iterations(uint64_t count) { return pkcs12Iterations_ += count; }

  // Hands over the items, ending with a failed check when a limit left something out.
  ItemList Finish(const std::string& label);

 private:
  bool Allow(size_t total, size_t limit, const char* unit);

  ProcessorClock clock_;
  std::chrono::microseconds startedAt_;
  ItemList items_;
  size_t keyComparisons_ = 0;
  size_t costlyKeyOctets_ = 0;
  uint64_t pkcs12Iterations_ = 0;
  std::string limitReached_;
};

}  // namespace CertInspect
