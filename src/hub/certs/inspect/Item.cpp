/*
 * Builds up what is shown of an item: Pass, Warn, Fail and Inform all go through AddCheck, which
 * appends, so checks are listed in the order they were made, and the key strength check picks
 * between a pass and a failure.
 */
#include "hub/certs/inspect/Item.h"

#include "hub/certs/inspect/FieldText.h"

namespace CertInspect {
namespace {

constexpr int kMinEcBits = 256;
constexpr int kMinRsaBits = 2048;

// The type is tested along with the size because the two scales differ: an EC key of 256 bits is
// strong, an RSA key of 1024 is not. A null key and a key of another type, such as Ed25519, count
// as not strong.
bool IsStrong(const EVP_PKEY* key) {
  if (!key) return false;
  const int type = EVP_PKEY_get_base_id(key);
  const int bits = EVP_PKEY_get_bits(key);
  return (type == EVP_PKEY_EC && bits >= kMinEcBits) || (type == EVP_PKEY_RSA && bits >= kMinRsaBits);
}

}  // namespace

void Item::AddField(std::string name, std::string value) { fields.push_back({std::move(name), std::move(value)}); }

void Item::AddCheck(std::string name, Status status, std::string detail, std::string fix) {
  checks.push_back({std::move(name), status, std::move(detail), std::move(fix)});
}

void Item::Pass(std::string name, std::string detail) {
  AddCheck(std::move(name), Status::pass, std::move(detail), {});
}

void Item::Warn(std::string name, std::string detail, std::string fix) {
  AddCheck(std::move(name), Status::warn, std::move(detail), std::move(fix));
}

void Item::Fail(std::string name, std::string detail, std::string fix) {
  AddCheck(std::move(name), Status::fail, std::move(detail), std::move(fix));
}

void Item::Inform(std::string name, std::string detail, std::string fix) {
  AddCheck(std::move(name), Status::info, std::move(detail), std::move(fix));
}

void Item::AddKeyStrengthCheck(const EVP_PKEY* checkedKey) {
  if (IsStrong(checkedKey)) return Pass("Key strength", KeyText(checkedKey));
  Fail("Key strength", KeyText(checkedKey) + " is too weak or not supported for BACnet/SC",
       "Make a new key: ECDSA P-256 (recommended) or RSA 2048-bit or stronger, and a new CSR for it.");
}

}  // namespace CertInspect
