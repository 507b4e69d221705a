#include "hub/certs/RevocationCheck.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "common/CertText.h"
#include "common/OpenSslHandles.h"
#include "hub/certs/HubChain.h"
#include "hub/certs/Messages.h"

namespace CertStore {
namespace {

// What OpenSSL says of a list that it could not find or use; a revoked certificate is not among them.
bool IsListError(int code) {
  switch (code) {
    case X509_V_ERR_UNABLE_TO_GET_CRL:
    case X509_V_ERR_UNABLE_TO_GET_CRL_ISSUER:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CRL_SIGNATURE:
    case X509_V_ERR_CRL_SIGNATURE_FAILURE:
    case X509_V_ERR_CRL_NOT_YET_VALID:
    case X509_V_ERR_CRL_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CRL_LAST_UPDATE_FIELD:
    case X509_V_ERR_ERROR_IN_CRL_NEXT_UPDATE_FIELD:
    case X509_V_ERR_KEYUSAGE_NO_CRL_SIGN:
    case X509_V_ERR_DIFFERENT_CRL_SCOPE:
    case X509_V_ERR_UNHANDLED_CRITICAL_CRL_EXTENSION:
    case X509_V_ERR_CRL_PATH_VALIDATION_ERROR:
      return true;
    default:
      return false;
  }
}

// The certificate being checked is the trusted one at the top of the chain, above a device's own.
bool AtTrustedTop(X509_STORE_CTX* context) {
  const STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(context);
  const int depth = X509_STORE_CTX_get_error_depth(context);
  return chain && depth > 0 && depth == sk_X509_num(chain) - 1 && X509_STORE_CTX_get_num_untrusted(context) <= depth;
}

// A trusted CA is checked against the list of a trusted CA above it by a verification of its own, which checks that
// one the same way in turn: the bound keeps CAs that certified one another from going round for ever.
thread_local int checksAbove = 0;
constexpr int kMostChecksAbove = 8;

bool InChain(const STACK_OF(X509) * chain, const X509* certificate) {
  for (int index = 0; index < sk_X509_num(chain); ++index) {
    if (X509_cmp(sk_X509_value(chain, index), certificate) == 0) return true;
  }
  return false;
}

// The CAs that the store trusts, less those of the chain so far: the ones that may stand above its top.
OpenSsl::X509StackPtr TrustedBesideChain(X509_STORE_CTX* context) {
  OpenSsl::X509StackPtr trusted(sk_X509_new_null());
  X509_STORE* store = X509_STORE_CTX_get0_store(context);
  if (!trusted || !store || X509_STORE_lock(store) != 1) return trusted;
  const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int index = 0; index < sk_X509_OBJECT_num(objects); ++index) {
    X509* certificate = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, index));
    if (!certificate || InChain(X509_STORE_CTX_get0_chain(context), certificate)) continue;
    if (X509_up_ref(certificate) == 1 && sk_X509_push(trusted.get(), certificate) <= 0) X509_free(certificate);
  }
  X509_STORE_unlock(store);
  return trusted;
}

// OpenSSL ends a chain at the first CA that the hub trusts, and takes that CA as it is. Where the hub trusts a CA
// above it too (an issuing CA and its root in the issuer files), the site's revocation of the lower CA by the upper
// must still hold: the lower one is verified up to the upper, each link against its issuer's list, as a chain through
// them would be. On a refusal for a list, the verification takes that one's error and the CA at fault, and the answer
// is true; false where no CA above is trusted or the chain above fails for another reason.
bool RefusedFromAbove(X509_STORE_CTX* context) {
  X509* top = X509_STORE_CTX_get_current_cert(context);
  if (!top || IsSelfSigned(top) || checksAbove >= kMostChecksAbove) return false;
  const OpenSsl::X509StackPtr trusted = TrustedBesideChain(context);
  if (!trusted || sk_X509_num(trusted.get()) == 0) return false;
  const OpenSsl::StoreContextPtr above(X509_STORE_CTX_new());
  if (!above || X509_STORE_CTX_init(above.get(), X509_STORE_CTX_get0_store(context), top,
                                    X509_STORE_CTX_get0_untrusted(context)) != 1) {
    ERR_clear_error();
    return false;
  }
  X509_STORE_CTX_set0_trusted_stack(above.get(), trusted.get());
  X509_VERIFY_PARAM* into = X509_STORE_CTX_get0_param(above.get());
  const X509_VERIFY_PARAM* from = X509_STORE_CTX_get0_param(context);
  X509_VERIFY_PARAM_set_flags(into, X509_VERIFY_PARAM_get_flags(from));
  X509_VERIFY_PARAM_set_auth_level(into, X509_VERIFY_PARAM_get_auth_level(from));
  if ((X509_VERIFY_PARAM_get_flags(from) & X509_V_FLAG_USE_CHECK_TIME) != 0) {
    X509_VERIFY_PARAM_set_time(into, X509_VERIFY_PARAM_get_time(from));
  }
  X509_STORE_CTX_set_verify_cb(above.get(), SpareTrustedCaFromListAbove);
  // What the check above leaves queued is not the handshake's.
  ERR_set_mark();
  ++checksAbove;
  const bool verified = X509_verify_cert(above.get()) == 1;
  --checksAbove;
  ERR_pop_to_mark();
  const int code = X509_STORE_CTX_get_error(above.get());
  if (verified || (code != X509_V_ERR_CERT_REVOKED && !IsListError(code))) return false;
  X509_STORE_CTX_set_error(context, code);
  // Held by this chain, the chain sent with it or the store, so it outlives the check above.
  X509_STORE_CTX_set_current_cert(context, X509_STORE_CTX_get_current_cert(above.get()));
  return true;
}

}  // namespace

void CheckRevocationOfEveryLink(X509_STORE* store) {
  X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
}

int SpareTrustedCaFromListAbove(int ok, X509_STORE_CTX* context) {
  const int error = X509_STORE_CTX_get_error(context);
  if (!ok && (IsListError(error) || error == X509_V_ERR_CERT_REVOKED) && AtTrustedTop(context) &&
      !RefusedFromAbove(context)) {
    X509_STORE_CTX_set_error(context, X509_V_OK);
    // A signature checked with the wrong key leaves its error queued, and the handshake, which goes on, would take it
    // for its own.
    ERR_clear_error();
    return 1;
  }
  const auto* session =
      static_cast<const SSL*>(X509_STORE_CTX_get_ex_data(context, SSL_get_ex_data_X509_STORE_CTX_idx()));
  const SSL_verify_cb next = session ? SSL_get_verify_callback(session) : nullptr;
  return next ? next(ok, context) : ok;
}

bool TrustedByStore(X509_STORE_CTX* context, const X509* certificate) {
  X509_STORE* store = context ? X509_STORE_CTX_get0_store(context) : nullptr;
  if (!certificate || !store || X509_STORE_lock(store) != 1) return false;
  bool trusted = false;
  const STACK_OF(X509_OBJECT)* objects = X509_STORE_get0_objects(store);
  for (int index = 0; index < sk_X509_OBJECT_num(objects) && !trusted; ++index) {
    const X509* held = X509_OBJECT_get0_X509(sk_X509_OBJECT_value(objects, index));
    trusted = held && X509_cmp(held, certificate) == 0;
  }
  X509_STORE_unlock(store);
  return trusted;
}

std::string ListAboveText(X509_STORE_CTX* context, int code) {
  if (X509_STORE_CTX_get_error_depth(context) == 0 || (code != X509_V_ERR_CERT_REVOKED && !IsListError(code))) {
    return {};
  }
  X509* ca = X509_STORE_CTX_get_current_cert(context);
  if (!ca) return {};
  const std::string name = Quoted(NameText(X509_get_subject_name(ca)));
  const std::string issuer = Quoted(NameText(X509_get_issuer_name(ca)));
  // Trusted beside the CA above it, a CA is checked against that one's list all the same.
  const bool trusted = TrustedByStore(context, ca);
  if (code == X509_V_ERR_CERT_REVOKED) {
    return name + (trusted ? ", a CA that the hub trusts" : ", a CA of its chain") + ", is revoked by " + issuer;
  }
  const std::string which = name + (trusted ? ", a CA that the hub trusts" : " of its chain");
  if (code == X509_V_ERR_UNABLE_TO_GET_CRL)
    return "there is no revocation list from " + issuer + ", which issued " + which;
  return "it is the list from " + issuer + ", which issued " + which;
}

}  // namespace CertStore
