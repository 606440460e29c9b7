// The row backlog: which rows a slow reader sees, one position at a time, and what a full
// backlog forgets.
#include "music/row_backlog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A position and a row, which is all that these tests compare.
struct Row {
    int position, row;
    bool operator==(const Row&) const = default;
};

// Pushes `pushed` (pattern = position + 10), then takes until nothing is left.
std::vector<Row> takes_after(const std::vector<Row>& pushed) {
    RowBacklog backlog;
    for (const Row& r : pushed) backlog.push({r.position, r.position + 10, r.row});
    std::vector<Row> taken;
    // An empty optional ends the loop, so every pending row is taken.
    while (const std::optional<SongRow> row = backlog.take_position()) {
        // Each row was pushed with pattern = position + 10, so this checks that the pattern
        // travels with its row.
        EXPECT_EQ(row->pattern, row->position + 10);
        taken.push_back({row->position, row->row});
    }
    EXPECT_TRUE(backlog.empty());
    return taken;
}

// Each row has its own position, so no two rows merge into one take.
std::vector<Row> one_position_each(int count) {
    std::vector<Row> rows;
    for (int p = 0; p < count; ++p) rows.push_back({p, 5});
    return rows;
}

TEST(RowBacklog, TakesTheLastRowOfEachPositionInOrder) {
    struct Case {
        const char* what;
        std::vector<Row> pushed;
        std::vector<Row> taken;
    };
    const Case cases[] = {
        {.what = "nothing pushed", .pushed = {}, .taken = {}},
        {.what = "one row", .pushed = {{0, 0}}, .taken = {{0, 0}}},
        {.what = "rows of one position: its last",
         .pushed = {{0, 0}, {0, 1}, {0, 2}, {0, 3}},
         .taken = {{0, 3}}},
        {.what = "the end of one position and the start of the next",
         .pushed = {{0, 62}, {0, 63}, {1, 0}, {1, 1}},
         .taken = {{0, 63}, {1, 1}}},
        {.what = "a position that comes back after a loop is read again",
         .pushed = {{3, 63}, {0, 0}, {3, 0}},
         .taken = {{3, 63}, {0, 0}, {3, 0}}},
        {.what = "full: nothing lost",
         .pushed = one_position_each(RowBacklog::CAPACITY),
         .taken = one_position_each(RowBacklog::CAPACITY)},
    };
    for (const Case& c : cases) EXPECT_EQ(takes_after(c.pushed), c.taken) << c.what;
}

// Two rows past capacity: positions 0 and 1 are forgotten, so the rows taken run from 2 to
// CAPACITY + 1.
TEST(RowBacklog, PastItsCapacityTheOldestRowsGo) {
    const std::vector<Row> taken = takes_after(one_position_each(RowBacklog::CAPACITY + 2));
    ASSERT_EQ(taken.size(), static_cast<size_t>(RowBacklog::CAPACITY));
    EXPECT_EQ(taken.front(), (Row{2, 5}));
    EXPECT_EQ(taken.back(), (Row{RowBacklog::CAPACITY + 1, 5}));
}

TEST(RowBacklog, RowsAcrossTheRingsEndAndAClear) {
    RowBacklog backlog;
    // CAPACITY - 1 rows of one position. A single take returns only its last row, CAPACITY - 2,
    // and empties the backlog.
    for (int i = 0; i < RowBacklog::CAPACITY - 1; ++i) backlog.push({1, 0, i});
    EXPECT_EQ(backlog.take_position()->row, RowBacklog::CAPACITY - 2);
    // The next rows sit at the ring's last slot and its first ones.
    backlog.push({7, 0, 1});
    backlog.push({7, 0, 2});
    backlog.push({8, 0, 0});
    // Rows 1 and 2 of position 7 sit on both sides of the wrap and still come back as one take,
    // its last row 2.
    EXPECT_EQ(backlog.take_position()->row, 2);
    EXPECT_EQ(backlog.take_position()->position, 8);
    EXPECT_TRUE(backlog.empty());
    backlog.push({9, 0, 0});
    // Clear drops the pending row of position 9, so nothing is left to take.
    backlog.clear();
    EXPECT_FALSE(backlog.take_position().has_value());
}

}  // namespace
