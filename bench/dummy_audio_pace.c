/* How fast SDL's dummy audio driver takes sound, against the wall clock: why a run of greytide
   with SDL_AUDIODRIVER=dummy (bench/real_player.sh, the Xvfb tests) does not last as long as
   the show. The driver has no clock of its own: its thread asks for a buffer, then sleeps
   for the buffer's length in whole milliseconds, so the sound runs fast at rest (11 ms a
   512-frame buffer of 11.6 ms) and slow when the thread wakes late on a busy machine. A real
   sound card takes the sound at its own rate.

     cc -O2 bench/dummy_audio_pace.c $(pkg-config --cflags --libs sdl2) -o dummy_audio_pace
     SDL_AUDIODRIVER=dummy ./dummy_audio_pace 512

   On the idle 2-core machine with SDL 2.26.5, two runs: "buffer 512: 45645 frames a second of
   wall time (103.50% of 44100)" and 46029 (104.37%); with 4096-frame buffers 100.77%. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

static SDL_atomic_t frames;

static void take(void* user, Uint8* out, int bytes) {
    (void)user;
    SDL_memset(out, 0, (size_t)bytes);
    SDL_AtomicAdd(&frames, bytes / 4);
}

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return 1;
    SDL_AudioSpec want = {0}, have;
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = (Uint16)(argc > 1 ? atoi(argv[1]) : 512);
    want.callback = take;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(NULL, 0, &want, &have, 0);
    if (device == 0) return 1;
    SDL_PauseAudioDevice(device, 0);
    const Uint64 start = SDL_GetPerformanceCounter();
    SDL_Delay(20000);
    const double seconds =
        (double)(SDL_GetPerformanceCounter() - start) / (double)SDL_GetPerformanceFrequency();
    const double rate = SDL_AtomicGet(&frames) / seconds;
    printf("buffer %d: %.0f frames a second of wall time (%.2f%% of 44100)\n", have.samples, rate,
           100.0 * rate / 44100);
    SDL_CloseAudioDevice(device);
    SDL_Quit();
    return 0;
}
