// The long-lived buffers: one pointer each, null until made. Plain pointers, so that nothing
// is torn down by static destructors when the program exits from inside the music's delivery.
#include "common/buffers.h"

IndexFrame* staging_image = nullptr;
Palette* staging_palette = nullptr;
#define GREYTIDE_DEFINE_BUFFER(type, name, count) type* name = nullptr;
GREYTIDE_TIMELINE_BUFFERS(GREYTIDE_DEFINE_BUFFER)
#undef GREYTIDE_DEFINE_BUFFER

namespace {

// One `type`, or `count` of them in an array; zeroed.
template <typename T>
T* make(int count) {
    return count == 1 ? new T() : new T[count]();
}

template <typename T>
void release(T*& buffer, int count) {
    if (count == 1) {
        delete buffer;
    } else {
        delete[] buffer;
    }
    buffer = nullptr;
}

}  // namespace

// Every buffer starts zeroed, so a picture that cannot be read leaves black, never garbage.
void make_timeline_buffers() {
#define GREYTIDE_MAKE_BUFFER(type, name, count) name = make<type>(count);
    GREYTIDE_TIMELINE_BUFFERS(GREYTIDE_MAKE_BUFFER)
#undef GREYTIDE_MAKE_BUFFER
}

void release_timeline_buffers() {
    release(staging_image, 1);
    release(staging_palette, 1);
#define GREYTIDE_RELEASE_BUFFER(type, name, count) release(name, count);
    GREYTIDE_TIMELINE_BUFFERS(GREYTIDE_RELEASE_BUFFER)
#undef GREYTIDE_RELEASE_BUFFER
}
