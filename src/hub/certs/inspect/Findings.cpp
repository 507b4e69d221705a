#include "hub/certs/inspect/Findings.h"

#include <openssl/err.h>

#include "common/Text.h"

namespace CertInspect {

bool Findings::Allow(bool withinLimit) {
  if (!withinLimit) cutShort_ = true;
  return withinLimit;
}

ItemList Findings::Finish(const std::string& label) {
  ERR_clear_error();  // Or the hub's next OpenSSL message would quote an error about this file.
  if (cutShort_) {
    Add(Kind::unknown, label)
        .Fail("Inspected in full",
              Format("the rest was not inspected: one file gets at most %zu items and %zu key comparisons", kMaxItems,
                     kMaxKeyComparisons),
              "Split it into smaller files and inspect them one at a time.");
  }
  return std::move(items_);
}

}  // namespace CertInspect
