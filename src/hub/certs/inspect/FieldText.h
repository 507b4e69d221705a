#pragma once

#include <string>

#include "common/OpenSslHandles.h"

// How the inspector shows the parts of certificates, requests and keys. What cannot be read shows as "?".
namespace CertInspect {

// "ECDSA P-256 (prime256v1, 256-bit)", "RSA 2048-bit".
std::string KeyText(const EVP_PKEY* key);

// "2027-Mar-05 09:14:00 UTC".
std::string TimeText(const ASN1_TIME* time);

std::string SerialNumberText(const X509* certificate);
std::string AlgorithmText(int nid);

// "X509v3 Basic Constraints (2.5.29.19), critical".
std::string ExtensionName(X509_EXTENSION* extension);
std::string ExtensionValue(X509_EXTENSION* extension);

// The distance from now to a time: both parts are negative for one in the past.
struct TimeLeft {
  int days = 0;
  int seconds = 0;

  bool HasPassed() const { return days < 0 || seconds < 0; }
  bool IsAhead() const { return days > 0 || seconds > 0; }
};

TimeLeft DaysUntil(const ASN1_TIME* time);

}  // namespace CertInspect
