#include "hub/certs/RevocationFile.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>

#include "common/CertText.h"
#include "common/OpenSslHandles.h"
#include "hub/certs/Pem.h"
#include "platform/FileReading.h"

namespace CertStore {
namespace {

std::optional<std::chrono::system_clock::time_point> TimeOf(const ASN1_TIME* time) {
  std::tm parts{};
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// Of two lists from one CA, as when a new list is added to a file that still holds the old one, OpenSSL checks
// against one that is current; so the CA's devices are refused only once the last of its lists has run out.
bool RunsLonger(const RevocationListDates& list, const RevocationListDates& than) {
  if (!than.nextUpdate) return false;
  return !list.nextUpdate || *list.nextUpdate > *than.nextUpdate;
}

}  // namespace

const RevocationListDates* RevocationFile::Soonest() const {
  const RevocationListDates* soonest = nullptr;
  for (const RevocationListDates& list : lists) {
    if (list.nextUpdate && (!soonest || *list.nextUpdate < *soonest->nextUpdate)) soonest = &list;
  }
  return soonest;
}

RevocationFile ReadRevocationFile(const std::string& path) {
  RevocationFile file;
  std::string content;
  file.present = !path.empty() && ReadRegularFile(path, content) != ReadFailure::absent;
  // The CA of each of `file.lists`, matched as OpenSSL matches a list to a CA: names that print apart may be one.
  std::vector<OpenSsl::NamePtr> issuers;
  for (const OpenSsl::CrlPtr& list : ParseRevocationLists(content)) {
    const X509_NAME* issuer = X509_CRL_get_issuer(list.get());
    RevocationListDates dates{NameText(issuer), TimeOf(X509_CRL_get0_nextUpdate(list.get()))};
    const auto same = std::ranges::find_if(
        issuers, [&](const OpenSsl::NamePtr& known) { return X509_NAME_cmp(known.get(), issuer) == 0; });
    if (same == issuers.end()) {
      issuers.emplace_back(X509_NAME_dup(issuer));
      file.lists.push_back(std::move(dates));
    } else if (RevocationListDates& kept = file.lists[static_cast<size_t>(same - issuers.begin())];
               RunsLonger(dates, kept)) {
      kept = std::move(dates);
    }
  }
  ERR_clear_error();
  return file;
}

}  // namespace CertStore
