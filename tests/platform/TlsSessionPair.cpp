/*
 * Runs a TLS 1.3 client and server against each other, with memory BIOs where sockets would be.
 * Each session writes its records into its own write BIO, and Carry moves them to the other's read
 * BIO, so nothing arrives until a method calls it. The sending methods act on one side and then
 * carry. The receiving side handles what arrived only when the caller reads from that session or
 * drives it.
 */
#include "platform/TlsSessionPair.h"

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/x509.h>

#include <vector>

namespace {

BIO* EmptySource() {
  BIO* source = BIO_new(BIO_s_mem());
  // With -1 an empty read also sets the retry flag, so OpenSSL wants more to read instead of
  // seeing the end of the stream, and Handshake can call again.
  BIO_set_mem_eof_return(source, -1);  // as a socket that would block
  return source;
}

// A self-signed certificate for the server, on a key of its own.
void GiveIdentity(SSL_CTX* context) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  // X.509 counts versions from zero, so 2 is version 3.
  X509_set_version(certificate, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(certificate), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("server"), -1, -1, 0);
  X509_set_issuer_name(certificate, X509_get_subject_name(certificate));
  X509_set_pubkey(certificate, key);
  X509_sign(certificate, key, EVP_sha256());
  SSL_CTX_use_certificate(context, certificate);
  SSL_CTX_use_PrivateKey(context, key);
  // The context holds its own references to both, so the local ones are released here.
  X509_free(certificate);
  EVP_PKEY_free(key);
}

void Move(SSL* from, SSL* to) {
  std::vector<char> octets(BIO_ctrl_pending(SSL_get_wbio(from)));
  if (octets.empty()) return;
  BIO_read(SSL_get_wbio(from), octets.data(), static_cast<int>(octets.size()));
  BIO_write(SSL_get_rbio(to), octets.data(), static_cast<int>(octets.size()));
}

}  // namespace

TlsSessionPair::TlsSessionPair(const Preparation& prepare)
    : clientContext_(SSL_CTX_new(TLS_client_method())), serverContext_(SSL_CTX_new(TLS_server_method())) {
  for (SSL_CTX* context : {clientContext_, serverContext_}) SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  GiveIdentity(serverContext_);
  // SSL_new copies settings from the context, so a change made after the next two lines would not
  // reach the sessions.
  if (prepare) prepare(clientContext_, serverContext_);
  client_ = SSL_new(clientContext_);
  server_ = SSL_new(serverContext_);
  // SSL_set_bio hands both BIOs to the session, which is why the destructor frees no BIO.
  SSL_set_bio(client_, EmptySource(), BIO_new(BIO_s_mem()));
  SSL_set_bio(server_, EmptySource(), BIO_new(BIO_s_mem()));
  SSL_set_connect_state(client_);
  SSL_set_accept_state(server_);
}

TlsSessionPair::~TlsSessionPair() {
  SSL_free(client_);
  SSL_free(server_);
  SSL_CTX_free(clientContext_);
  SSL_CTX_free(serverContext_);
}

// In round one the client's hello gets the server's flight back; in round two the client finishes,
// and so does the server once it has that. The limit of eight ends a handshake that keeps failing.
bool TlsSessionPair::Handshake() {
  for (int round = 0; round < 8; ++round) {
    const bool clientDone = SSL_do_handshake(client_) == 1;
    Carry();
    const bool serverDone = SSL_do_handshake(server_) == 1;
    Carry();
    if (clientDone && serverDone) return true;
  }
  return false;
}

void TlsSessionPair::Carry() {
  Move(client_, server_);
  Move(server_, client_);
}

void TlsSessionPair::Send(std::string_view octets) {
  SSL_write(client_, octets.data(), static_cast<int>(octets.size()));
  Carry();
}

void TlsSessionPair::SendKeyUpdate(bool requested) {
  SSL_key_update(client_, requested ? SSL_KEY_UPDATE_REQUESTED : SSL_KEY_UPDATE_NOT_REQUESTED);
  // SSL_key_update only schedules the message; this call writes it.
  SSL_do_handshake(client_);
  Carry();
}

void TlsSessionPair::SendTicket() {
  SSL_new_session_ticket(server_);
  SSL_do_handshake(server_);
  Carry();
}

void TlsSessionPair::SendServerKeyUpdate(bool requested) {
  SSL_key_update(server_, requested ? SSL_KEY_UPDATE_REQUESTED : SSL_KEY_UPDATE_NOT_REQUESTED);
  SSL_do_handshake(server_);
  Carry();
}

// Counts encrypted octets still in the BIO, record headers included, not plaintext that the
// session has already taken in.
size_t TlsSessionPair::ServerUnread() const { return BIO_ctrl_pending(SSL_get_rbio(server_)); }
