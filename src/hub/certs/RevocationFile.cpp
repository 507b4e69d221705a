/*
 * Reads certificate revocation lists with OpenSSL and turns them into dates, verdicts and
 * sentences for an operator. ReadRevocationFile sums up one file: the longest-running list of each
 * CA, or a clause on what the file holds instead. ListsOfIssuers sorts parsed lists under the CAs
 * that they name and links each CA to its signer; Judged, Verdict and KeptOutBy then work on those
 * records alone, with the time passed in, and ListRefusalText and ListRefusalFix put the outcome
 * into words. Give one `now` to the calls about one CA, or verdict and wording may differ.
 * FindUnreadRevocationLists looks for lists saved elsewhere and keeps its memory between searches
 * in the caller's map.
 */
#include "hub/certs/RevocationFile.h"

#include <openssl/asn1.h>
#include <openssl/err.h>
#include <openssl/x509.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "common/CertText.h"
#include "common/OpenSslHandles.h"
#include "common/Text.h"
#include "common/TimeText.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/Messages.h"
#include "hub/certs/Pem.h"
#include "platform/FileReading.h"
#include "platform/Files.h"

namespace CertStore {
namespace {

// The null test matters: ASN1_TIME_to_tm takes a null time to mean the present, which would give a
// list without a next update one that has just come. The parts are in UTC, hence timegm and not
// mktime. A missing or unreadable time comes back empty, which InDates takes as no limit on that
// side.
std::optional<std::chrono::system_clock::time_point> TimeOf(const ASN1_TIME* time) {
  std::tm parts{};
  if (!time || ASN1_TIME_to_tm(time, &parts) != 1) return std::nullopt;
  return std::chrono::system_clock::from_time_t(timegm(&parts));
}

// Of two lists from one CA, as when a new list is added to a file that still holds the old one, OpenSSL checks
// against one that is current; so the CA's devices are refused only once the last of its lists has run out.
bool RunsLonger(const RevocationListDates& list, const RevocationListDates& than) {
  // No next update means that the list never runs out, so nothing outlasts such a `than`, and a
  // `list` without one outlasts any dated `than`. Equal dates give false, so the caller keeps the
  // list that it met first.
  if (!than.nextUpdate) return false;
  return !list.nextUpdate || *list.nextUpdate > *than.nextUpdate;
}

using Clock = std::chrono::system_clock;

// OpenSSL refuses a list from the second of its next update on.
bool InDates(const ListDates& list, Clock::time_point now) {
  // The start counts as inside and the end as outside: a list of 10:00:00 to 12:00:00 is in its
  // dates at 10:00:00 and out of them at 12:00:00. A missing date leaves its side open.
  return (!list.lastUpdate || *list.lastUpdate <= now) && (!list.nextUpdate || now < *list.nextUpdate);
}

// A list without an issue date is never the later one, while a dated list beats an undated one.
// Equal dates give false, which lets Judged keep the earlier of the two in the file.
bool IssuedLater(const ListDates& list, const ListDates& than) {
  return list.lastUpdate && (!than.lastUpdate || *list.lastUpdate > *than.lastUpdate);
}

std::string When(Clock::time_point time) { return DateTimeText(Clock::to_time_t(time), /*withSeconds=*/false); }

// A list so far past its next update that the CA would by then have issued the one after it, by this clock: the
// clock may be what is wrong.
bool LongPast(const ListDates& list, Clock::time_point now) {
  if (!list.nextUpdate) return false;
  // The list's own period stands for how often the CA issues. One issued on 1 June and due on 8
  // June has a span of 7 days, so it is long past only after 15 June. The floor of one day keeps
  // an hourly list from casting doubt on the clock after a single missed hour.
  const Clock::duration span =
      list.lastUpdate ? std::max<Clock::duration>(*list.nextUpdate - *list.lastUpdate, std::chrono::days(1))
                      : Clock::duration(std::chrono::days(1));
  return now - *list.nextUpdate > span;
}

// The lists in a file other than the revocation-list file, if it holds any; `read`: whether it could be read.
std::optional<UnreadRevocationList> ReadUnreadList(const std::string& path, bool& read) {
  constexpr uint64_t kLargestList = 16 << 20;
  std::string content;
  // A file that can't be read and one without a list both return nothing; `read` tells them apart,
  // so that FindUnreadRevocationLists remembers the second and tries the first again.
  read = ReadRegularFile(path, content, kLargestList) == ReadFailure::none;
  if (!read) return std::nullopt;
  const RevocationLists lists = ParseRevocationLists(content);
  // Parsing may leave errors in the thread's OpenSSL queue, where a later call on this thread
  // could take them for its own.
  ERR_clear_error();
  if (lists.empty()) return std::nullopt;
  UnreadRevocationList unread{path, FileStamp(path), {}, 0};
  for (const OpenSsl::CrlPtr& list : lists) {
    std::string issuer = NameText(X509_CRL_get_issuer(list.get()));
    // Each issuer is named once, in the order met, while `revoked` below adds up the entries of
    // all the lists, several from one CA included.
    if (std::ranges::find(unread.issuers, issuer) == unread.issuers.end()) unread.issuers.push_back(issuer);
    const STACK_OF(X509_REVOKED)* revoked = X509_CRL_get_REVOKED(list.get());
    // A list that revokes nothing may have no stack at all. sk_X509_REVOKED_num gives -1 for null,
    // which the cast to size_t would turn into a huge count.
    unread.revoked += revoked ? static_cast<size_t>(sk_X509_REVOKED_num(revoked)) : 0;
  }
  return unread;
}

}  // namespace

std::string QuotedNameList(const std::vector<std::string>& names) {
  std::string text;
  for (size_t index = 0; index < names.size(); ++index) {
    // The test for the first name comes before the one for the last, so a single name, which is
    // both, gets no " and ".
    text += (index == 0 ? "" : index + 1 == names.size() ? " and " : ", ") + Quoted(names[index]);
  }
  return text;
}

// The result points into `lists`, so it holds only until that vector changes. It is null just when
// there are no lists.
const ListDates* IssuerLists::Judged(Clock::time_point now) const {
  // As OpenSSL picks: a list in its dates before one outside them, then the one issued last.
  const ListDates* judged = nullptr;
  for (const ListDates& list : lists) {
    // With A running 1 to 8 June and B 8 to 15 June, on 10 June B wins by its dates. With B
    // running 12 to 19 June instead, both are outside on 10 June, and B wins as the one issued
    // later, so the verdict is notYetValid and not expired. The signature has no part in the
    // choice; Verdict looks at it afterwards.
    const bool better = !judged || (InDates(list, now) && !InDates(*judged, now)) ||
                        (InDates(list, now) == InDates(*judged, now) && IssuedLater(list, *judged));
    if (better) judged = &list;
  }
  return judged;
}

ListVerdict IssuerLists::Verdict(Clock::time_point now) const {
  const ListDates* list = Judged(now);
  if (!list) return ListVerdict::none;
  // This test must come before the next: once the issue date is known not to lie ahead, a list
  // outside its dates can only be past its next update. ListRefusalText relies on that when it
  // reads `nextUpdate` for an expired list.
  if (list->lastUpdate && *list->lastUpdate > now) return ListVerdict::notYetValid;
  if (!InDates(*list, now)) return ListVerdict::expired;
  // The signature is looked at last, so a list that is both expired and signed by another key is
  // told as expired.
  return list->signedByIssuer ? ListVerdict::current : ListVerdict::badSignature;
}

bool IssuerLists::ClockSuspect(Clock::time_point now) const {
  const ListVerdict verdict = Verdict(now);
  // An expired verdict means that Judged found a list, so its result can be dereferenced here.
  return verdict == ListVerdict::notYetValid || (verdict == ListVerdict::expired && LongPast(*Judged(now), now));
}

// Works in three passes: gather the distinct CAs, link each to its signer and see whether that
// signer revoked it, then hand out the lists. No clock enters; the dates are stored for Verdict to
// judge later.
IssuerRevocation ListsOfIssuers(const RevocationLists& lists, const CertificateList& cas,
                                const CertificateList& trusted) {
  IssuerRevocation revocation;
  // These pointers are borrowed from `cas`. Entry N here belongs to `revocation.issuers[N]`, and
  // the passes below use one index for both, so the two vectors must grow together.
  std::vector<X509*> authorities;  // the first certificate of each CA, by name as OpenSSL matches lists
  for (const OpenSsl::X509Ptr& ca : cas) {
    const auto same = std::ranges::find_if(authorities, [&](const X509* known) {
      return X509_NAME_cmp(X509_get_subject_name(known), X509_get_subject_name(ca.get())) == 0;
    });
    if (same != authorities.end()) continue;
    authorities.push_back(ca.get());
    revocation.issuers.push_back({NameText(X509_get_subject_name(ca.get())), {}});
    revocation.issuers.back().trusted = std::ranges::any_of(trusted, [&](const OpenSsl::X509Ptr& issuer) {
      return X509_NAME_cmp(X509_get_subject_name(issuer.get()), X509_get_subject_name(ca.get())) == 0;
    });
  }
  // A chain ends at the first CA that the hub trusts, but that CA is checked against the list of one above it that
  // the hub holds too.
  for (size_t index = 0; index < authorities.size(); ++index) {
    X509* ca = authorities[index];
    // A self-signed CA would be found as its own signer and be linked to itself, and KeptOutBy
    // would then go round on it until its bound.
    if (IsSelfSigned(ca)) continue;
    const auto signer = std::ranges::find_if(authorities, [ca](X509* other) { return SignedBy(ca, other); });
    if (signer == authorities.end()) continue;
    revocation.issuers[index].above = NameText(X509_get_subject_name(*signer));
    // The signer's list counts only if it is a full one, names that signer and verifies with its
    // key. X509_CRL_get0_by_cert answers 1 for a revoked certificate but 2 for an entry that takes
    // it off the list again, so the test is for exactly 1.
    const bool revoked = std::ranges::any_of(lists, [&](const OpenSsl::CrlPtr& list) {
      X509_REVOKED* entry = nullptr;
      return !IsDeltaList(list.get()) &&
             X509_NAME_cmp(X509_CRL_get_issuer(list.get()), X509_get_subject_name(*signer)) == 0 &&
             X509_CRL_verify(list.get(), X509_get0_pubkey(*signer)) == 1 &&
             X509_CRL_get0_by_cert(list.get(), &entry, ca) == 1;
    });
    if (revoked) revocation.issuers[index].revokedBy = NameText(X509_get_subject_name(*signer));
  }
  for (const OpenSsl::CrlPtr& list : lists) {
    const X509_NAME* name = X509_CRL_get_issuer(list.get());
    if (IsDeltaList(list.get())) {  // as the handshake leaves it unread
      for (size_t index = 0; index < authorities.size(); ++index) {
        if (X509_NAME_cmp(X509_get_subject_name(authorities[index]), name) == 0) {
          revocation.issuers[index].hasDeltaList = true;
        }
      }
      // A delta list goes no further: it is not stored among the CA's lists, so a CA with nothing
      // else gets the verdict `none`, and `hasDeltaList` lets the texts say why.
      continue;
    }
    bool known = false;
    for (size_t index = 0; index < authorities.size(); ++index) {
      if (X509_NAME_cmp(X509_get_subject_name(authorities[index]), name) != 0) continue;
      known = true;
      // A renewed CA certificate may carry the same name and key; any certificate of that name that signed it counts.
      const bool signedByIssuer = std::ranges::any_of(cas, [&](const OpenSsl::X509Ptr& ca) {
        return X509_NAME_cmp(X509_get_subject_name(ca.get()), name) == 0 &&
               X509_CRL_verify(list.get(), X509_get0_pubkey(ca.get())) == 1;
      });
      // A list with a wrong signature is stored too, so that the CA is told as having a bad
      // signature and not as having no list.
      revocation.issuers[index].lists.push_back(
          {TimeOf(X509_CRL_get0_lastUpdate(list.get())), TimeOf(X509_CRL_get0_nextUpdate(list.get())), signedByIssuer});
    }
    if (known) continue;
    // No CA of `cas` has this name. Several lists from one such issuer add its text once.
    if (std::string text = NameText(name);
        std::ranges::find(revocation.otherIssuers, text) == revocation.otherIssuers.end()) {
      revocation.otherIssuers.push_back(std::move(text));
    }
  }
  // X509_CRL_verify with a key that doesn't match, an expected outcome above, leaves its error in
  // the queue.
  ERR_clear_error();
  return revocation;
}

// Goes up from `issuer` by the names in `above` and returns the first CA that keeps its devices
// out. If an issuing CA has a current list and the policy CA above it has none, the policy CA is
// returned. The result is `issuer` itself or points into `issuers`, so it must not outlive them.
const IssuerLists* IssuerRevocation::KeptOutBy(const IssuerLists& issuer, Clock::time_point now) const {
  const IssuerLists* link = &issuer;
  // The links were made from certificates that sign one another, so they end; the bound keeps a loop of names out.
  for (size_t step = 0; link && step <= issuers.size(); ++step) {
    // The CA is tested before its link upwards is looked at, so the top of the chain, which has an
    // empty `above`, is tested as well.
    if (link->KeepsOut(now)) return link;
    if (link->above.empty()) return nullptr;
    const auto next = std::ranges::find(issuers, link->above, &IssuerLists::issuer);
    link = next == issuers.end() ? nullptr : &*next;
  }
  return nullptr;
}

std::string ListRefusalText(const IssuerLists& issuer, Clock::time_point now,
                            const std::vector<std::string>& otherIssuers) {
  const std::string from = "the revocation list from " + Quoted(issuer.issuer);
  // Null when the CA has no lists. The cases below that dereference it are reached only when
  // Verdict has judged a list.
  const ListDates* list = issuer.Judged(now);
  // A CA's list is read for the certificates that it issued, CAs among them: without it none below verifies.
  constexpr char kEvery[] = "every device of that CA or of a CA below it";
  // Trusted beside the CA above it, a CA is still checked against that one's list.
  const std::string whose =
      issuer.trusted || issuer.above.empty() ? ", a CA that the hub trusts" : ", a CA below one that the hub trusts";
  // Revocation comes before the verdict, as in KeepsOut: a revoked CA is refused even where its
  // own list is current.
  if (issuer.Revoked()) {
    return Quoted(issuer.issuer) + whose + ", is revoked by the list from " + Quoted(issuer.revokedBy) +
           ", so the hub refuses " + kEvery + " (\"certificate revoked\")";
  }
  switch (issuer.Verdict(now)) {
    case ListVerdict::none:
      return "there is no revocation list from " + Quoted(issuer.issuer) + " in issuer-crl.pem" + whose +
             (issuer.hasDeltaList ? " (only a delta list, which the hub does not read)" : "") +
             ", so the hub refuses " + kEvery + " (\"unable to get certificate CRL\")" +
             (otherIssuers.empty() ? std::string()
                                   : "; the file's other lists are from " + QuotedNameList(otherIssuers) +
                                         ", of which the hub holds no CA certificate");
    case ListVerdict::notYetValid:
      // Verdict gives notYetValid only for a list whose issue date is set, so `lastUpdate` has a
      // value here.
      return from + " was issued on " + When(*list->lastUpdate) +
             ", later than this computer's clock, which says it is " + When(now) + ": the hub refuses " + kEvery +
             " (\"CRL is not yet valid\"). The clock is most likely behind";
    case ListVerdict::expired:
      return from + " was due for its next update on " + When(*list->nextUpdate) +
             ": the hub refuses every device that connects, of that CA or of a CA below it (\"CRL has expired\")" +
             (LongPast(*list, now) ? ". That is long ago by this computer's clock, which says it is " + When(now) +
                                         ": if the clock is ahead, the list may still be current"
                                   : std::string());
    case ListVerdict::badSignature:
      return from + " does not carry the signature of that CA's key, so the hub refuses " + kEvery +
             " (\"CRL signature failure\")";
    case ListVerdict::current:
      break;
  }
  // Reached for a CA that is not revoked and has a current list: there is no refusal to explain,
  // and the text is empty.
  return {};
}

std::string ListRefusalFix(const IssuerLists& issuer, Clock::time_point now, const std::string& path) {
  constexpr char kTakenUp[] = " The hub takes it up within 5 seconds.";
  constexpr char kSetClock[] = "Set this computer's date and time (and keep it synchronised, e.g. with NTP)";
  // Tested first, as in ListRefusalText, so that cause and remedy match. A newer list from this CA
  // would not help, since it is the CA above that revokes it.
  if (issuer.Revoked()) {
    return "Give the devices below " + Quoted(issuer.issuer) +
           " certificates from a CA that is not revoked, and the hub too where its own certificate is below it.";
  }
  switch (issuer.Verdict(now)) {
    case ListVerdict::none:
      return std::string("Add the ") + (issuer.hasDeltaList ? "full, current" : "current") + " revocation list of " +
             Quoted(issuer.issuer) + " to " + path +
             " (the file may hold the lists of several CAs), or remove the file to stop checking revocation." +
             kTakenUp;
    case ListVerdict::notYetValid:
      return std::string(kSetClock) + ". If the clock is right, the CA's clock is wrong: have it issue the list again.";
    case ListVerdict::expired:
      // The advice about the clock is added only when LongPast holds, the same test by which
      // ListRefusalText mentions the clock, so the two texts agree.
      return "Copy your Certificate Authority's current list over " + path +
             ", or remove the file to stop checking revocation." + kTakenUp +
             (LongPast(*issuer.Judged(now), now) ? " If this computer's clock is wrong, set it first (and keep it "
                                                   "synchronised, e.g. with NTP): by the true date the list may "
                                                   "be current."
                                                 : std::string());
    case ListVerdict::badSignature:
      return "Copy over " + path + " the list that " + Quoted(issuer.issuer) +
             " issued with the key of its certificate that the hub trusts, or remove the file." + kTakenUp;
    case ListVerdict::current:
      break;
  }
  return {};
}

const RevocationListDates* RevocationFile::Soonest() const {
  const RevocationListDates* soonest = nullptr;
  for (const RevocationListDates& list : lists) {
    // `soonest` is only ever set to a list that has a next update, so dereferencing its date needs
    // no test. On equal dates the first list stays.
    if (list.nextUpdate && (!soonest || *list.nextUpdate < *soonest->nextUpdate)) soonest = &list;
  }
  return soonest;
}

// Expects content in which no list was found and doesn't look for one itself. The order of the
// tests decides the answer: content that parses as a certificate is told as one even if it also
// holds a private key.
std::string NoListText(std::string_view content) {
  if (content.find_first_not_of(" \t\r\n") == std::string_view::npos) return "it is empty";
  if (const OpenSsl::X509Ptr certificate = ParseCertificate(content)) {
    const std::string name = Quoted(NameText(X509_get_subject_name(certificate.get())));
    // X509_check_ca has several nonzero answers for the different ways in which a certificate can
    // count as a CA, old self-signed ones without extensions among them, so the test is against 0
    // and not for 1.
    const bool ca = X509_check_ca(certificate.get()) != 0;
    ERR_clear_error();
    return ca ? "it holds the certificate of the CA " + name + ", not its revocation list"
              : "it holds the certificate " + name + ", not a revocation list";
  }
  ERR_clear_error();
  if (ParseRequest(content)) return "it holds a certificate signing request, not a revocation list";
  ERR_clear_error();
  // The end of the PEM header line is enough to match plain, encrypted, RSA and EC keys alike. A
  // key in DER form has no such line and falls through to the general answer.
  if (content.find("PRIVATE KEY-----") != std::string_view::npos)
    return "it holds a private key, not a revocation list";
  return "it holds no revocation list (CRL) in PEM or DER form";
}

std::string NoListFix(std::string_view content, const std::string& path) {
  const std::string fix =
      "Copy your Certificate Authority's revocation list (a CRL: openssl ca -gencrl makes one, "
      "the manual, section 8) over " +
      path +
      ", in PEM or DER form, or remove the file to stop "
      "checking revocation.";
  // The CA's certificate is what the hub trusts, and it comes with the CA's response.
  const OpenSsl::X509Ptr certificate = ParseCertificate(content);
  ERR_clear_error();
  return certificate ? fix +
                           " A CA's certificate is not needed there: the hub keeps the CAs it trusts in "
                           "cert1/issuer/iss-1.pem and iss-2.pem."
                     : fix;
}

std::string UnreadRevocationList::Text(const std::string& listPath) const {
  return path + " holds " + (issuers.size() == 1 ? "a revocation list" : "revocation lists") + " from " +
         QuotedNameList(issuers) + " (" + std::to_string(revoked) + (revoked == 1 ? " certificate" : " certificates") +
         " revoked), but the hub reads revocation lists only from " + listPath;
}

std::string UnreadRevocationList::Fix(const std::string& listPath, bool listPresent) const {
  // Absolute paths let the command work from whatever folder the operator's shell is in.
  const std::string from = ShellWord(AbsolutePath(path));
  const std::string to = ShellWord(AbsolutePath(listPath));
  if (!listPresent) {
    return "Move it there: mv " + from + " " + to + ". The hub takes it up within 5 seconds.";
  }
  // Which of the two lists is newer isn't compared here, so the advice leaves that to the operator
  // and, unlike the case above, doesn't simply move the file over the other.
  return "If it is the newer list, copy it over that file: cp " + from + " " + to +
         " (the hub takes it up within 5 seconds); else move it out of the certificate folder.";
}

std::vector<UnreadRevocationList> FindUnreadRevocationLists(const std::string& listPath, LookedAtFiles& looked) {
  constexpr size_t kMostFiles = 64;  // looked at, in each folder
  const std::filesystem::path folder = std::filesystem::path(listPath).parent_path();
  std::vector<UnreadRevocationList> found;
  LookedAtFiles seen;
  for (const std::filesystem::path& place : {folder, folder / "cert1" / "issuer"}) {
    // With an error code given, a folder that is missing or can't be opened yields an empty walk
    // instead of an exception, so a hub without cert1/issuer is no special case.
    std::error_code error;
    size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(place, error)) {
      const std::string name = entry.path().filename().string();
      const bool named = name.ends_with(".crl") || name.ends_with(".pem") || name.ends_with(".der");
      std::error_code unknown;
      // The count goes up last, so only regular files with a fitting name use up the 64 places of
      // a folder; the revocation-list file itself takes one if it is there, as it is left out only
      // afterwards.
      if (!named || !entry.is_regular_file(unknown) || ++count > kMostFiles) continue;
      const std::string path = (place / name).generic_string();
      // Compares the files and not their names, so a link to the revocation-list file is left out
      // too. Where that file doesn't exist the call fails and gives false, and the search goes on
      // with this one.
      if (std::filesystem::equivalent(path, listPath, unknown)) continue;
      // Taken before the file is read: if the file changes during the read, the stored stamp is
      // the old one and the next search reads it again.
      const std::string changeStamp = FileChangeStamp(path);
      const auto known = looked.find(path);
      bool read = true;
      // Moving the entry out of `looked` is fine because the whole map is replaced at the end.
      // `read` stays true for a remembered file, so it is carried over into `seen`.
      LookedAtFile file = known != looked.end() && known->second.changeStamp == changeStamp
                              ? std::move(known->second)
                              : LookedAtFile{changeStamp, ReadUnreadList(path, read)};
      // Copied, not moved, because `file` goes into `seen` with its list for the next search.
      if (file.list) found.push_back(*file.list);
      // One that could not be read is tried again: a chown or chmod leaves its stamp as it was.
      if (read) seen.emplace(path, std::move(file));
    }
  }
  // Only what this search saw is kept, so files that were deleted or renamed drop out of the
  // memory.
  looked = std::move(seen);
  // A directory walk has no set order; sorting by path keeps the result the same from one search
  // to the next.
  std::ranges::sort(found, {}, &UnreadRevocationList::path);
  return found;
}

RevocationFile ReadRevocationFile(const std::string& path) {
  RevocationFile file;
  std::string content;
  const ReadFailure failure = path.empty() ? ReadFailure::absent : ReadRegularFile(path, content);
  // A file that is there but can't be read still counts as present; `instead` then gives the
  // reason.
  file.present = failure != ReadFailure::absent;
  // The CA of each of `file.lists`, matched as OpenSSL matches a list to a CA: names that print apart may be one.
  std::vector<OpenSsl::NamePtr> issuers;
  for (const OpenSsl::CrlPtr& list : ParseRevocationLists(content)) {
    const X509_NAME* issuer = X509_CRL_get_issuer(list.get());
    RevocationListDates dates{NameText(issuer), TimeOf(X509_CRL_get0_nextUpdate(list.get()))};
    const auto same = std::ranges::find_if(
        issuers, [&](const OpenSsl::NamePtr& known) { return X509_NAME_cmp(known.get(), issuer) == 0; });
    // `issuers` and `file.lists` grow together, so the position of a known name is also that of
    // its list. For lists of one CA due on 8 and 15 June, the one of 15 June is kept, whichever
    // comes first in the file.
    if (same == issuers.end()) {
      issuers.emplace_back(X509_NAME_dup(issuer));
      file.lists.push_back(std::move(dates));
    } else if (RevocationListDates& kept = file.lists[static_cast<size_t>(same - issuers.begin())];
               RunsLonger(dates, kept)) {
      kept = std::move(dates);
    }
  }
  ERR_clear_error();
  // A failed read is reported before the content is judged, so that a file that couldn't be read
  // isn't called empty. `instead` stays empty when the file is absent or holds a list.
  if (failure == ReadFailure::notRegular) {
    file.instead = "it is not a regular file (a FIFO, a device or a folder)";
  } else if (failure != ReadFailure::none && failure != ReadFailure::absent) {
    file.instead = "the hub can't read it";
  } else if (file.present && file.lists.empty()) {
    file.instead = NoListText(content);
  }
  return file;
}

}  // namespace CertStore
