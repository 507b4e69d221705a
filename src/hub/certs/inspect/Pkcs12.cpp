/*
 * Opens a .pfx file with an empty password or with none, but only after a walk over its structure
 * has bounded the work of opening it. AddPkcs12 has Pkcs12Check read the MAC, the safes and their
 * bags; a refusal there becomes a failed item, and PKCS12_parse is not reached. The same walk
 * counts certificates and weighs keys, so ContentsFit can tell whether there is room before
 * anything is opened for good. The checks and the new items share one Findings, which keeps the
 * iteration total.
 */
#include "hub/certs/inspect/Pkcs12.h"

#include "common/Text.h"
#include "hub/certs/inspect/BlockItems.h"

namespace CertInspect {
namespace {

constexpr uint64_t kMaxIterations = 100000;
// Bounds the sum where kMaxIterations bounds one derivation. Three derivations of 80000 each pass
// the single limit, but the running total goes 80000, 160000, 240000, and the third is refused.
constexpr uint64_t kMaxTotalIterations = 200000;
constexpr int kMaxSafeDepth = 3;

// PKCS#12 derives different keys from an empty password and from none.
constexpr const char* kEmptyPasswords[] = {"", nullptr};

using Bags = STACK_OF(PKCS12_SAFEBAG);
void FreeBags(Bags* bags) { sk_PKCS12_SAFEBAG_pop_free(bags, PKCS12_SAFEBAG_free); }
void FreeSafes(STACK_OF(PKCS7) * safes) { sk_PKCS7_pop_free(safes, PKCS7_free); }

using BagsPtr = OpenSsl::Handle<Bags, FreeBags>;
using SafesPtr = OpenSsl::Handle<STACK_OF(PKCS7), FreeSafes>;
using PbeParametersPtr = OpenSsl::Handle<PBEPARAM, PBEPARAM_free>;
using Pbes2ParametersPtr = OpenSsl::Handle<PBE2PARAM, PBE2PARAM_free>;
using Pbkdf2ParametersPtr = OpenSsl::Handle<PBKDF2PARAM, PBKDF2PARAM_free>;

// Null unless the algorithm's parameter is a SEQUENCE of that type.
template <class Handle>
Handle Unpack(const X509_ALGOR* algorithm, const ASN1_ITEM* type) {
  // The unpacked structure is a new allocation that the handle must free; the algorithm itself
  // stays with the file it belongs to.
  return Handle(static_cast<typename Handle::pointer>(ASN1_TYPE_unpack_sequence(type, algorithm->parameter)));
}

bool Is(const X509_ALGOR* algorithm, int nid) { return OBJ_obj2nid(algorithm->algorithm) == nid; }

// Reads every iteration count of a file. Each operation is false at the first refusal, which Problem then explains.
class Pkcs12Check {
 public:
  explicit Pkcs12Check(Findings& findings) : findings_(findings) {}

  // Must return true before the file goes to PKCS12_parse, which runs the derivations with
  // whatever counts the file names. It stops at the first refusal, so the counts of certificates
  // and keys are complete only after true.
  bool CheckPkcs12Limits(const PKCS12* file) {
    if (!CheckMac(file)) return false;
    // What OpenSSL can't unpack here it can't open either; passing it would report a sound file as needing a password.
    const SafesPtr safes(PKCS12_unpack_authsafes(file));
    if (!safes) return Refuse("its contents can't be read");
    for (int index = 0; index < sk_PKCS7_num(safes.get()); ++index) {
      if (!CheckSafe(sk_PKCS7_value(safes.get(), index))) return false;
    }
    return true;
  }

  const std::string& Problem() const { return problem_; }

  // Whether the limits for the whole upload leave room for the certificates and the key.
  bool ContentsFit() const {
    // One item for the file itself and one for its private key: a file with three certificates
    // asks for room for five.
    constexpr size_t kOwnAndKeyItems = 2;
    return keysFit_ && findings_.AllowItems(certificateCount_ + kOwnAndKeyItems);
  }

 private:
  // Returns false so that a check can record its reason and stop in one statement.
  bool Refuse(std::string problem) {
    problem_ = std::move(problem);
    return false;
  }

  bool CheckMac(const PKCS12* file) {
    const X509_ALGOR* algorithm = nullptr;
    const ASN1_INTEGER* iterations = nullptr;
    PKCS12_get0_mac(nullptr, &algorithm, nullptr, &iterations, file);
    // A file without a MAC leaves the algorithm null. No MAC derivation runs for it, so there is
    // nothing to limit.
    if (!algorithm) return true;
    if (!CheckPkcs12Iterations(iterations, "its integrity MAC")) return false;
    // PBMAC1 keeps the count of its derivation inside its own PBKDF2 parameters, so that one has
    // to be read as well. For the other MACs the count just checked is the one that is used.
    if (!Is(algorithm, NID_pbmac1)) return true;

    // The parameters of PBMAC1 have the shape of those of PBES2 (RFC 8018, A.4 and A.5).
    const auto scheme = Unpack<Pbes2ParametersPtr>(algorithm, ASN1_ITEM_rptr(PBE2PARAM));
    const auto derivation = scheme && Is(scheme->keyfunc, NID_id_pbkdf2)
                                ? Unpack<Pbkdf2ParametersPtr>(scheme->keyfunc, ASN1_ITEM_rptr(PBKDF2PARAM))
                                : nullptr;
    // Unreadable outer parameters, a derivation other than PBKDF2 and unreadable PBKDF2 parameters
    // all end here, since each leaves no count to check.
    if (!derivation) return Refuse("its PBMAC1 integrity MAC has parameters the inspector can't read");
    return CheckPkcs12Iterations(derivation->iter, "its PBMAC1 integrity MAC");
  }

  bool CheckSafe(PKCS7* safe) {
    if (PKCS7_type_is_data(safe)) {
      const BagsPtr bags(PKCS12_unpack_p7data(safe));
      if (!bags) return Refuse("a part of it can't be read");
      return CheckPkcs12Bags(bags.get(), 0);
    }
    // PKCS12_parse passes over parts that are neither plain data nor password-encrypted, so they
    // cost no derivation.
    if (!PKCS7_type_is_encrypted(safe)) return true;

    const PKCS7_ENCRYPT* part = safe->d.encrypted;
    if (!part || !part->enc_data || !part->enc_data->algorithm) return Refuse("an encrypted part of it can't be read");
    // Has to come before the loop below, because PKCS12_unpack_p7encdata runs the derivation in
    // order to decrypt.
    if (!CheckPkcs12Algorithm(part->enc_data->algorithm, "an encrypted part of it")) return false;
    for (const char* password : kEmptyPasswords) {
      const BagsPtr bags(PKCS12_unpack_p7encdata(safe, password, 0));
      if (bags) return CheckPkcs12Bags(bags.get(), 0);
    }
    // Neither password opens this part, so its bags can't be counted. That is no refusal:
    // OpenWithoutPassword fails on it too, and the file is then reported as needing a password.
    return true;
  }

  bool CheckPkcs12Bags(const Bags* bags, int depth) {
    for (int index = 0; index < sk_PKCS12_SAFEBAG_num(bags); ++index) {
      if (!CheckBag(sk_PKCS12_SAFEBAG_value(bags, index), depth)) return false;
    }
    return true;
  }

  bool CheckBag(const PKCS12_SAFEBAG* bag, int depth) {
    const int type = PKCS12_SAFEBAG_get_nid(bag);
    if (type == NID_certBag) ++certificateCount_;
    if (type == NID_keyBag) WeighKey(PKCS12_SAFEBAG_get0_p8inf(bag));
    if (type == NID_pkcs8ShroudedKeyBag) return CheckShroudedKey(PKCS12_SAFEBAG_get0_pkcs8(bag));
    if (type != NID_safeContentsBag) return true;
    // Bags that lie directly in a safe have depth 0. Nested contents are entered from depths 0, 1
    // and 2 and refused at 3, which bounds the recursion through CheckPkcs12Bags whatever the file
    // holds.
    if (depth >= kMaxSafeDepth) return Refuse("it nests safe contents too deeply");
    return CheckPkcs12Bags(PKCS12_SAFEBAG_get0_safes(bag), depth + 1);
  }

  bool CheckShroudedKey(const X509_SIG* key) {
    const X509_ALGOR* algorithm = nullptr;
    if (key) X509_SIG_get0(key, &algorithm, nullptr);
    if (!algorithm) return Refuse("a password-protected key in it can't be read");
    if (!CheckPkcs12Algorithm(algorithm, "a password-protected key in it")) return false;
    // The key is decrypted here only to weigh it, and the result is freed at once. A password that
    // doesn't fit gives null, which WeighKey hands on, so AllowDecoding has to accept null.
    for (const char* password : kEmptyPasswords) WeighKey(Pkcs8Ptr(PKCS8_decrypt(key, password, 0)).get());
    return true;
  }

  // Once a key doesn't fit, the flag stays false and later keys are not weighed. The walk itself
  // goes on; ContentsFit reports the outcome.
  void WeighKey(const PKCS8_PRIV_KEY_INFO* key) { keysFit_ = keysFit_ && findings_.AllowDecoding(key); }

  bool CheckPkcs12Algorithm(const X509_ALGOR* algorithm, const std::string& label) {
    if (!algorithm->parameter || ASN1_TYPE_get(algorithm->parameter) != V_ASN1_SEQUENCE) {
      return Refuse(label + " has no encryption parameters the inspector can read");
    }
    // PBES2 names its derivation in a nested structure, while the older password-based schemes
    // keep salt and count directly in a PBEPARAM. The two need different unpacking to reach the
    // count.
    if (Is(algorithm, NID_pbes2)) return CheckPbes2(algorithm, label);
    const auto parameters = Unpack<PbeParametersPtr>(algorithm, ASN1_ITEM_rptr(PBEPARAM));
    if (!parameters) return Refuse(label + " uses an encryption the inspector doesn't know");
    return CheckPkcs12Iterations(parameters->iter, label);
  }

  bool CheckPbes2(const X509_ALGOR* algorithm, const std::string& label) {
    const auto scheme = Unpack<Pbes2ParametersPtr>(algorithm, ASN1_ITEM_rptr(PBE2PARAM));
    if (!scheme || !scheme->keyfunc) return Refuse(label + " has PBES2 parameters the inspector can't read");
    // The limits are counts of PBKDF2 iterations. Scrypt states its cost in other parameters,
    // which can't be held against them.
    if (!Is(scheme->keyfunc, NID_id_pbkdf2)) {
      return Refuse(label + " uses a key derivation other than PBKDF2 (e.g. scrypt), which the inspector doesn't run");
    }
    const auto derivation = Unpack<Pbkdf2ParametersPtr>(scheme->keyfunc, ASN1_ITEM_rptr(PBKDF2PARAM));
    if (!derivation) return Refuse(label + " has PBKDF2 parameters the inspector can't read");
    return CheckPkcs12Iterations(derivation->iter, label);
  }

  bool CheckPkcs12Iterations(const ASN1_INTEGER* iterations, const std::string& label) {
    // An absent count stands for 1, the default that PKCS#12 gives the MAC's count. A negative
    // number, or one too large for 64 bits, makes the read fail and is refused.
    uint64_t count = 1;
    if (iterations && ASN1_INTEGER_get_uint64(&count, iterations) != 1) {
      return Refuse(label + " has an iteration count that isn't a valid number");
    }
    // Tested before the count joins the total, so one call adds at most kMaxIterations and a huge
    // count can't overflow the sum.
    if (count > kMaxIterations) {
      return Refuse(label + " uses " + std::to_string(count) + " iterations - more than the " +
                    std::to_string(kMaxIterations) + " the inspector runs");
    }
    if (findings_.CountPkcs12Iterations(count) > kMaxTotalIterations) {
      return Refuse("its MACs and key derivations add up to more than " + std::to_string(kMaxTotalIterations) +
                    " iterations - more than the inspector runs");
    }
    return true;
  }

  Findings& findings_;
  std::string problem_;
  size_t certificateCount_ = 0;
  bool keysFit_ = true;
};

// Owns what PKCS12_parse handed out. Any member may be null, as a .pfx may lack a key, a
// certificate or a chain.
struct Contents {
  OpenSsl::KeyPtr key;
  OpenSsl::X509Ptr certificate;
  OpenSsl::X509StackPtr chain;
};

std::optional<Contents> OpenWithoutPassword(PKCS12* file) {
  for (const char* password : kEmptyPasswords) {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    // Null at the start of each round, because PKCS12_parse would add to a stack that it is given.
    STACK_OF(X509)* chain = nullptr;
    const bool opened = PKCS12_parse(file, password, &key, &certificate, &chain) == 1;
    // Wrapped before the result is looked at, so that anything left in the chain is freed after a
    // failed try too.
    OpenSsl::X509StackPtr ownedChain(chain);
    if (opened) return Contents{OpenSsl::KeyPtr(key), OpenSsl::X509Ptr(certificate), std::move(ownedChain)};
  }
  return std::nullopt;
}

void AddContents(Findings& findings, Contents contents, const std::string& name) {
  if (contents.certificate) AddCertificate(findings, std::move(contents.certificate), name + ": certificate");
  // Shifting takes each certificate off the stack along with its ownership, so the stack's handle
  // doesn't free it again. For a null chain sk_X509_num gives -1 and the loop doesn't run.
  for (int number = 1; sk_X509_num(contents.chain.get()) > 0; ++number) {
    AddCertificate(findings, OpenSsl::X509Ptr(sk_X509_shift(contents.chain.get())),
                   name + ": chain certificate " + std::to_string(number));
  }
  if (contents.key) AddPrivateKey(findings, std::move(contents.key), name + ": private key");
}

// The inspector asks for no password; openssl does, and gives what the file holds as PEM, which it then inspects. The
// line names the file where its name is one that the person has (a path or an upload's name), else a stand-in.
std::string ThenTakeOut(std::string fix, const std::string& name) {
  // Only the comparison uses lower case, so Hub.PFX is recognised and still stands in the command
  // as the person wrote it. A label such as "the file" has neither ending and gives way to
  // file.pfx.
  const std::string lower = ToLower(name);
  const bool named = lower.ends_with(".pfx") || lower.ends_with(".p12");
  return fix.append(" To check its certificates here, take them out with openssl pkcs12 -in " +
                    (named ? ShellWord(name) : std::string("file.pfx")) +
                    " -nokeys -out certificates.pem (it asks for the file's password; add -legacy where it says that "
                    "an algorithm is unsupported) and inspect certificates.pem; or export the certificate and key as "
                    "PEM.");
}

}  // namespace

void AddPkcs12(Findings& findings, PKCS12* file, const std::string& name) {
  constexpr char kOpens[] = "Opens with an empty password";
  const std::string label = name + " (PKCS#12 / .pfx)";

  Pkcs12Check check(findings);
  if (!check.CheckPkcs12Limits(file)) {
    return findings.Add(Kind::pkcs12, label)
        .Fail("Iteration counts", "not opened: " + check.Problem(),
              ThenTakeOut("The inspector opens .pfx files made with up to " + std::to_string(kMaxIterations) +
                              " iterations (Windows, OpenSSL, Java and Python use 2,000-20,000).",
                          name));
  }
  // Room is asked for before the file's own item is added, so the item and its contents are added
  // together or not at all.
  if (!check.ContentsFit()) return;

  std::optional<Contents> contents = OpenWithoutPassword(file);
  // Added ahead of the contents because DetectedText knows a .pfx by its first item.
  Item& item = findings.Add(Kind::pkcs12, label);
  if (!contents) {
    return item.Fail(kOpens, "it needs a password",
                     ThenTakeOut("The inspector opens only a .pfx with an empty password, and asks for none.", name));
  }
  item.Pass(kOpens, "the hub's own .pfx files use an empty password");
  AddContents(findings, std::move(*contents), name);
}

}  // namespace CertInspect
