/*
 * Compares two texts by hashing both and comparing the digests.
 */
#include "common/Digest.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <array>

namespace {

using Digest = std::array<unsigned char, SHA256_DIGEST_LENGTH>;

bool MakeDigest(std::string_view text, Digest& digest) {
  return EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha256(), nullptr) == 1;
}

}  // namespace

bool DigestEquals(std::string_view first, std::string_view second) {
  Digest firstDigest;
  Digest secondDigest;
  // A digest that cannot be made counts as a mismatch. `CRYPTO_memcmp` goes through all 32 octets,
  // wherever the first difference is.
  return MakeDigest(first, firstDigest) && MakeDigest(second, secondDigest) &&
         CRYPTO_memcmp(firstDigest.data(), secondDigest.data(), firstDigest.size()) == 0;
}
