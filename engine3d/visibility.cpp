#include "engine3d/visibility.h"

int32_t visible_faces[MAX_FACES];
int32_t visible_count;
int32_t depth_key[MAX_FACES];

namespace {

// The low 32 bits of a value, as a 32-bit machine keeps them.
int32_t wrap32(int64_t value) {
    return static_cast<int32_t>(static_cast<uint32_t>(value));
}

// The entries being sorted, with their keys beside them so the scans read one array.
struct SortEntry {
    int32_t key;
    int32_t face;
};
SortEntry sort_entries[MAX_FACES];

// One step of the quicksort on the inclusive range lo..hi: pivot the key at the middle
// position (rounded down); both scans stop at keys equal to it and such entries are exchanged
// too. Leaves lo..j and i..hi to be sorted; the entries between are in their places.
void partition(int32_t lo, int32_t hi, int32_t& i, int32_t& j) {
    i = lo;
    j = hi;
    const int32_t pivot = sort_entries[lo + (hi - lo) / 2].key;
    while (i <= j) {
        while (sort_entries[i].key < pivot) ++i;
        while (sort_entries[j].key > pivot) --j;
        if (i <= j) {
            const SortEntry t = sort_entries[i];
            sort_entries[i] = sort_entries[j];
            sort_entries[j] = t;
            ++i;
            --j;
        }
    }
}

// The quicksort on lo..hi: the first part sorted by recursion, the second by looping.
void sort_range(int32_t lo, int32_t hi) {
    while (true) {
        int32_t i = 0, j = 0;
        partition(lo, hi, i, j);
        if (lo < j) sort_range(lo, j);
        if (i >= hi) return;
        lo = i;
    }
}

void gather_entries() {
    for (int32_t k = 0; k < visible_count; ++k)
        sort_entries[k] = {depth_key[visible_faces[k]], visible_faces[k]};
}

// The depth order as far as it has been asked for: the entries before `placed` are in their
// sorted places; the ranges still to sort lie after them, the first on top of the stack. Each
// range is sorted as sort_range sorts it, so the order is the same, only made later.
struct Unsorted {
    int32_t lo, hi;
};
Unsorted unsorted[MAX_FACES];  // disjoint ranges of two entries or more: never more than this
int32_t unsorted_count = 0;
int32_t placed = 0;

}  // namespace

void sort_faces() {
    const int32_t count = visible_count;
    if (count < 2) return;
    gather_entries();
    sort_range(0, count - 1);
    for (int32_t k = 0; k < count; ++k) visible_faces[k] = sort_entries[k].face;
}

void begin_depth_order() {
    gather_entries();
    unsorted_count = 0;
    placed = 0;
    if (visible_count >= 2) unsorted[unsorted_count++] = {0, visible_count - 1};
}

int32_t face_in_depth_order(int32_t k) {
    while (placed <= k) {
        if (unsorted_count == 0) {
            placed = visible_count;
            break;
        }
        const Unsorted top = unsorted[unsorted_count - 1];
        if (top.lo > placed) {
            placed = top.lo;  // the entries up to the next range are in their places
            continue;
        }
        --unsorted_count;
        int32_t i = 0, j = 0;
        partition(top.lo, top.hi, i, j);
        if (i < top.hi) unsorted[unsorted_count++] = {i, top.hi};
        if (top.lo < j) {
            unsorted[unsorted_count++] = {top.lo, j};
        } else {
            placed = top.lo + 1;
        }
    }
    return sort_entries[k].face;
}

void cull_faces() {
    int32_t count = 0;
    const Vertex* vertices = scene_object.vertices;
    for (uint32_t f = 0; f < scene_object.face_count; ++f) {
        const Face& face = scene_object.faces[f];
        const Vertex& a = vertices[face.vertex[0]];
        const Vertex& b = vertices[face.vertex[1]];
        const Vertex& c = vertices[face.vertex[2]];
        if ((a.behind_viewer | b.behind_viewer | c.behind_viewer) != 0) continue;
        // D in signed 32-bit arithmetic; screen positions of near vertices can be large, and
        // the products then wrap as they would on a 32-bit machine.
        const int64_t abx = int64_t{b.screen_x} - a.screen_x,
                      aby = int64_t{b.screen_y} - a.screen_y;
        const int64_t acx = int64_t{c.screen_x} - a.screen_x,
                      acy = int64_t{c.screen_y} - a.screen_y;
        const int32_t d = wrap32(wrap32(wrap32(abx) * int64_t{wrap32(acy)}) -
                                 int64_t{wrap32(wrap32(acx) * int64_t{wrap32(aby)})});
        if (d >= 0) continue;
        visible_faces[count++] = static_cast<int32_t>(f);
        depth_key[f] = a.rot_z + b.rot_z + c.rot_z;
    }
    visible_count = count;
}
