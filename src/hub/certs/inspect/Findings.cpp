#include "hub/certs/inspect/Findings.h"

#include <openssl/err.h>

namespace CertInspect {
namespace {

constexpr size_t kMaxItems = 1024;
constexpr size_t kMaxKeyComparisons = 4096;
constexpr size_t kMaxCostlyKeyOctets = 3072;
constexpr size_t kMaxProcessorSeconds = 3;

// To decode such a key OpenSSL works out its public half, however large the numbers: 12 kB take seconds.
bool IsCostlyToDecode(const PKCS8_PRIV_KEY_INFO* key) {
  const ASN1_OBJECT* algorithm = nullptr;
  PKCS8_pkey_get0(&algorithm, nullptr, nullptr, nullptr, key);
  const int type = EVP_PKEY_type(OBJ_obj2nid(algorithm));
  return type == EVP_PKEY_DSA || type == EVP_PKEY_DH || type == EVP_PKEY_DHX;
}

}  // namespace

// Counting is not enough: a file chooses its keys and chains, and with them what each signature costs to verify.
bool Findings::AllowMoreTime() {
  const auto currentSecond =
      static_cast<size_t>(std::chrono::floor<std::chrono::seconds>(clock_() - startedAt_).count()) + 1;
  return Allow(currentSecond, kMaxProcessorSeconds, "seconds of work");
}

bool Findings::AllowItems(size_t count) { return Allow(items_.size() + count, kMaxItems, "items") && AllowMoreTime(); }

bool Findings::AllowKeyComparison() { return Allow(++keyComparisons_, kMaxKeyComparisons, "key comparisons"); }

bool Findings::AllowDecoding(const PKCS8_PRIV_KEY_INFO* key) {
  if (!key || !IsCostlyToDecode(key)) return true;
  const int size = i2d_PKCS8_PRIV_KEY_INFO(key, nullptr);
  costlyKeyOctets_ += size > 0 ? static_cast<size_t>(size) : kMaxCostlyKeyOctets + 1;
  return Allow(costlyKeyOctets_, kMaxCostlyKeyOctets, "bytes of DSA or DH keys");
}

bool Findings::Allow(size_t total, size_t limit, const char* unit) {
  if (total <= limit) return true;
  if (limitReached_.empty()) limitReached_ = std::to_string(limit) + " " + unit;
  return false;
}

ItemList Findings::Finish(const std::string& label) {
  ERR_clear_error();  // Or the hub's next OpenSSL message would quote an error about this file.
  if (!limitReached_.empty()) {
    Add(Kind::unknown, label)
        .Fail("Inspected in full", "the rest was not inspected: the limit for one file is " + limitReached_,
              "Split it into smaller files and inspect them one at a time.");
  }
  return std::move(items_);
}

}  // namespace CertInspect
