// Counts a process's heap allocations, for the benchmark's allocations per poll. Preloaded into
// the service (LD_PRELOAD); each SIGUSR2 appends the count so far, as one line, to the file
// named by LUDARA_ALLOCATIONS_FILE. Every call is passed on to glibc's own allocator, so what
// glibc's free is given is always its own.
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stddef.h>
#include <stdlib.h>
#include <unistd.h>

extern void* __libc_malloc(size_t size);
extern void* __libc_calloc(size_t count, size_t size);
extern void* __libc_realloc(void* pointer, size_t size);
extern void* __libc_memalign(size_t alignment, size_t size);

static atomic_ulong allocations;
static int output = -1;

void* malloc(size_t size) {
  atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
  return __libc_malloc(size);
}

void* calloc(size_t count, size_t size) {
  atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
  return __libc_calloc(count, size);
}

void* realloc(void* pointer, size_t size) {
  atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
  return __libc_realloc(pointer, size);
}

int posix_memalign(void** pointer, size_t alignment, size_t size) {
  atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
  *pointer = __libc_memalign(alignment, size);
  return *pointer ? 0 : 12;  // ENOMEM
}

void* aligned_alloc(size_t alignment, size_t size) {
  atomic_fetch_add_explicit(&allocations, 1, memory_order_relaxed);
  return __libc_memalign(alignment, size);
}

// Formats by hand: only async-signal-safe calls in a handler.
static void report(int signal) {
  (void)signal;
  char text[32];
  int at = sizeof text;
  text[--at] = '\n';
  unsigned long n = atomic_load(&allocations);
  do {
    text[--at] = (char)('0' + n % 10);
    n /= 10;
  } while (n);
  if (output >= 0) (void)write(output, text + at, sizeof text - (size_t)at);
}

__attribute__((constructor)) static void start(void) {
  const char* file = getenv("LUDARA_ALLOCATIONS_FILE");
  if (!file) return;
  output = open(file, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  signal(SIGUSR2, report);
}
