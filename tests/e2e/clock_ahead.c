// Loaded into the hub with LD_PRELOAD: its monotonic clocks run ahead by the number of seconds that the file that
// CLOCK_AHEAD_FILE names holds (a signed 64-bit number in the machine's order), read afresh on every call. So a test
// can move the hub a minute on at once, without waiting for it. The wall clock is left alone.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef int ClockRead(clockid_t, struct timespec*);

static const volatile int64_t* Ahead(void) {
  static const volatile int64_t* ahead;
  static int opened;
  if (!__atomic_exchange_n(&opened, 1, __ATOMIC_ACQ_REL)) {
    const char* const path = getenv("CLOCK_AHEAD_FILE");
    const int file = path ? open(path, O_RDONLY) : -1;
    void* const mapped = file < 0 ? MAP_FAILED : mmap(NULL, sizeof *ahead, PROT_READ, MAP_SHARED, file, 0);
    if (file >= 0) close(file);
    __atomic_store_n(&ahead, mapped == MAP_FAILED ? NULL : mapped, __ATOMIC_RELEASE);
  }
  return __atomic_load_n(&ahead, __ATOMIC_ACQUIRE);
}

int clock_gettime(clockid_t clock, struct timespec* time) {
  static ClockRead* read;
  if (!read) read = (ClockRead*)dlsym(RTLD_NEXT, "clock_gettime");
  const int failed = read(clock, time);
  const int monotonic = clock == CLOCK_MONOTONIC || clock == CLOCK_MONOTONIC_COARSE ||
                        clock == CLOCK_MONOTONIC_RAW || clock == CLOCK_BOOTTIME;
  const volatile int64_t* const ahead = monotonic && !failed ? Ahead() : NULL;
  if (ahead) time->tv_sec += *ahead;
  return failed;
}
