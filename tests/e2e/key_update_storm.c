// A TLS 1.3 client that asks for key updates again and again (RFC 8446, 4.6.3), which Python's ssl module cannot.
//
//     key_update_storm PORT ROUNDS KIND OCTETS WHERE [CHAIN]
//
// It finishes its handshake with 127.0.0.1:PORT, showing the certificate and key of the PEM file CHAIN if given, and
// then, with WHERE "head", starts a request head that it never ends; with WHERE "websocket", upgrades to the BACnet/SC
// subprotocol and sends nothing more of its own. Then ROUNDS times it sends a KeyUpdate that asks the hub to update its
// keys too (KIND "requested") or not ("unrequested"), or none ("none"), followed by OCTETS octets of application data
// in a record of their own: of the head's last line, or of masked empty pings. It reads what the hub sends meanwhile.
// It prints one line: how many rounds it sent and in what time, how many updates of its own the hub sent in answer,
// and whether the hub closed the connection first, or within 3 s.
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

static double Now(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec + now.tv_nsec / 1e9;
}

static int closed;        // the hub has ended the connection
static int hubUpdates;    // the key updates that the hub sent, each in answer to one that it handled

static void CountHubUpdates(int writing, int version, int type, const void* octets, size_t length, SSL* tls,
                            void* argument) {
  (void)version, (void)tls, (void)argument;
  if (!writing && type == SSL3_RT_HANDSHAKE && length > 0 && *(const unsigned char*)octets == SSL3_MT_KEY_UPDATE) {
    ++hubUpdates;
  }
}

// Reads and drops what has come; waits for the socket when `wait` is set and nothing has.
static void Drain(SSL* tls, int wait) {
  char buffer[16384];
  for (;;) {
    const int read = SSL_read(tls, buffer, sizeof buffer);
    if (read > 0) continue;
    const int error = SSL_get_error(tls, read);
    if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE) {
      if (!wait) return;
      struct pollfd readable = {SSL_get_fd(tls), POLLIN, 0};
      poll(&readable, 1, 100);
      wait = 0;
      continue;
    }
    closed = 1;
    return;
  }
}

// Writes all of it, reading what comes meanwhile, so that neither side's buffers fill.
static int WriteAll(SSL* tls, const void* octets, int size) {
  while (!closed) {
    const int written = SSL_write(tls, octets, size);
    if (written > 0) return 1;
    const int error = SSL_get_error(tls, written);
    if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) break;
    Drain(tls, 0);
    struct pollfd writable = {SSL_get_fd(tls), POLLOUT | POLLIN, 0};
    poll(&writable, 1, 100);
  }
  closed = 1;
  return 0;
}

static int SendUpdate(SSL* tls) {
  while (!closed) {
    const int done = SSL_do_handshake(tls);
    if (done == 1) return 1;
    const int error = SSL_get_error(tls, done);
    if (error != SSL_ERROR_WANT_WRITE && error != SSL_ERROR_WANT_READ) break;
    Drain(tls, 0);
    struct pollfd writable = {SSL_get_fd(tls), POLLOUT, 0};
    poll(&writable, 1, 100);
  }
  closed = 1;
  return 0;
}

// Until the head of the hub's answer has come.
static int ReadAnswerHead(SSL* tls) {
  char head[4096];
  size_t size = 0;
  while (size < sizeof head - 1) {
    const int read = SSL_read(tls, head + size, 1);
    if (read <= 0) {
      const int error = SSL_get_error(tls, read);
      if (error != SSL_ERROR_WANT_READ) return 0;
      struct pollfd readable = {SSL_get_fd(tls), POLLIN, 0};
      if (poll(&readable, 1, 10000) <= 0) return 0;
      continue;
    }
    head[++size] = '\0';
    if (size >= 4 && memcmp(head + size - 4, "\r\n\r\n", 4) == 0) return strstr(head, " 101 ") != NULL;
  }
  return 0;
}

int main(int count, char** arguments) {
  if (count < 6) {
    fprintf(stderr, "usage: %s PORT ROUNDS requested|unrequested|none OCTETS head|websocket [CHAIN]\n", arguments[0]);
    return 2;
  }
  const int port = atoi(arguments[1]), rounds = atoi(arguments[2]);
  const int update = strcmp(arguments[3], "none") != 0, requested = strcmp(arguments[3], "requested") == 0;
  const int octets = atoi(arguments[4]);
  const int websocket = strcmp(arguments[5], "websocket") == 0;
  signal(SIGPIPE, SIG_IGN);  // a write after the hub has closed fails, and says so

  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL_CTX_set_min_proto_version(context, TLS1_3_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_NONE, NULL);
  if (count > 6 && (SSL_CTX_use_certificate_chain_file(context, arguments[6]) != 1 ||
                    SSL_CTX_use_PrivateKey_file(context, arguments[6], SSL_FILETYPE_PEM) != 1)) {
    ERR_print_errors_fp(stderr);
    return 2;
  }
  const int socket_ = socket(AF_INET, SOCK_STREAM, 0);
  struct sockaddr_in hub = {.sin_family = AF_INET, .sin_port = htons(port)};
  inet_pton(AF_INET, "127.0.0.1", &hub.sin_addr);
  const int one = 1;
  setsockopt(socket_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  if (connect(socket_, (struct sockaddr*)&hub, sizeof hub) != 0) {
    perror("connect");
    return 2;
  }
  SSL* tls = SSL_new(context);
  SSL_set_fd(tls, socket_);
  SSL_set_msg_callback(tls, CountHubUpdates);
  if (SSL_connect(tls) != 1) {
    ERR_print_errors_fp(stderr);
    return 2;
  }
  char head[512];
  if (websocket) {
    snprintf(head, sizeof head,
             "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n"
             "Sec-WebSocket-Protocol: hub.bsc.bacnet.org\r\n\r\n",
             port);
  } else {
    snprintf(head, sizeof head, "GET / HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Pad: ", port);
  }
  if (SSL_write(tls, head, (int)strlen(head)) <= 0 || (websocket && !ReadAnswerHead(tls))) {
    fprintf(stderr, "the hub did not take the head\n");
    return 2;
  }
  fcntl(socket_, F_SETFL, fcntl(socket_, F_GETFL) | O_NONBLOCK);

  static const unsigned char ping[] = {0x89, 0x80, 0, 0, 0, 0};  // masked with a key of zeros (RFC 6455, 5.3)
  size_t next = 0;                                               // of the pings' octets
  const double start = Now();
  int sent = 0;
  for (; sent < rounds && !closed; ++sent) {
    if (update && SSL_key_update(tls, requested ? SSL_KEY_UPDATE_REQUESTED : SSL_KEY_UPDATE_NOT_REQUESTED) != 1) break;
    unsigned char data[64];
    for (int octet = 0; octet < octets && octet < (int)sizeof data; ++octet) {
      data[octet] = websocket ? ping[next++ % sizeof ping] : 'a';
    }
    // The update leaves with the next write; without data, with a handshake call of its own.
    if (octets > 0 ? !WriteAll(tls, data, octets < (int)sizeof data ? octets : (int)sizeof data) : !SendUpdate(tls)) {
      break;
    }
    Drain(tls, 0);
  }
  const double took = Now() - start;
  // Whether the hub ends the connection soon after.
  for (const double end = Now() + 3; !closed && Now() < end;) Drain(tls, 1);
  printf("%d rounds sent in %.2f s; the hub updated its keys %d times; %s\n", sent, took, hubUpdates,
         sent < rounds ? "the hub closed the connection first" : closed ? "then the hub closed" : "still open");
  return 0;
}
