#include "platform/net/TlsKeyExchange.h"

#include <openssl/ssl.h>

void UseCheapKeyExchange(SSL_CTX* context) {
  if (context) SSL_CTX_set1_groups_list(context, "X25519:P-256");
}
