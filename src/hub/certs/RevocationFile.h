#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hub/certs/Pem.h"

// What the revocation-list file holds, for telling the operator when a list runs out. The transport reads the file
// on its own, each time it sets up TLS.
namespace CertStore {

// How a line about a list ends when the list runs out within a day: the time an operator has to fetch the CA's next.
inline constexpr char kListDueWithinADay[] =
    " - DUE WITHIN A DAY: from then on every certificate from this issuer is refused until the CA's next CRL is "
    "installed";

struct RevocationListDates {
  std::string issuer;                                               // on one line: "CN=Site CA"
  std::optional<std::chrono::system_clock::time_point> nextUpdate;  // none: the list never runs out
};

struct RevocationFile {
  bool present = false;  // there is a file, so the hub checks revocation
  // One for each CA, the one of its lists that runs longest; empty for a file that holds no list: the hub does not
  // listen then.
  std::vector<RevocationListDates> lists;
  // For a file that holds no list, what it holds: "it holds the certificate of the CA "CN=Site CA""; see below.
  std::string instead = {};

  // The list whose next update comes first; null when none has one.
  const RevocationListDates* Soonest() const;
};

RevocationFile ReadRevocationFile(const std::string& path);

// What a revocation-list file that holds no list holds instead, as a clause: "it is empty", "it holds the certificate
// of the CA "CN=Site CA"", often saved there in place of the list.
std::string NoListText(std::string_view content);

// What to do about such a file; `path` is the file as the reader knows it.
std::string NoListFix(std::string_view content, const std::string& path);

// A file in the certificate folder, other than the revocation-list file, that holds revocation lists: saved under
// another name, as a CA names it, the hub does not read it, and a revoked device still joins.
struct UnreadRevocationList {
  std::string path;
  std::string stamp;                 // as `FileStamp` gives it, to tell a changed file
  std::vector<std::string> issuers;  // the CA of each list, on one line
  size_t revoked = 0;                // certificates, in all its lists

  // "./certs/ca-crl.pem holds a revocation list from "CN=Site CA" (1 certificate revoked), but the hub reads
  // revocation lists only from ./certs/issuer-crl.pem"
  std::string Text(const std::string& listPath) const;
  // The command that puts it where the hub reads it; `listPresent`: a file is there already, perhaps the older list.
  std::string Fix(const std::string& listPath, bool listPresent) const;
};

// Each file that a search read, by path, with its change stamp and the lists it held, if any.
struct LookedAtFile {
  std::string changeStamp;  // as `FileChangeStamp` gives it
  std::optional<UnreadRevocationList> list;
};
using LookedAtFiles = std::map<std::string, LookedAtFile>;

// Looks in the folder of `listPath` and in its cert1/issuer/, at files named as revocation lists, certificates or
// keys are: .crl, .pem and .der. A file that `looked` holds unchanged is not read again, as a large CA's list takes a
// good part of a second to parse and the hub looks every few seconds; `looked` is then what this search saw.
std::vector<UnreadRevocationList> FindUnreadRevocationLists(const std::string& listPath, LookedAtFiles& looked);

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

// A CA of the chains that the hub trusts, and the lists of the file that name it.
struct IssuerLists {
  std::string issuer;  // on one line: "CN=Site CA"
  std::vector<ListDates> lists;
  // The CA that issued it, on one line, where the hub holds that CA and it leads to one that the hub trusts (or is
  // one): that CA's list is read for this one. Empty for the top of every chain through it.
  std::string above = {};
  // The CA of the hub's chains whose list, with its signature, names this one, on one line; empty when none does.
  std::string revokedBy = {};
  // The hub trusts it itself (it is one of the issuers), rather than only through a CA above it.
  bool trusted = false;
  // The file holds a delta list of it, which the hub leaves unread.
  bool hasDeltaList = false;

  // Revoked by the CA above it: the hub refuses every device below it, also where it trusts this CA itself.
  bool Revoked() const { return !above.empty() && !revokedBy.empty(); }
  ListVerdict Verdict(std::chrono::system_clock::time_point now) const;
  // Whether its devices, and those of the CAs below it, are refused for its lists.
  bool KeepsOut(std::chrono::system_clock::time_point now) const {
    return Revoked() || Verdict(now) != ListVerdict::current;
  }
  // The verdict may be the clock's fault: a list issued after it, or one so long past its next update that the CA
  // would by then have issued the next.
  bool ClockSuspect(std::chrono::system_clock::time_point now) const;
  // The list that the verdict rests on; null for `none`.
  const ListDates* Judged(std::chrono::system_clock::time_point now) const;
};

struct IssuerRevocation {
  std::vector<IssuerLists> issuers;       // one for each distinct CA, in the order given
  std::vector<std::string> otherIssuers;  // CAs of lists in the file that the hub does not trust

  // OpenSSL checks every certificate of a device's chain against the list of the CA that issued it, up to the CA
  // that the hub trusts: a device of `issuer` gets in only while it and every CA above it has a current list. The
  // first of them, from `issuer` up, that has none; null when all have.
  const IssuerLists* KeptOutBy(const IssuerLists& issuer, std::chrono::system_clock::time_point now) const;
};

// Matches the lists to the CAs `cas` as OpenSSL does, by name, and checks their signatures with the CAs' keys. Each
// CA is linked to the CA of `cas` that issued it. Those named as in `trusted`, the hub's issuers, are marked so.
IssuerRevocation ListsOfIssuers(const RevocationLists& lists, const CertificateList& cas,
                                const CertificateList& trusted = {});

// "\"CN=A\", \"CN=B\" and \"CN=C\"".
std::string QuotedNameList(const std::vector<std::string>& names);

// Why the devices of a CA are refused, for one revoked or with a verdict other than `current`: "there is no revocation
// list from "CN=Site CA" in issuer-crl.pem, a CA that the hub trusts, so the hub refuses every device of that CA or of
// a CA below it
// ("unable to get certificate CRL")". The text names what the clock says where the dates make it a suspect.
std::string ListRefusalText(const IssuerLists& issuer, std::chrono::system_clock::time_point now,
                            const std::vector<std::string>& otherIssuers = {});

// What to do about it; `path` is the revocation-list file as the reader knows it.
std::string ListRefusalFix(const IssuerLists& issuer, std::chrono::system_clock::time_point now,
                           const std::string& path);

}  // namespace CertStore
