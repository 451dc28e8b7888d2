// corvana-probe: times and weighs one run of a program from outside, as a
// terminal sees it. The clock starts in the child just before execve, so the
// figures hold no fork, pty or session set-up of the probe's own.
//
//   corvana-probe pty STEP... -- PROGRAM ARG...
//     runs PROGRAM in an 80x25 pty and follows its output with a small
//     terminal-state tracker. The steps, in order:
//       --wait TEXT    until TEXT is on the screen and the output has been
//                      quiet for a while; the first one prints the start-up
//                      time (exec to the last byte of that screen) and the
//                      bytes sent so far
//       --idle MS      processor time, wake-ups and bytes sent over MS ms
//       --echo NAME=CHARS  types CHARS one at a time, each once the last
//                      one's echo has come and gone quiet; prints the bytes
//                      sent (NAME), of which those that change the cursor's
//                      shape (CSI n SP q) are counted apart (NAME_shape)
//       --press NAME=N:BYTES  types BYTES (one key, an escape sequence
//                      perhaps) N times, each once what the last one made
//                      has come and gone quiet; prints the bytes sent
//                      (NAME) and the median time from a key to the last
//                      byte it made (NAME_us)
//       --send CHARS   types CHARS at once
//       --screen FILE  writes the screen's text to FILE
//     then prints the peak memory, kills the program's session and reaps it.
//   corvana-probe exec PROGRAM ARG...
//     runs PROGRAM with no terminal and prints the time from exec to its
//     exit seen by wait, and its exit status.
//
// Every run prints the program's session and ends with a count of the
// processes left in it after the program was reaped; they are killed. Output
// is NAME VALUE lines.
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { ROWS = 25, COLS = 80, QUIET_MS = 300, ECHO_QUIET_MS = 100, DEADLINE_MS = 10000 };

static pid_t child = -1;

// Ends the probe, and the program's session with it.
static void die(const char* what) {
  fprintf(stderr, "corvana-probe: %s: %s\n", what, errno ? strerror(errno) : "failed");
  if (child > 0) kill(-child, SIGKILL);
  exit(2);
}

static int64_t now_ns(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (int64_t)t.tv_sec * 1000000000 + t.tv_nsec;
}

// --- the terminal's screen, as far as finding text on it needs ------------

static char grid[ROWS][COLS + 1];
static int row, col, saved_row, saved_col;
static char last_char = ' ';

static void clear_cells(int r0, int c0, int r1, int c1) {  // inclusive, row-major
  for (int r = r0; r <= r1; ++r)
    for (int c = (r == r0 ? c0 : 0); c <= (r == r1 ? c1 : COLS - 1); ++c) grid[r][c] = ' ';
}
static void scroll_rows(int top, int n) {  // n > 0 up, n < 0 down, from row top
  for (; n > 0; --n) {
    memmove(grid[top], grid[top + 1], (size_t)(ROWS - 1 - top) * sizeof grid[0]);
    clear_cells(ROWS - 1, 0, ROWS - 1, COLS - 1);
  }
  for (; n < 0; ++n) {
    memmove(grid[top + 1], grid[top], (size_t)(ROWS - 1 - top) * sizeof grid[0]);
    clear_cells(top, 0, top, COLS - 1);
  }
}
static int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
static void line_feed(void) {
  if (row == ROWS - 1)
    scroll_rows(0, 1);
  else
    ++row;
}
static void put(char ch) {
  if (col >= COLS) {  // the pending wrap of the last column
    col = 0;
    line_feed();
  }
  grid[row][col++] = ch;
  last_char = ch;
}

static enum { GROUND, ESCAPE, CSI, STRING, STRING_ESCAPE, CHARSET } state;
static int params[16], nparams;
static char private_mark, intermediate;
// The bytes of the escape sequence being read, and of all the cursor shape
// changes so far.
static long sequence_bytes, shape_bytes;

static int param(int i, int fallback) { return i < nparams && params[i] ? params[i] : fallback; }

static void csi(char final) {
  const int n = param(0, 1);
  switch (final) {
    case 'H':
    case 'f':
      row = clamp(param(0, 1) - 1, 0, ROWS - 1);
      col = clamp(param(1, 1) - 1, 0, COLS - 1);
      break;
    case 'A':
      row = clamp(row - n, 0, ROWS - 1);
      break;
    case 'B':
      row = clamp(row + n, 0, ROWS - 1);
      break;
    case 'C':
      col = clamp(col + n, 0, COLS - 1);
      break;
    case 'D':
      col = clamp(col - n, 0, COLS - 1);
      break;
    case 'E':
      row = clamp(row + n, 0, ROWS - 1);
      col = 0;
      break;
    case 'F':
      row = clamp(row - n, 0, ROWS - 1);
      col = 0;
      break;
    case 'G':
    case '`':
      col = clamp(n - 1, 0, COLS - 1);
      break;
    case 'd':
      row = clamp(n - 1, 0, ROWS - 1);
      break;
    case 'J': {
      const int c = clamp(col, 0, COLS - 1), mode = param(0, 0);
      if (mode == 0)
        clear_cells(row, c, ROWS - 1, COLS - 1);
      else if (mode == 1)
        clear_cells(0, 0, row, c);
      else
        clear_cells(0, 0, ROWS - 1, COLS - 1);
      break;
    }
    case 'K': {
      const int c = clamp(col, 0, COLS - 1), mode = param(0, 0);
      clear_cells(row, mode == 0 ? c : 0, row, mode == 1 ? c : COLS - 1);
      break;
    }
    case 'X':
      if (col < COLS) clear_cells(row, col, row, clamp(col + n - 1, 0, COLS - 1));
      break;
    case '@':
    case 'P': {
      if (col >= COLS) break;
      char* at = &grid[row][col];
      const int rest = COLS - col, k = n < rest ? n : rest;
      if (final == '@')
        memmove(at + k, at, (size_t)(rest - k)), memset(at, ' ', (size_t)k);
      else
        memmove(at, at + k, (size_t)(rest - k)), memset(at + rest - k, ' ', (size_t)k);
      break;
    }
    case 'L':
      scroll_rows(row, -(n < ROWS - row ? n : ROWS - row));
      break;
    case 'M':
      scroll_rows(row, n < ROWS - row ? n : ROWS - row);
      break;
    case 'S':
      scroll_rows(0, n);
      break;
    case 'T':
      scroll_rows(0, -n);
      break;
    case 'b':
      for (int i = 0; i < n && i < COLS * ROWS; ++i) put(last_char);
      break;
    case 'r':
      row = col = 0;
      break;
    case 'h':  // the alternate screen starts blank
      if (private_mark == '?' && (params[0] == 1049 || params[0] == 1047 || params[0] == 47))
        clear_cells(0, 0, ROWS - 1, COLS - 1);
      break;
  }
}

static void feed(unsigned char b) {
  ++sequence_bytes;
  switch (state) {
    case GROUND:
      if (b == 0x1b)
        state = ESCAPE, sequence_bytes = 1;
      else if (b == '\r')
        col = 0;
      else if (b == '\n' || b == 0x0b || b == 0x0c)
        line_feed();
      else if (b == '\b')
        col = clamp(col - 1, 0, COLS - 1);
      else if (b == '\t')
        col = clamp((col / 8 + 1) * 8, 0, COLS - 1);
      else if (b >= 0x20 && b < 0x7f)
        put((char)b);
      else if (b >= 0xc0)
        put('#');  // a character beyond ASCII: one cell
      return;
    case ESCAPE:
      state = GROUND;
      switch (b) {
        case '[':
          state = CSI;
          nparams = 0;
          private_mark = intermediate = 0;
          memset(params, 0, sizeof params);
          break;
        case ']':
        case 'P':
        case '_':
        case '^':
          state = STRING;
          break;
        case '(':
        case ')':
        case '*':
        case '+':
          state = CHARSET;
          break;
        case '7':
          saved_row = row;
          saved_col = col;
          break;
        case '8':
          row = saved_row;
          col = saved_col;
          break;
        case 'D':
          line_feed();
          break;
        case 'E':
          col = 0;
          line_feed();
          break;
        case 'M':
          if (row == 0)
            scroll_rows(0, -1);
          else
            --row;
          break;
        case 'c':
          clear_cells(0, 0, ROWS - 1, COLS - 1);
          row = col = 0;
          break;
      }
      return;
    case CSI:
      if (b >= '0' && b <= '9') {
        if (nparams == 0) nparams = 1;
        if (nparams <= 16) params[nparams - 1] = params[nparams - 1] * 10 + (b - '0');
      } else if (b == ';' || b == ':') {
        if (nparams == 0) nparams = 1;
        ++nparams;
      } else if (b >= 0x3c && b <= 0x3f) {
        private_mark = (char)b;
      } else if (b >= 0x20 && b <= 0x2f) {
        intermediate = (char)b;
      } else if (b >= 0x40 && b <= 0x7e) {
        if (nparams > 16) nparams = 16;
        if (intermediate == ' ' && b == 'q')
          shape_bytes += sequence_bytes;
        else if (!private_mark || b == 'h')
          csi((char)b);
        state = GROUND;
      }
      return;
    case STRING:
      if (b == 0x07)
        state = GROUND;
      else if (b == 0x1b)
        state = STRING_ESCAPE;
      return;
    case STRING_ESCAPE:
      state = b == '\\' ? GROUND : STRING;
      return;
    case CHARSET:
      state = GROUND;
      return;
  }
}

static int shows(const char* text) {
  for (int r = 0; r < ROWS; ++r)
    if (strstr(grid[r], text)) return 1;
  return 0;
}

// --- the program ----------------------------------------------------------

static int master = -1;
static int64_t* exec_ns;  // written by the child just before execve
static long bytes_seen;

// Forks PROGRAM, in a pty of its own when pty is set, else with no terminal.
// Returns once PROGRAM has been exec'd; a failed exec is reported.
static void start(char** argv, int pty) {
  exec_ns = mmap(NULL, sizeof *exec_ns, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  int report[2];
  if (exec_ns == MAP_FAILED || pipe2(report, O_CLOEXEC) != 0) die("setting up");
  struct winsize size = {.ws_row = ROWS, .ws_col = COLS};
  child = pty ? forkpty(&master, NULL, NULL, &size) : fork();
  if (child < 0) die("fork");
  if (child == 0) {
    close(report[0]);
    if (!pty) {
      setsid();
      const int null = open("/dev/null", O_RDWR);
      dup2(null, 0), dup2(null, 1), dup2(null, 2);
    }
    *exec_ns = now_ns();
    execvp(argv[0], argv);
    const int e = errno;
    if (write(report[1], &e, sizeof e) < 0) _exit(127);
    _exit(127);
  }
  close(report[1]);
  int e = 0;
  if (read(report[0], &e, sizeof e) > 0) {
    errno = e;
    die(argv[0]);
  }
  close(report[0]);
  printf("session %d\n", child);
}

// Reads what the program sends until it has been quiet for quiet_ms; returns
// the time of the last byte, or 0 if nothing came. Ends the run if nothing
// stops it within the deadline.
static int64_t drain(int quiet_ms) {
  int64_t last = 0;
  const int64_t deadline = now_ns() + (int64_t)DEADLINE_MS * 1000000;
  struct pollfd p = {.fd = master, .events = POLLIN};
  while (poll(&p, 1, quiet_ms) > 0) {
    char buf[4096];
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) die("the program ended");
    last = now_ns();
    bytes_seen += n;
    for (ssize_t i = 0; i < n; ++i) feed((unsigned char)buf[i]);
    if (last > deadline) die("the program does not go quiet");
  }
  return last;
}

// The processor time (ns) and the times scheduled in, over all threads.
static void usage_of(pid_t pid, int64_t* cpu_ns, long* wakeups) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/task", pid);
  DIR* tasks = opendir(path);
  if (!tasks) die(path);
  *cpu_ns = 0;
  *wakeups = 0;
  for (struct dirent* t; (t = readdir(tasks));) {
    if (t->d_name[0] == '.') continue;
    char file[512];
    snprintf(file, sizeof file, "%s/%s/schedstat", path, t->d_name);
    FILE* f = fopen(file, "r");
    long long on_cpu = 0, waited = 0, slices = 0;
    if (f && fscanf(f, "%lld %lld %lld", &on_cpu, &waited, &slices) == 3) {
      *cpu_ns += on_cpu;
      *wakeups += slices;
    }
    if (f) fclose(f);
  }
  closedir(tasks);
}

static long status_kb(pid_t pid, const char* field) {
  char path[64], line[256];
  snprintf(path, sizeof path, "/proc/%d/status", pid);
  FILE* f = fopen(path, "r");
  long kb = -1;
  const size_t len = strlen(field);
  while (f && fgets(line, sizeof line, f))
    if (strncmp(line, field, len) == 0 && line[len] == ':') kb = atol(line + len + 1);
  if (f) fclose(f);
  return kb;
}

// Kills whatever is still in the program's session and counts it.
static int left_in_session(pid_t session) {
  int left = 0;
  DIR* proc = opendir("/proc");
  for (struct dirent* d; proc && (d = readdir(proc));) {
    const pid_t pid = atoi(d->d_name);
    char path[64], buf[512];
    snprintf(path, sizeof path, "/proc/%d/stat", pid);
    FILE* f = pid > 0 ? fopen(path, "r") : NULL;
    if (!f) continue;
    const size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* after_name = strrchr(buf, ')');
    int sid = 0;
    if (after_name && sscanf(after_name + 2, "%*c %*d %*d %d", &sid) == 1 && sid == session) {
      kill(pid, SIGKILL);
      ++left;
    }
  }
  if (proc) closedir(proc);
  return left;
}

static void finish(void) {
  kill(-child, SIGKILL);
  int status;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (master >= 0) close(master);
  printf("left %d\n", left_in_session(child));
}

static int run_pty(int argc, char** argv) {
  int i = 0;
  while (i < argc && strcmp(argv[i], "--") != 0) i += 2;
  if (i >= argc - 1) return 2;
  start(argv + i + 1, 1);
  int started = 0;
  for (int s = 0; s < i; s += 2) {
    const char *step = argv[s], *arg = argv[s + 1];
    if (strcmp(step, "--wait") == 0) {
      int64_t last = 0;
      for (;;) {
        const int64_t t = drain(QUIET_MS);
        if (t) last = t;
        if (shows(arg)) break;
        if (now_ns() - *exec_ns > (int64_t)DEADLINE_MS * 1000000) {
          fprintf(stderr, "corvana-probe: %s: no \"%s\" on the screen\n", argv[i + 1], arg);
          finish();
          return 1;
        }
      }
      if (!started++)
        printf("startup_us %lld\nfirst_bytes %ld\n", (long long)(last - *exec_ns) / 1000,
               bytes_seen);
    } else if (strcmp(step, "--idle") == 0) {
      int64_t cpu0, cpu1;
      long wake0, wake1, before = bytes_seen;
      usage_of(child, &cpu0, &wake0);
      const int64_t end = now_ns() + atoll(arg) * 1000000;
      for (int64_t t; (t = now_ns()) < end;) drain((int)((end - t) / 1000000) + 1);
      usage_of(child, &cpu1, &wake1);
      printf("idle_cpu_us %lld\nidle_wakeups %ld\nidle_bytes %ld\n",
             (long long)(cpu1 - cpu0) / 1000, wake1 - wake0, bytes_seen - before);
    } else if (strcmp(step, "--echo") == 0) {
      const char* chars = strchr(arg, '=');
      if (!chars) return 2;
      const long before = bytes_seen, shape_before = shape_bytes;
      for (const char* c = chars + 1; *c; ++c) {
        if (write(master, c, 1) != 1) die("typing");
        // Its echo, however late it comes, is not taken for the next one's.
        const int64_t deadline = now_ns() + (int64_t)DEADLINE_MS * 1000000;
        while (!drain(ECHO_QUIET_MS) && now_ns() < deadline) {
        }
      }
      const int name = (int)(chars - arg);
      printf("%.*s %ld\n%.*s_shape %ld\n", name, arg,
             bytes_seen - before - (shape_bytes - shape_before), name, arg,
             shape_bytes - shape_before);
    } else if (strcmp(step, "--press") == 0) {
      char* count_end;
      const char* eq = strchr(arg, '=');
      const long presses = eq ? strtol(eq + 1, &count_end, 10) : 0;
      if (presses < 1 || presses > 1000 || *count_end != ':') return 2;
      const char* key = count_end + 1;
      int64_t took[1000];
      const long before = bytes_seen;
      for (long n = 0; n < presses; ++n) {
        const int64_t sent = now_ns();
        if (write(master, key, strlen(key)) != (ssize_t)strlen(key)) die("typing");
        const int64_t deadline = sent + (int64_t)DEADLINE_MS * 1000000;
        int64_t last = 0;
        while (!(last = drain(ECHO_QUIET_MS)) && now_ns() < deadline) {
        }
        took[n] = last ? last - sent : 0;
      }
      // The median, by insertion: a thousand at most.
      for (long a = 1; a < presses; ++a)
        for (long j = a; j > 0 && took[j - 1] > took[j]; --j) {
          const int64_t t = took[j];
          took[j] = took[j - 1], took[j - 1] = t;
        }
      const int name = (int)(eq - arg);
      printf("%.*s %ld\n%.*s_us %lld\n", name, arg, bytes_seen - before, name, arg,
             (long long)took[presses / 2] / 1000);
    } else if (strcmp(step, "--screen") == 0) {
      FILE* f = fopen(arg, "w");
      for (int r = 0; f && r < ROWS; ++r) fprintf(f, "%s\n", grid[r]);
      if (!f || fclose(f) != 0) die(arg);
    } else if (strcmp(step, "--send") == 0) {
      if (write(master, arg, strlen(arg)) < 0) die("typing");
    } else {
      return 2;
    }
  }
  printf("peak_kb %ld\n", status_kb(child, "VmHWM"));
  finish();
  return 0;
}

static int run_exec(char** argv) {
  start(argv, 0);
  int status;
  while (waitpid(child, &status, 0) < 0)
    if (errno != EINTR) die("wait");
  const int64_t end = now_ns();
  printf("us %lld\nstatus %d\n", (long long)(end - *exec_ns) / 1000,
         WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  printf("left %d\n", left_in_session(child));
  return 0;
}

// An interrupted probe takes the program with it: it runs in a session of
// its own, where the interrupt does not reach.
static void on_signal(int sig) {
  if (child > 0) kill(-child, SIGKILL), waitpid(child, NULL, 0);
  _exit(128 + sig);
}

int main(int argc, char** argv) {
  signal(SIGINT, on_signal);
  signal(SIGTERM, on_signal);
  signal(SIGHUP, on_signal);
  for (int r = 0; r < ROWS; ++r) clear_cells(r, 0, r, COLS - 1);
  int rc = 2;
  if (argc > 2 && strcmp(argv[1], "pty") == 0)
    rc = run_pty(argc - 2, argv + 2);
  else if (argc > 2 && strcmp(argv[1], "exec") == 0)
    rc = run_exec(argv + 2);
  if (rc == 2) fprintf(stderr, "usage: see the head of bench/probe.c\n");
  return rc;
}
