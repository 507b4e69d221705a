#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hub/certs/Pem.h"

// What the revocation-list file holds, for telling the operator when a list runs out. The transport reads the file
// on its own, each time it sets up TLS.
namespace CertStore {

struct RevocationListDates {
  std::string issuer;                                               // on one line: "CN=Site CA"
  std::optional<std::chrono::system_clock::time_point> nextUpdate;  // none: the list never runs out
};

struct RevocationFile {
  bool present = false;  // there is a file, so the hub checks revocation
  // One for each CA, the one of its lists that runs longest; empty for a file that holds no list: the hub does not
  // listen then.
  std::vector<RevocationListDates> lists;

  // The list whose next update comes first; null when none has one.
  const RevocationListDates* Soonest() const;
};

RevocationFile ReadRevocationFile(const std::string& path);

// One list that names a CA the hub trusts.
struct ListDates {
  std::optional<std::chrono::system_clock::time_point> lastUpdate;
  std::optional<std::chrono::system_clock::time_point> nextUpdate;  // none: the list never runs out
  bool signedByIssuer = false;                                      // that CA's key signed it
};

// With a revocation-list file, OpenSSL refuses every device of a CA unless the file holds a current list that the CA
// signed: no list ("unable to get certificate CRL"), one issued after the clock's time, one past its next update or
// one with a signature of another key all keep that CA's devices out.
enum class ListVerdict { current, none, notYetValid, expired, badSignature };

// A CA that the hub trusts, and the lists of the file that name it.
struct IssuerLists {
  std::string issuer;  // on one line: "CN=Site CA"
  std::vector<ListDates> lists;

  ListVerdict Verdict(std::chrono::system_clock::time_point now) const;
  // The verdict may be the clock's fault: a list issued after it, or one so long past its next update that the CA
  // would by then have issued the next.
  bool ClockSuspect(std::chrono::system_clock::time_point now) const;
  // The list that the verdict rests on; null for `none`.
  const ListDates* Judged(std::chrono::system_clock::time_point now) const;
};

struct IssuerRevocation {
  std::vector<IssuerLists> issuers;       // one for each distinct trusted CA, in the order given
  std::vector<std::string> otherIssuers;  // CAs of lists in the file that the hub does not trust
};

// Matches the lists to the CAs as OpenSSL does, by name, and checks their signatures with the CAs' keys.
IssuerRevocation ListsOfIssuers(const RevocationLists& lists, const CertificateList& issuers);

// "\"CN=A\", \"CN=B\" and \"CN=C\"".
std::string QuotedNameList(const std::vector<std::string>& names);

// Why the devices of a CA are refused, for a verdict other than `current`: "there is no revocation list from "CN=Site
// CA" in issuer-crl.pem, a CA that the hub trusts, so the hub refuses every device of that CA ("unable to get
// certificate CRL")". The text names what the clock says where the dates make it a suspect.
std::string ListRefusalText(const IssuerLists& issuer, std::chrono::system_clock::time_point now,
                            const std::vector<std::string>& otherIssuers = {});

// What to do about it; `path` is the revocation-list file as the reader knows it.
std::string ListRefusalFix(const IssuerLists& issuer, std::chrono::system_clock::time_point now,
                           const std::string& path);

}  // namespace CertStore
