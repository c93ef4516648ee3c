/* Starts a program under the X display and measures its window from outside, as a player
 * would see it: when the window maps, when its first picture (anything but one flat colour)
 * shows, its resident memory after a settle time, and then over a still interval the CPU it
 * takes and how many frames it presents (damage notifications on its window).
 *
 *   xwatch [--settle S] [--still S] -- PROGRAM ARGS...
 *
 * Prints one line: map_ms=… first_ms=… rss_mb=… cpu_pct=… fps=… wakeups=… (context switches a
 * second over the still interval, all threads) threads=… width=… height=…
 * Built by bench/peers (cc xwatch.c -lX11 -l:libXdamage.so.1). */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <dirent.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* The few Xdamage calls used (libXdamage is installed with Xvfb; its headers need not be). */
typedef XID Damage;
typedef XID XserverRegion;
extern Bool XDamageQueryExtension(Display*, int*, int*);
extern Damage XDamageCreate(Display*, Drawable, int);
extern void XDamageSubtract(Display*, Damage, XserverRegion, XserverRegion);
#define XDamageReportNonEmpty 3

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

/* utime + stime of a process and its threads, in seconds. */
static double cpuSeconds(pid_t pid) {
    char path[64], buf[4096];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    size_t n = fread(buf, 1, sizeof buf - 1, f);
    fclose(f);
    buf[n] = 0;
    char* p = strrchr(buf, ')');
    if (!p) return -1;
    unsigned long ut = 0, st = 0;
    /* fields after ")": state(3) ... utime(14) stime(15) */
    int field = 2;
    for (char* tok = strtok(p + 1, " "); tok; tok = strtok(NULL, " ")) {
        ++field;
        if (field == 14) ut = strtoul(tok, NULL, 10);
        if (field == 15) {
            st = strtoul(tok, NULL, 10);
            break;
        }
    }
    return (double)(ut + st) / sysconf(_SC_CLK_TCK);
}

static double rssMegabytes(pid_t pid) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    double mb = -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, "VmRSS:", 6) == 0) mb = strtod(line + 6, NULL) / 1024.0;
    fclose(f);
    return mb;
}

/* Context switches of all the process's threads (each one a wake-up), and the thread count. */
static long contextSwitches(pid_t pid, int* threads) {
    char path[320], line[256];
    snprintf(path, sizeof path, "/proc/%d/task", (int)pid);
    DIR* dir = opendir(path);
    if (!dir) return -1;
    long total = 0;
    *threads = 0;
    struct dirent* e;
    while ((e = readdir(dir))) {
        if (e->d_name[0] == '.') continue;
        ++*threads;
        snprintf(path, sizeof path, "/proc/%d/task/%s/status", (int)pid, e->d_name);
        FILE* f = fopen(path, "r");
        if (!f) continue;
        while (fgets(line, sizeof line, f))
            if (!strncmp(line, "voluntary_ctxt_switches:", 24) ||
                !strncmp(line, "nonvoluntary_ctxt_switches:", 27))
                total += strtol(strchr(line, ':') + 1, NULL, 10);
        fclose(f);
    }
    closedir(dir);
    return total;
}

static int ignoreErrors(Display* d, XErrorEvent* e) {
    (void)d;
    (void)e;
    return 0;
}

/* Whether the window shows more than one colour (sampled on a grid). */
static int hasPicture(Display* d, Window w, int width, int height) {
    XImage* img = XGetImage(d, w, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!img) return 0;
    unsigned long first = XGetPixel(img, 0, 0);
    int found = 0;
    for (int y = 0; y < height && !found; y += 7)
        for (int x = 0; x < width; x += 7)
            if (XGetPixel(img, x, y) != first) {
                found = 1;
                break;
            }
    XDestroyImage(img);
    return found;
}

int main(int argc, char** argv) {
    double settle = 5, still = 10;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--settle") && i + 1 < argc) settle = atof(argv[++i]);
        else if (!strcmp(argv[i], "--still") && i + 1 < argc) still = atof(argv[++i]);
        else if (!strcmp(argv[i], "--")) { ++i; break; }
        else break;
    }
    if (i >= argc) {
        fprintf(stderr, "usage: xwatch [--settle S] [--still S] -- PROGRAM ARGS...\n");
        return 2;
    }
    Display* d = XOpenDisplay(NULL);
    if (!d) {
        fprintf(stderr, "xwatch: cannot open the display\n");
        return 2;
    }
    XSetErrorHandler(ignoreErrors);
    int damageEvent = 0, damageError = 0;
    if (!XDamageQueryExtension(d, &damageEvent, &damageError)) {
        fprintf(stderr, "xwatch: no DAMAGE extension\n");
        return 2;
    }
    Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);

    double t0 = now();
    pid_t pid = fork();
    if (pid == 0) {
        /* The program's own output would mix with the result line. */
        FILE* null = fopen("/dev/null", "w");
        if (null) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
        execvp(argv[i], argv + i);
        _exit(127);
    }
    double mapped = -1, first = -1;
    Window win = 0;
    int width = 0, height = 0;
    Damage damage = 0;
    long frames = 0;
    double stillStart = -1, cpuStart = 0, rss = -1, cpu = -1, fps = -1, wakeups = -1;
    long switchesStart = 0;
    int threads = 0;
    while (1) {
        double t = now() - t0;
        int status;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            fprintf(stderr, "xwatch: the program ended early\n");
            return 1;
        }
        while (XPending(d)) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == MapNotify && !win) {
                double firstMap = mapped;
                XWindowAttributes a;
                if (XGetWindowAttributes(d, e.xmap.window, &a) && a.width >= 100 &&
                    a.height >= 100 && !e.xmap.override_redirect) {
                    mapped = firstMap >= 0 ? firstMap : now() - t0;
                    win = e.xmap.window;
                    width = a.width;
                    height = a.height;
                    damage = XDamageCreate(d, win, XDamageReportNonEmpty);
                }
            } else if (e.type == DestroyNotify && win && e.xdestroywindow.window == win) {
                /* Destroyed and made again (as SDL does when a GL renderer needs another
                 * window): the map time stays the first one, the picture is the new window's. */
                win = 0;
                damage = 0;
            } else if (e.type == ConfigureNotify && win && e.xconfigure.window == win) {
                width = e.xconfigure.width;
                height = e.xconfigure.height;
            } else if (e.type == damageEvent && damage) {
                if (stillStart >= 0) ++frames;
                XDamageSubtract(d, damage, None, None);
            }
        }
        if (win && first < 0 && hasPicture(d, win, width, height)) first = now() - t0;
        if (win && first >= 0 && stillStart < 0 && t >= settle) {
            rss = rssMegabytes(pid);
            stillStart = now();
            cpuStart = cpuSeconds(pid);
            switchesStart = contextSwitches(pid, &threads);
            frames = 0;
        }
        if (stillStart >= 0 && now() - stillStart >= still) {
            double span = now() - stillStart;
            cpu = (cpuSeconds(pid) - cpuStart) / span * 100.0;
            fps = frames / span;
            wakeups = (contextSwitches(pid, &threads) - switchesStart) / span;
            break;
        }
        if (t > settle + still + 30) {
            fprintf(stderr, "xwatch: no window or no picture in time\n");
            break;
        }
        XFlush(d);
        usleep(first < 0 ? 1000 : 5000);
    }
    kill(pid, SIGTERM);
    for (int k = 0; k < 100 && waitpid(pid, NULL, WNOHANG) == 0; ++k) usleep(20000);
    kill(pid, SIGKILL);
    waitpid(pid, NULL, 0);
    printf("map_ms=%.0f first_ms=%.0f rss_mb=%.0f cpu_pct=%.2f fps=%.2f wakeups=%.0f threads=%d "
           "width=%d height=%d\n",
           mapped * 1000, first * 1000, rss, cpu, fps, wakeups, threads, width, height);
    return cpu < 0;
}
