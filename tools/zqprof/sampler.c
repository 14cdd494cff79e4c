/* The sampling half of zqprof: a shared object preloaded into an i386 program.  Every
 * ZQPROF_HZ times a second of CPU time (ITIMER_PROF) the thread that is running records the
 * instruction pointer it was interrupted at.  At exit the samples are written to
 * ZQPROF_OUT.<pid> together with the process's memory map and the export tables of the PE
 * modules found in anonymous memory, so that tools/zqprof can name every address afterwards.
 * Under qemu-i386 a signal is taken between translated blocks, so a sample's address is the
 * start of a block: exact enough for a profile by function. */
#define _GNU_SOURCE
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

enum { kMaxSamples = 1 << 22 };

static uint32_t* samples;
static volatile int sampleCount;
static volatile int lostCount;
static int hz = 997;
static struct timespec cpuStart;

/* The handler does not return through rt_sigreturn.  qemu-i386 reloads the segment registers
 * from the signal frame there, and it looks the TLS selector up in one descriptor table for all
 * threads, which holds the thread base of the thread that set it last (the newest thread): the
 * interrupted thread would go on with another thread's TLS, its own thread id taken for another
 * (its recursive locks then wait on themselves) and its exit done on a stack not its own.  So
 * the handler goes back itself: it restores the signal mask, puts the general registers, EFlags
 * and EIP in a block below the interrupted stack pointer (free: i386 code keeps nothing below
 * it) and resumes from there, leaving the segment registers as they are.  The handler touches
 * neither the x87 nor the SSE state. */
struct ResumeBlock {
  uint32_t edi, esi, ebp, ebx, edx, ecx, eax, eflags, eip;
};

__attribute__((noreturn)) static void resumeInterrupted(ucontext_t* uc) {
  const greg_t* g = uc->uc_mcontext.gregs;
  struct ResumeBlock r;
  r.edi = (uint32_t)g[REG_EDI];
  r.esi = (uint32_t)g[REG_ESI];
  r.ebp = (uint32_t)g[REG_EBP];
  r.ebx = (uint32_t)g[REG_EBX];
  r.edx = (uint32_t)g[REG_EDX];
  r.ecx = (uint32_t)g[REG_ECX];
  r.eax = (uint32_t)g[REG_EAX];
  r.eflags = (uint32_t)g[REG_EFL];
  r.eip = (uint32_t)g[REG_EIP];
  sigset_t mask = uc->uc_sigmask;
  /* The block lies above this frame and above the signal frame (both are below the interrupted
   * stack pointer), so writing it spoils neither. */
  struct ResumeBlock* b = (struct ResumeBlock*)((uintptr_t)g[REG_ESP] - sizeof(struct ResumeBlock));
  *b = r;
  syscall(SYS_rt_sigprocmask, SIG_SETMASK, &mask, NULL, _NSIG / 8);
  __asm__ volatile(
      "movl %0, %%esp\n\t"
      "popl %%edi\n\t"
      "popl %%esi\n\t"
      "popl %%ebp\n\t"
      "popl %%ebx\n\t"
      "popl %%edx\n\t"
      "popl %%ecx\n\t"
      "popl %%eax\n\t"
      "popfl\n\t"
      "ret"
      :
      : "r"(b)
      : "memory");
  __builtin_unreachable();
}

static void onProf(int sig, siginfo_t* info, void* context) {
  (void)sig;
  (void)info;
  /* qemu-i386 enters handlers with the interrupted direction flag: the copies below want it
   * clear (the flag comes back with EFlags). */
  __asm__ volatile("cld" ::: "memory");
  ucontext_t* uc = (ucontext_t*)context;
  int i = __sync_fetch_and_add(&sampleCount, 1);
  if (i < kMaxSamples)
    samples[i] = (uint32_t)uc->uc_mcontext.gregs[REG_EIP];
  else
    __sync_fetch_and_add(&lostCount, 1);
  resumeInterrupted(uc);
}

/* Whether [p, p + len) is readable: the map said so, and the PE headers must lie inside. */
static int inside(uintptr_t lo, uintptr_t hi, uintptr_t p, uintptr_t len) { return p >= lo && len <= hi - p; }

/* A PE image at base (our loader maps modules into anonymous memory at their image layout):
 * its export table, written as "exp ADDRESS NAME" lines. */
static void writePeExports(FILE* out, uintptr_t base, uintptr_t end) {
  const unsigned char* b = (const unsigned char*)base;
  if (!inside(base, end, base, 0x40) || b[0] != 'M' || b[1] != 'Z') return;
  uint32_t lfanew = *(const uint32_t*)(b + 0x3C);
  if (!inside(base, end, base + lfanew, 0x78 + 8)) return;
  const unsigned char* nt = b + lfanew;
  if (memcmp(nt, "PE\0\0", 4) != 0 || *(const uint16_t*)(nt + 24) != 0x10B) return;
  uint32_t imageSize = *(const uint32_t*)(nt + 24 + 56);
  uint32_t expRva = *(const uint32_t*)(nt + 24 + 96);
  const char* name = "";
  if (expRva && inside(base, end, base + expRva, 40)) {
    const uint32_t* ed = (const uint32_t*)(b + expRva);
    uint32_t nameRva = ed[3], nNames = ed[6], funcs = ed[7], names = ed[8], ords = ed[9];
    if (nameRva && inside(base, end, base + nameRva, 1)) name = (const char*)(b + nameRva);
    fprintf(out, "pe %lx %x %s\n", (unsigned long)base, imageSize, name[0] ? name : "?");
    if (inside(base, end, base + names, 4 * (uintptr_t)nNames) && inside(base, end, base + ords, 2 * (uintptr_t)nNames)) {
      for (uint32_t i = 0; i < nNames; i++) {
        uint32_t nr = ((const uint32_t*)(b + names))[i];
        uint16_t ord = ((const uint16_t*)(b + ords))[i];
        if (!inside(base, end, base + funcs, 4 * ((uintptr_t)ord + 1)) || !inside(base, end, base + nr, 1)) continue;
        uint32_t fr = ((const uint32_t*)(b + funcs))[ord];
        fprintf(out, "exp %lx %.200s\n", (unsigned long)(base + fr), (const char*)(b + nr));
      }
    }
  } else {
    fprintf(out, "pe %lx %x ?\n", (unsigned long)base, imageSize);
  }
}

__attribute__((destructor)) static void zqprofWrite(void) {
  static int written;
  if (!samples || written) return;
  written = 1;
  struct itimerval off;
  memset(&off, 0, sizeof off);
  setitimer(ITIMER_PROF, &off, NULL);
  const char* prefix = getenv("ZQPROF_OUT");
  if (!prefix || !*prefix) return;
  char path[4096];
  snprintf(path, sizeof path, "%s.%d", prefix, (int)getpid());
  FILE* out = fopen(path, "w");
  if (!out) return;
  int n = sampleCount < kMaxSamples ? sampleCount : kMaxSamples;
  struct timespec cpu;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
  fprintf(out, "zqprof 1\nhz %d\nlost %d\ncpu %.3f\nmaps\n", hz, lostCount,
          (double)(cpu.tv_sec - cpuStart.tv_sec) + (cpu.tv_nsec - cpuStart.tv_nsec) / 1e9);
  FILE* maps = fopen("/proc/self/maps", "r");
  char line[4608];
  /* The anonymous readable ranges, looked at for PE images once the map has been copied. */
  static uintptr_t anonLo[4096], anonHi[4096];
  int anon = 0;
  if (maps) {
    while (fgets(line, sizeof line, maps)) {
      fputs(line, out);
      unsigned long lo, hi;
      char perms[8];
      unsigned long long offset;
      char dev[32];
      unsigned long inode;
      int used = 0;
      if (sscanf(line, "%lx-%lx %7s %llx %31s %lu %n", &lo, &hi, perms, &offset, dev, &inode, &used) >= 6 &&
          perms[0] == 'r' && inode == 0 && anon < 4096) {
        const char* rest = line + used;
        if (*rest == '\n' || *rest == 0) {
          anonLo[anon] = lo;
          anonHi[anon] = hi;
          anon++;
        }
      }
    }
    fclose(maps);
  }
  fputs("end\n", out);
  for (int i = 0; i < anon; i++) {
    /* A module's image spans several ranges of the map (its sections' protections): the
     * headers lie in the first, the names anywhere in the image, so the bound is the end of
     * the run of adjacent ranges. */
    uintptr_t hi = anonHi[i];
    for (int j = i + 1; j < anon && anonLo[j] == hi; j++) hi = anonHi[j];
    writePeExports(out, anonLo[i], hi);
  }
  fputs("samples\n", out);
  for (int i = 0; i < n; i++) fprintf(out, "%x\n", samples[i]);
  fclose(out);
}

/* Programs that end through _exit (ExitProcess does) skip the destructors: write first. */
void _exit(int status) {
  zqprofWrite();
  syscall(SYS_exit_group, status);
  for (;;) {
  }
}

__attribute__((constructor)) static void zqprofStart(void) {
  const char* prefix = getenv("ZQPROF_OUT");
  if (!prefix || !*prefix) return;
  const char* rate = getenv("ZQPROF_HZ");
  if (rate && atoi(rate) > 0) hz = atoi(rate);
  void* buf = mmap(NULL, kMaxSamples * sizeof(uint32_t), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  if (buf == MAP_FAILED) return;
  samples = (uint32_t*)buf;
  struct sigaction sa;
  memset(&sa, 0, sizeof sa);
  sa.sa_sigaction = onProf;
  sa.sa_flags = SA_SIGINFO | SA_RESTART | SA_ONSTACK;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGPROF, &sa, NULL);
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpuStart);
  struct itimerval it;
  it.it_interval.tv_sec = 0;
  it.it_interval.tv_usec = 1000000 / hz;
  if (it.it_interval.tv_usec == 0) it.it_interval.tv_usec = 1;
  it.it_value = it.it_interval;
  setitimer(ITIMER_PROF, &it, NULL);
}
