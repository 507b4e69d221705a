// Loaded into the hub with LD_PRELOAD: a name server that does not answer for names under "unanswered.test", nor
// when asked for a canonical name (as the hub asks for its own). Those lookups wait until the file that
// NAME_SERVER_RELEASE names exists, and then answer 127.0.0.1, with NAME_SERVER_FULL_NAME as the canonical name: the
// hub's full name is the same on every computer, whatever its own name servers know. Other lookups go on as usual.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <netdb.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

typedef int Lookup(const char*, const char*, const struct addrinfo*, struct addrinfo**);

static int IsUnanswered(const char* node) {
  static const char kZone[] = ".unanswered.test";
  const size_t length = node ? strlen(node) : 0;
  return length >= sizeof kZone - 1 && strcmp(node + length - (sizeof kZone - 1), kZone) == 0;
}

int getaddrinfo(const char* node, const char* service, const struct addrinfo* hints, struct addrinfo** found) {
  Lookup* const lookUp = (Lookup*)dlsym(RTLD_NEXT, "getaddrinfo");
  const int canonical = hints && (hints->ai_flags & AI_CANONNAME);
  if (!IsUnanswered(node) && !canonical) return lookUp(node, service, hints, found);

  const char* const release = getenv("NAME_SERVER_RELEASE");
  struct stat status;
  for (int waited = 0; waited < 600 && !(release && stat(release, &status) == 0); ++waited) usleep(100000);
  const int failure = lookUp("127.0.0.1", service, hints, found);
  const char* const fullName = getenv("NAME_SERVER_FULL_NAME");
  if (failure == 0 && canonical && fullName) {
    // freeaddrinfo frees each entry's canonical name apart from the entry, so a copy of our own may take its place.
    free((*found)->ai_canonname);
    (*found)->ai_canonname = strdup(fullName);
  }
  return failure;
}
