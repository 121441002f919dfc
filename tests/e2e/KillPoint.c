// Preloaded into the player by the kill-point test: counts the writes into
// files under SORVA_KILL_DIR and the renames that touch it, and at the
// SORVA_KILL_AT-th one kills the process with a real SIGKILL; a write is
// first given SORVA_KILL_PART 32nds of its bytes (0: killed before it).
// With SORVA_KILL_COUNT set, the kinds of the events so far ("W" write, "R"
// rename) are written to that file at each event, so a run without a kill
// tells where an update can be cut.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

static atomic_long g_events;
static char g_kinds[1 << 16];

static const char* KillDir(void) {
  const char* d = getenv("SORVA_KILL_DIR");
  return d && *d ? d : NULL;
}

static int Under(const char* path) {
  const char* dir = KillDir();
  if (!dir || !path) return 0;
  size_t n = strlen(dir);
  if (path[0] != '/') {  // relative names resolve against the working folder
    char cwd[4096];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    return strncmp(cwd, dir, n) == 0;
  }
  return strncmp(path, dir, n) == 0 && (path[n] == '/' || path[n] == 0);
}

static int FdUnder(int fd) {
  char link[64], path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n <= 0) return 0;
  path[n] = 0;
  return Under(path);
}

// -1: go on; otherwise kill after that many 32nds of the bytes.
static int Event(char kind) {
  long n = atomic_fetch_add(&g_events, 1) + 1;
  const char* countFile = getenv("SORVA_KILL_COUNT");
  if (countFile) {
    static ssize_t (*realWrite)(int, const void*, size_t);
    if (!realWrite) realWrite = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
    if (n < (long)sizeof g_kinds) g_kinds[n - 1] = kind;
    int fd = open(countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd >= 0) {
      realWrite(fd, g_kinds, (size_t)(n < (long)sizeof g_kinds ? n : (long)sizeof g_kinds));
      close(fd);
    }
  }
  const char* at = getenv("SORVA_KILL_AT");
  const char* part = getenv("SORVA_KILL_PART");
  long k = at ? atol(at) : 0;
  if (k <= 0 || n != k) return -1;
  int p = part ? atoi(part) : 0;
  return p < 0 ? 0 : p > 31 ? 31 : p;
}

ssize_t write(int fd, const void* buf, size_t count) {
  static ssize_t (*real)(int, const void*, size_t);
  if (!real) real = (ssize_t(*)(int, const void*, size_t))dlsym(RTLD_NEXT, "write");
  if (fd > 2 && KillDir() && FdUnder(fd)) {
    int parts = Event('W');
    if (parts >= 0) {
      size_t part = count / 32 * (size_t)parts;
      if (part > 0) real(fd, buf, part);
      raise(SIGKILL);
    }
  }
  return real(fd, buf, count);
}

int rename(const char* from, const char* to) {
  static int (*real)(const char*, const char*);
  if (!real) real = (int (*)(const char*, const char*))dlsym(RTLD_NEXT, "rename");
  if (KillDir() && (Under(from) || Under(to)) && Event('R') >= 0) raise(SIGKILL);
  return real(from, to);
}
