#include "hub/certs/RevocationCheck.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include "common/CertText.h"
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

}  // namespace

void CheckRevocationOfEveryLink(X509_STORE* store) {
  X509_STORE_set_flags(store, X509_V_FLAG_CRL_CHECK | X509_V_FLAG_CRL_CHECK_ALL);
}

int SpareTrustedCaFromListAbove(int ok, X509_STORE_CTX* context) {
  const int error = X509_STORE_CTX_get_error(context);
  if (!ok && (IsListError(error) || error == X509_V_ERR_CERT_REVOKED) && AtTrustedTop(context)) {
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

std::string ListAboveText(X509_STORE_CTX* context, int code) {
  if (X509_STORE_CTX_get_error_depth(context) == 0 || (code != X509_V_ERR_CERT_REVOKED && !IsListError(code))) {
    return {};
  }
  X509* ca = X509_STORE_CTX_get_current_cert(context);
  if (!ca) return {};
  const std::string name = Quoted(NameText(X509_get_subject_name(ca)));
  const std::string issuer = Quoted(NameText(X509_get_issuer_name(ca)));
  if (code == X509_V_ERR_CERT_REVOKED) return name + ", a CA of its chain, is revoked by " + issuer;
  if (code == X509_V_ERR_UNABLE_TO_GET_CRL) {
    return "there is no revocation list from " + issuer + ", which issued " + name + " of its chain";
  }
  return "it is the list from " + issuer + ", which issued " + name + " of its chain";
}

}  // namespace CertStore
