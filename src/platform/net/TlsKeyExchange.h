#pragma once

#include <openssl/types.h>

/// Has a listening TLS context agree its keys on X25519 or P-256 alone, whatever the system's OpenSSL configuration
/// prefers. Each new session costs the loop one key exchange: on P-384 that is some five times the work, and a peer
/// that offers only such a share is asked for another (RFC 8446, 4.1.4), which every peer can give (9.1).
void UseCheapKeyExchange(SSL_CTX* context);
