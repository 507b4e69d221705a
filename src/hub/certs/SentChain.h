#pragma once

#include <string>

#include <openssl/ssl.h>

// What the hub sends with its certificate in a TLS handshake, on each of its ports and when it dials.
namespace CertStore {

// Adds to the chain that `context` sends after its certificate each CA of the issuers file that lies on the
// certificate's path and that the certificate's own file did not bring: an issuing CA that the site keeps as an
// issuer, so that a peer that trusts only the root above it verifies the hub. The walk ends below a self-signed root,
// which the peer holds already, and at the first CA that the file does not hold; no other issuer is ever sent.
void SendIssuersOnPath(SSL_CTX* context, const std::string& issuersPath);

}  // namespace CertStore
