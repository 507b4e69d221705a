#pragma once

#include <cstdint>
#include <string>

#include "hub/certs/inspect/Item.h"

namespace CertInspect {

// The items of one file while it is being inspected, and the work spent on it. Anyone who reaches the web page can
// upload a file, and the main loop waits meanwhile, so the limits hold for the whole file however it is packed.
class Findings {
 public:
  static constexpr size_t kMaxItems = 1024;
  static constexpr size_t kMaxKeyComparisons = 4096;

  // The reference holds until the next call.
  Item& Add(Kind kind, std::string label) { return items_.emplace_back(kind, std::move(label)); }
  ItemList& Items() { return items_; }

  // Ask before doing the work. A refusal is remembered for Finish.
  bool AllowItems(size_t count = 1) { return Allow(items_.size() + count <= kMaxItems); }
  bool AllowKeyComparison() { return Allow(++keyComparisons_ <= kMaxKeyComparisons); }

  // Returns the new total.
  uint64_t CountPkcs12Iterations(uint64_t count) { return pkcs12Iterations_ += count; }

  // Hands over the items, ending with a failed check when a limit left something out.
  ItemList Finish(const std::string& label);

 private:
  bool Allow(bool withinLimit);

  ItemList items_;
  size_t keyComparisons_ = 0;
  uint64_t pkcs12Iterations_ = 0;
  bool cutShort_ = false;
};

}  // namespace CertInspect
