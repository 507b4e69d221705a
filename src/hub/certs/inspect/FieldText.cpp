/*
 * Turns OpenSSL keys, times, serial numbers and extensions into display text. What cannot be read
 * comes out as a question mark or, for an extension's value, as raw hex, so one odd field does not
 * stop a listing.
 */
#include "hub/certs/inspect/FieldText.h"

#include <algorithm>
#include <ctime>

#include "common/HexText.h"
#include "common/Text.h"
#include "common/TimeText.h"

namespace CertInspect {
namespace {

constexpr char kUnreadable[] = "?";

// An unlisted name is returned as the caller's own pointer, so the result lasts only as long as
// that buffer.
const char* CurveName(const char* group) {
  constexpr std::pair<std::string_view, const char*> kNistNames[] = {
      {"prime256v1", "P-256"}, {"secp384r1", "P-384"}, {"secp521r1", "P-521"}};
  for (const auto& [groupName, nistName] : kNistNames) {
    if (groupName == group) return nistName;
  }
  return group;
}

}  // namespace

// A P-256 key gives "ECDSA P-256 (prime256v1, 256-bit)".
std::string KeyText(const EVP_PKEY* key) {
  if (!key) return kUnreadable;
  const int bits = EVP_PKEY_get_bits(key);
  const int type = EVP_PKEY_get_base_id(key);
  if (type == EVP_PKEY_EC) {
    char group[64] = {};
    EVP_PKEY_get_group_name(key, group, sizeof group, nullptr);
    return Format("ECDSA %s (%s, %d-bit)", CurveName(group), group, bits);
  }
  const char* name = type == EVP_PKEY_RSA ? "RSA" : EVP_PKEY_get0_type_name(key);
  return Format("%s %d-bit", name ? name : kUnreadable, bits);
}

std::string TimeText(const ASN1_TIME* time) {
  std::tm utc{};
  // OpenSSL reads a null time as the current one, so without the null test a missing date would
  // show as now.
  if (!time || ASN1_TIME_to_tm(time, &utc) != 1) return kUnreadable;
  return DateText(utc) + Format(" %02d:%02d:%02d UTC", utc.tm_hour, utc.tm_min, utc.tm_sec);
}

std::string SerialNumberText(const X509* certificate) {
  const OpenSsl::BignumPtr number(ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr));
  char* digits = number ? BN_bn2hex(number.get()) : nullptr;
  const std::string text = digits ? digits : kUnreadable;
  // The digits are OpenSSL's allocation, freed once copied; freeing null is harmless.
  OPENSSL_free(digits);
  return text;
}

std::string AlgorithmText(int nid) {
  const char* name = OBJ_nid2ln(nid);
  return name ? name : kUnreadable;
}

std::string ExtensionName(X509_EXTENSION* extension) {
  const ASN1_OBJECT* object = X509_EXTENSION_get_object(extension);
  const int nid = OBJ_obj2nid(object);
  char dotted[80] = {};
  // An OID unknown to OpenSSL still shows its dotted number, after the word "Extension".
  OBJ_obj2txt(dotted, sizeof dotted, object, /*no_name=*/1);
  return (nid == NID_undef ? "Extension" : AlgorithmText(nid)) + " (" + dotted + ")" +
         (X509_EXTENSION_get_critical(extension) ? ", critical" : "");
}

std::string ExtensionValue(X509_EXTENSION* extension) {
  const OpenSsl::BioPtr bio = OpenSsl::WritingBio();
  // With zero flags, printing fails for an extension that OpenSSL does not know or cannot parse.
  if (!bio || X509V3_EXT_print(bio.get(), extension, 0, 0) != 1) {
    const ASN1_OCTET_STRING* data = X509_EXTENSION_get_data(extension);
    return "(raw) " + HexText({ASN1_STRING_get0_data(data), static_cast<size_t>(ASN1_STRING_length(data))});
  }
  std::string text = OpenSsl::BioText(bio.get());
  std::ranges::replace(text, '\n', ' ');
  while (text.ends_with(' ')) text.pop_back();
  return text;
}

TimeLeft DaysUntil(const ASN1_TIME* time) {
  TimeLeft left;
  // The null start means now. Twelve hours ago gives 0 days and -43200 seconds, so days alone
  // cannot tell past from future.
  ASN1_TIME_diff(&left.days, &left.seconds, nullptr, time);
  return left;
}

}  // namespace CertInspect
