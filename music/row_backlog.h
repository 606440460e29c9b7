// The row starts delivered and not yet read by read_song_position, oldest first.
#pragma once

#include <cstdint>
#include <optional>

struct SongRow {
    int32_t position;  // order position from 0
    int32_t pattern;
    int32_t row;  // within the pattern, from 0
};

// A ring of CAPACITY row starts: about two minutes of rows at speed 6 and 125 BPM. Only a main
// flow held up for longer than that loses its oldest rows.
class RowBacklog {
  public:
    static constexpr int CAPACITY = 1024;

    void clear() { count_ = 0; }
    bool empty() const { return count_ == 0; }

    // Adds the newest row start; when full, the oldest goes.
    void push(const SongRow& row) {
        if (count_ == CAPACITY) {
            first_ = (first_ + 1) % CAPACITY;
            --count_;
        }
        rows_[(first_ + count_) % CAPACITY] = row;
        ++count_;
    }

    // The last row of the oldest position waiting, taking it and the rows of that position before
    // it; none when nothing waits. A position that comes back later (the song loops) is a
    // position of its own there.
    std::optional<SongRow> take_position() {
        if (count_ == 0) return std::nullopt;
        SongRow taken;
        do {
            taken = rows_[first_];
            first_ = (first_ + 1) % CAPACITY;
            --count_;
        } while (count_ > 0 && rows_[first_].position == taken.position);
        return taken;
    }

  private:
    SongRow rows_[CAPACITY];
    int first_ = 0;
    int count_ = 0;
};
