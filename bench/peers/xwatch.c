/* Starts a program under the X display and measures its window from outside, as a player
 * would see it: when the window maps, when its first picture (anything but one flat colour)
 * shows, its resident memory after a settle time, and then over an interval the CPU it takes
 * and how many frames it presents (damage notifications on its window).
 *
 *   xwatch [--settle S] [--still S] [--every S] [--gesture X0,Y0,X1,Y1]... [--shot FILE]
 *          [--first X0,Y0,X1,Y1] -- PROGRAM ARGS...
 *
 * Without a gesture the interval is a still screen. Each --gesture is a drag with the left
 * button from (X0,Y0) to (X1,Y1), in fractions of the window (a click when both points are the
 * same); during the interval the gestures are played in turn, one every --every seconds
 * (default 1), through the XTEST extension, as a player's mouse; --first is played once when
 * the interval starts (a dialog to close, a menu entry), the others from --every later. --shot
 * writes the window as a binary PPM when the interval ends.
 *
 * Prints one line: map_ms=… first_ms=… rss_mb=… cpu_pct=… fps=… wakeups=… (context switches a
 * second over the interval, all threads) threads=… width=… height=… peak_mb=… (the peak
 * resident memory at the end, VmHWM)
 * Built by bench/peers (cc xwatch.c -lX11 -l:libXdamage.so.1 -l:libXtst.so.6). */
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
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
/* And the XTEST calls that play the gestures. */
extern int XTestFakeMotionEvent(Display*, int, int, int, unsigned long);
extern int XTestFakeButtonEvent(Display*, unsigned int, Bool, unsigned long);

typedef struct {
    double x0, y0, x1, y1;
} Gesture;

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

/* A memory line of /proc/PID/status ("VmRSS:" or "VmHWM:") in megabytes. */
static double statusMegabytes(pid_t pid, const char* key) {
    char path[64], line[256];
    snprintf(path, sizeof path, "/proc/%d/status", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return -1;
    double mb = -1;
    size_t n = strlen(key);
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, n) == 0) mb = strtod(line + n, NULL) / 1024.0;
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

/* Plays one gesture on the window: press at the start, six moves over about 60 ms, release. */
static void play(Display* d, Window root, Window win, int width, int height, Gesture g) {
    int x0, y0, x1, y1;
    Window child;
    XTranslateCoordinates(d, win, root, (int)(g.x0 * width), (int)(g.y0 * height), &x0, &y0,
                          &child);
    XTranslateCoordinates(d, win, root, (int)(g.x1 * width), (int)(g.y1 * height), &x1, &y1,
                          &child);
    int screen = DefaultScreen(d);
    XTestFakeMotionEvent(d, screen, x0, y0, 0);
    XTestFakeButtonEvent(d, 1, True, 0);
    XFlush(d);
    if (x0 != x1 || y0 != y1)
        for (int k = 1; k <= 6; ++k) {
            usleep(10000);
            XTestFakeMotionEvent(d, screen, x0 + (x1 - x0) * k / 6, y0 + (y1 - y0) * k / 6, 0);
            XFlush(d);
        }
    else
        usleep(30000);
    XTestFakeButtonEvent(d, 1, False, 0);
    XFlush(d);
}

/* The window as a binary PPM. */
static void shoot(Display* d, Window w, int width, int height, const char* file) {
    XImage* img = XGetImage(d, w, 0, 0, width, height, AllPlanes, ZPixmap);
    FILE* f = img ? fopen(file, "wb") : NULL;
    if (f) {
        fprintf(f, "P6\n%d %d\n255\n", width, height);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                unsigned long p = XGetPixel(img, x, y);
                unsigned char rgb[3] = {(unsigned char)(p >> 16), (unsigned char)(p >> 8),
                                        (unsigned char)p};
                fwrite(rgb, 1, 3, f);
            }
        fclose(f);
    }
    if (img) XDestroyImage(img);
}

int main(int argc, char** argv) {
    double settle = 5, still = 10, every = 1;
    Gesture gestures[64];
    int gestureCount = 0;
    const char* shot = NULL;
    Gesture opening;
    int hasOpening = 0;
    int i = 1;
    for (; i < argc; ++i) {
        if (!strcmp(argv[i], "--settle") && i + 1 < argc)
            settle = atof(argv[++i]);
        else if (!strcmp(argv[i], "--still") && i + 1 < argc)
            still = atof(argv[++i]);
        else if (!strcmp(argv[i], "--every") && i + 1 < argc)
            every = atof(argv[++i]);
        else if (!strcmp(argv[i], "--shot") && i + 1 < argc)
            shot = argv[++i];
        else if (!strcmp(argv[i], "--first") && i + 1 < argc) {
            if (sscanf(argv[++i], "%lf,%lf,%lf,%lf", &opening.x0, &opening.y0, &opening.x1,
                       &opening.y1) != 4) {
                fprintf(stderr, "xwatch: --first needs X0,Y0,X1,Y1\n");
                return 2;
            }
            hasOpening = 1;
        } else if (!strcmp(argv[i], "--gesture") && i + 1 < argc && gestureCount < 64) {
            Gesture* g = &gestures[gestureCount];
            if (sscanf(argv[++i], "%lf,%lf,%lf,%lf", &g->x0, &g->y0, &g->x1, &g->y1) != 4) {
                fprintf(stderr, "xwatch: --gesture needs X0,Y0,X1,Y1\n");
                return 2;
            }
            ++gestureCount;
        } else if (!strcmp(argv[i], "--")) {
            ++i;
            break;
        } else
            break;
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
    int threads = 0, nextGesture = 0;
    double gestureAt = -1, peak = -1;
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
            rss = statusMegabytes(pid, "VmRSS:");
            stillStart = now();
            gestureAt = stillStart;
            if (hasOpening) {
                play(d, root, win, width, height, opening);
                gestureAt += every;
            }
            cpuStart = cpuSeconds(pid);
            switchesStart = contextSwitches(pid, &threads);
            frames = 0;
        }
        if (stillStart >= 0 && gestureCount > 0 && now() >= gestureAt &&
            now() - stillStart < still) {
            play(d, root, win, width, height, gestures[nextGesture]);
            nextGesture = (nextGesture + 1) % gestureCount;
            gestureAt += every;
        }
        if (stillStart >= 0 && now() - stillStart >= still) {
            double span = now() - stillStart;
            peak = statusMegabytes(pid, "VmHWM:");
            if (shot) shoot(d, win, width, height, shot);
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
    printf(
        "map_ms=%.0f first_ms=%.0f rss_mb=%.0f cpu_pct=%.2f fps=%.2f wakeups=%.0f threads=%d "
        "width=%d height=%d peak_mb=%.0f\n",
        mapped * 1000, first * 1000, rss, cpu, fps, wakeups, threads, width, height, peak);
    return cpu < 0;
}
