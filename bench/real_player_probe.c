// Loaded into the unchanged `greytide` by bench/real_player.sh (LD_PRELOAD): counts the pictures
// the window shows and times each against the 70.086 Hz retrace periods of the program's clock,
// then writes one line of figures at exit to the file named by GREYTIDE_PROBE_OUT.
//
// The program's clock starts at its first SDL_GetPerformanceCounter call (the machine's
// constructor), so period n is [n, n + 1) x 359200 / 25175000 s from there. A picture is drawn
// in the period in which it was copied (a retrace wait ended) or changed (busy-waiting code);
// it is late when SDL_RenderPresent returns after the end of the period in which it began.
// Delays are from the start of that period to the return, in 0.1 ms steps up to 100 ms.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <time.h>

typedef struct SDL_Renderer SDL_Renderer;

static const double PERIOD_SECONDS = 359200.0 / 25175000.0;
enum { DELAY_STEPS = 1000 };  // 0.1 ms each

static uint64_t (*real_counter)(void);
static uint64_t (*real_frequency)(void);
static void (*real_present)(SDL_Renderer*);
static uint64_t origin;
static int have_origin;
static long shown, late, last_period;
static long delays[DELAY_STEPS + 1];  // the last step: 100 ms or more

uint64_t SDL_GetPerformanceCounter(void) {
    if (real_counter == NULL) real_counter = (uint64_t(*)(void))dlsym(RTLD_NEXT, __func__);
    const uint64_t now = real_counter();
    if (!have_origin) {
        origin = now;
        have_origin = 1;
    }
    return now;
}

static double seconds_since_origin(uint64_t counter) {
    if (real_frequency == NULL)
        real_frequency = (uint64_t(*)(void))dlsym(RTLD_NEXT, "SDL_GetPerformanceFrequency");
    return (double)(counter - origin) / (double)real_frequency();
}

void SDL_RenderPresent(SDL_Renderer* renderer) {
    if (real_present == NULL) real_present = (void (*)(SDL_Renderer*))dlsym(RTLD_NEXT, __func__);
    const double start = seconds_since_origin(SDL_GetPerformanceCounter());
    real_present(renderer);
    const double end = seconds_since_origin(SDL_GetPerformanceCounter());
    const long period = (long)(start / PERIOD_SECONDS);
    ++shown;
    if ((long)(end / PERIOD_SECONDS) > period) ++late;
    long step = (long)((end - period * PERIOD_SECONDS) * 10000.0);
    if (step > DELAY_STEPS) step = DELAY_STEPS;
    ++delays[step];
    last_period = period;
}

// The delay below which `share` of the pictures were shown, in ms.
static double delay_quantile(double share) {
    long seen = 0;
    for (int i = 0; i <= DELAY_STEPS; ++i) {
        seen += delays[i];
        if (seen >= share * shown) return (i + 1) / 10.0;
    }
    return DELAY_STEPS / 10.0;
}

__attribute__((destructor)) static void report(void) {
    const char* name = getenv("GREYTIDE_PROBE_OUT");
    if (name == NULL || shown == 0) return;
    struct timespec thread;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread);  // exit runs on the main thread
    struct rusage process;
    getrusage(RUSAGE_SELF, &process);
    FILE* out = fopen(name, "a");
    if (out == NULL) return;
    fprintf(out,
            "periods %ld shown %ld late %ld delay_median_ms %.1f delay_p95_ms %.1f "
            "delay_max_ms %.1f main_thread_cpu_s %.2f process_cpu_s %.2f\n",
            last_period + 1, shown, late, delay_quantile(0.5), delay_quantile(0.95),
            delay_quantile(1.0), thread.tv_sec + thread.tv_nsec / 1e9,
            process.ru_utime.tv_sec + process.ru_utime.tv_usec / 1e6 + process.ru_stime.tv_sec +
                process.ru_stime.tv_usec / 1e6);
    fclose(out);
}
