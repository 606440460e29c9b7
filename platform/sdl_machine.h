// The real PC: an SDL2 window that shows display memory at 70.086 Hz, the keyboard of that
// window, and the computer's own clock. Waits sleep; they never spin.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/machine.h"
#include "platform/screen.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace platform {

class SdlMachine : public Machine {
  public:
    SdlMachine();
    ~SdlMachine() override;
    SdlMachine(const SdlMachine&) = delete;
    SdlMachine& operator=(const SdlMachine&) = delete;

    // The window opens at the first mode set of 0x13 or 0x10E and hides in text mode. Without a
    // display no window opens: the VESA mode set then fails.
    void set_mode(int mode) override;
    uint8_t set_vesa_mode(int mode) override;
    void set_window(int position) override;
    uint8_t* window() override;
    void dac_write_index(uint8_t index) override;
    void dac_write_data(uint8_t value) override;
    bool in_retrace() override;
    // Runs the interrupt hook, sleeps to the next retrace start, then shows display memory as it
    // stands and takes the window's events.
    void wait_retrace() override;
    // Sleeps about 0.1 ms, shows the display if the program is busy-waiting and a retrace has
    // begun since it was last shown, takes the window's events and runs the interrupt hook.
    void idle() override;
    void pump() override;
    // True from the first key pressed in the window on.
    bool key_waiting() override { return key_waiting_; }
    Ticks now() override;

  private:
    bool open_window();
    void clear_display(int mode);
    void show_display();
    void show_if_waiting();
    // Key presses, closing, resizing.
    void take_events();

    uint64_t counter_start_;
    uint64_t counter_frequency_;
    Ticks shown_retrace_ = -1;   // the retrace period whose start the window last showed
    Ticks waited_retrace_ = -2;  // the retrace period that the last retrace wait ended in
    int mode_ = MODE_TEXT;
    int window_position_ = 0;
    std::vector<uint8_t> memory_;
    std::array<uint8_t, DAC_BYTES> dac_{};
    int dac_position_ = 0;
    std::vector<uint8_t> rgb_;
    bool key_waiting_ = false;

    bool video_tried_ = false;  // SDL video is started once; without a display it stays off
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* picture_ = nullptr;    // 320x200, scaled by nearest neighbour
    SDL_Texture* prescaled_ = nullptr;  // the picture at a whole multiple, scaled smoothly
    int prescale_ = 0;
};

}  // namespace platform
