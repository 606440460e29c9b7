// The web machine has one thread: a page without cross-origin isolation has no shared memory
// for workers. emscripten's C library answers every thread start with EAGAIN, and std::thread
// would then end the program. Here a thread started runs to its end there and then, on the one
// thread, and joining it returns what it returned. Work given to a second thread (the second
// tunnel table) is independent of the work that follows, so it gives the same result in this
// order. These strong definitions take the place of the library's weak ones.
#include <pthread.h>

#include <cerrno>
#include <map>

namespace {

// Threads that have run and not been joined or detached: their results by id. Ids start at 1,
// so that no thread has the null id that marks "no thread".
std::map<pthread_t, void*>& finished() {
    static std::map<pthread_t, void*> threads;
    return threads;
}
pthread_t last_id = 0;  // pthread_t is a whole number in C++ here

}  // namespace

extern "C" {

int pthread_create(pthread_t* thread, const pthread_attr_t*, void* (*start)(void*), void* arg) {
    *thread = ++last_id;
    finished()[*thread] = start(arg);
    return 0;
}

int pthread_join(pthread_t thread, void** result) {
    const auto it = finished().find(thread);
    if (it == finished().end()) return ESRCH;
    if (result != nullptr) *result = it->second;
    finished().erase(it);
    return 0;
}

int pthread_detach(pthread_t thread) {
    return finished().erase(thread) == 1 ? 0 : ESRCH;
}

}  // extern "C"
