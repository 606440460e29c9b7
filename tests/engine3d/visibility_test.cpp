#include "engine3d/visibility.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct ScreenCorner {
    int x, y;
};

// One face per triple of screen corners, each corner its own vertex, at depth `depth`.
void set_faces(const std::vector<std::vector<ScreenCorner>>& faces, int depth = 10) {
    scene_object.vertex_count = static_cast<uint32_t>(3 * faces.size());
    scene_object.face_count = static_cast<uint32_t>(faces.size());
    for (size_t f = 0; f < faces.size(); ++f) {
        for (int k = 0; k < 3; ++k) {
            const int n = static_cast<int>(3 * f) + k;
            Vertex& v = scene_object.vertices[n];
            v.screen_x = faces[f][k].x;
            v.screen_y = faces[f][k].y;
            v.rot_z = depth;
            v.behind_viewer = 0;
            scene_object.faces[f].vertex[k] = n;
        }
    }
}

std::vector<int> visible_list() {
    return std::vector<int>(visible_faces, visible_faces + visible_count);
}

TEST(CullFaces, KeepsFacesRunningCounterClockwiseOnScreen) {
    set_faces({
        {{0, 0}, {10, 0}, {0, 10}},                   // D = 100: dropped
        {{0, 0}, {0, 10}, {10, 0}},                   // D = -100: visible
        {{5, 5}, {5, 5}, {5, 5}},                     // one pixel: dropped
        {{0, 0}, {5, 5}, {10, 10}},                   // a line: dropped
        {{300, 150}, {400, 400}, {500, 100}},         // visible, far outside the frame too
        {{-70000, 0}, {-70000, 90000}, {70000, -5}},  // D = -1.26e10 wraps to +284901888: dropped
    });
    cull_faces();
    EXPECT_EQ(visible_list(), (std::vector<int>{1, 4}));
    EXPECT_EQ(depth_key[1], 30);
    EXPECT_EQ(depth_key[4], 30);
}

TEST(CullFaces, LeavesOutFacesWithACornerBehindTheViewer) {
    set_faces({{{0, 0}, {0, 10}, {10, 0}}, {{0, 0}, {0, 10}, {10, 0}}});
    scene_object.vertices[5].behind_viewer = 1;
    cull_faces();
    EXPECT_EQ(visible_list(), std::vector<int>{0});
}

TEST(CullFaces, DepthKeyIsTheSumOfTheRotatedDepthsAndOthersKeepTheirKeys) {
    set_faces({{{0, 0}, {10, 0}, {0, 10}}, {{0, 0}, {0, 10}, {10, 0}}});
    scene_object.vertices[3].rot_z = -7;
    scene_object.vertices[4].rot_z = 100;
    scene_object.vertices[5].rot_z = 2;
    depth_key[0] = 12345;
    cull_faces();
    EXPECT_EQ(depth_key[0], 12345);
    EXPECT_EQ(depth_key[1], 95);
}

TEST(CullFaces, AnObjectTurnedAwayHasNothingVisible) {
    set_faces({{{0, 0}, {10, 0}, {0, 10}}, {{20, 20}, {30, 20}, {20, 30}}});
    visible_count = 7;
    cull_faces();
    EXPECT_EQ(visible_count, 0);
}

// Visible faces 0, 1, 2, ... in culling order with the given keys, sorted.
std::vector<int> sorted_order(const std::vector<int>& keys) {
    visible_count = static_cast<int32_t>(keys.size());
    for (size_t f = 0; f < keys.size(); ++f) {
        visible_faces[f] = static_cast<int32_t>(f);
        depth_key[f] = keys[f];
    }
    sort_faces();
    return visible_list();
}

TEST(SortFaces, EqualKeysEndInTheOrderThisQuicksortGives) {
    struct Case {
        std::vector<int> keys;
        std::vector<int> order;
    };
    const Case cases[] = {
        {{5}, {0}},
        {{5, 5}, {1, 0}},
        {{5, 5, 5}, {2, 1, 0}},
        {{30, 10, 20}, {1, 2, 0}},
        {{1, 2, 3}, {0, 1, 2}},
        {{3, 2, 1}, {2, 1, 0}},
        {{7, 7, 7, 7}, {2, 3, 0, 1}},
        {{2, 1, 2, 1}, {3, 1, 0, 2}},
        {{-5, 0, -5}, {2, 0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.keys));
        EXPECT_EQ(sorted_order(c.keys), c.order);
    }
}

TEST(SortFaces, OrdersAnyListByAscendingKeys) {
    std::mt19937 random(3);
    for (int size : {2, 3, 17, 1000, 11000}) {
        std::uniform_int_distribution<int> key(-size / 4, size / 4);  // many equal keys
        std::vector<int> keys(size);
        for (int& k : keys) k = key(random);
        std::vector<int> order = sorted_order(keys);
        for (int i = 1; i < size; ++i) ASSERT_LE(keys[order[i - 1]], keys[order[i]]) << size;
        std::sort(order.begin(), order.end());
        for (int i = 0; i < size; ++i) ASSERT_EQ(order[i], i) << size;
    }
}

// The order made a little at a time is the quicksort's, equal keys and all, however far it is
// read: lists of every size up to a few thousand, with many equal keys, all keys equal, all
// different, and already sorted either way.
TEST(DepthOrder, EachPositionReadIsTheOneTheWholeSortGives) {
    std::mt19937 random(11);
    const auto key_lists = [&random](int size) {
        std::uniform_int_distribution<int> tied(-size / 4, size / 4), wide(-1 << 30, 1 << 30);
        std::vector<std::vector<int>> lists(5, std::vector<int>(size));
        for (int k = 0; k < size; ++k) {
            lists[0][k] = tied(random);
            lists[1][k] = 42;
            lists[2][k] = wide(random);
            lists[3][k] = k;
            lists[4][k] = -k;
        }
        return lists;
    };
    for (int size : {0, 1, 2, 3, 5, 17, 64, 1000, 5000}) {
        for (const std::vector<int>& keys : key_lists(size)) {
            SCOPED_TRACE(testing::Message()
                         << size << " keys from " << (keys.empty() ? 0 : keys[0]));
            const std::vector<int> whole = sorted_order(keys);
            for (int read : {1, 2, size / 3, size}) {
                if (read > size) continue;
                visible_count = static_cast<int32_t>(size);
                for (int f = 0; f < size; ++f) visible_faces[f] = f;
                begin_depth_order();
                for (int k = 0; k < read; ++k) ASSERT_EQ(face_in_depth_order(k), whole[k]) << k;
                // The visible list itself stays in culling order.
                for (int f = 0; f < size; ++f) ASSERT_EQ(visible_faces[f], f);
            }
        }
    }
}

TEST(SortFaces, LeavesAnEmptyOrSingleListAlone) {
    visible_faces[0] = 42;
    visible_count = 1;
    sort_faces();
    EXPECT_EQ(visible_faces[0], 42);
    visible_count = 0;
    sort_faces();
    EXPECT_EQ(visible_faces[0], 42);
}

}  // namespace
