#include "music/sound_card.h"

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "common/exit_status.h"
#include "music/music.h"
#include "music/setup_dialog.h"
#include "platform/machine.h"

namespace {

// A modern sound device has no I/O port, interrupt line or DMA channel: the line shows port 0
// (no card ever sat at port 0) and -1, "none", for the IRQ and the DMA channel.
constexpr unsigned NO_PORT = 0;
constexpr int NO_LINE = -1;

constexpr size_t NAME_SIZE = 160;
char device_name[NAME_SIZE] = "";
char card_name[NAME_SIZE] = "";

std::optional<MusicDeviceChoice> selected;

void set_name(char* to, const std::string& from) {
    std::snprintf(to, NAME_SIZE, "%s", from.c_str());
}

MusicDeviceChoice choose_in_dialog() {
    const platform::AudioOutputs outputs = platform::list_audio_outputs();
    std::vector<std::string> labels;
    std::vector<MusicDeviceChoice> choices;
    if (!outputs.driver.empty()) {
        std::string label = "System default output";
        if (!outputs.default_name.empty()) label += " (" + outputs.default_name + ")";
        labels.push_back(label);
        choices.push_back({MusicDevice::sdl, "", nullptr, nullptr});
        for (const std::string& name : outputs.names) {
            labels.push_back(name);
            choices.push_back({MusicDevice::sdl, name, nullptr, nullptr});
        }
    }
    labels.push_back("No Sound");
    choices.push_back({MusicDevice::no_sound, "", nullptr, nullptr});

    const int chosen = run_setup_dialog(labels, 0);
    if (chosen < 0) {
        std::fputs("Sound set-up cancelled\n", stderr);
        platform::end_program(STATUS_BREAK);
    }
    return choices[static_cast<size_t>(chosen)];
}

}  // namespace

SoundCard sound_card = {"", "", NO_PORT, NO_LINE, NO_LINE};

void select_music_device(const MusicDeviceChoice& choice) {
    selected = choice;
}

MusicDeviceChoice choose_music_device(bool& asked) {
    asked = true;
    if (selected) return *selected;
    asked = setup_dialog_can_ask();
    if (!asked) return {MusicDevice::sdl, "", nullptr, nullptr};
    return choose_in_dialog();
}

void name_sound_card(const MusicDeviceChoice& device, const platform::AudioOutputs& outputs) {
    switch (device.device) {
        case MusicDevice::sdl:
            set_name(device_name, "SDL audio (" + outputs.driver + ")");
            set_name(card_name, !device.output.empty()          ? device.output
                                : !outputs.default_name.empty() ? outputs.default_name
                                                                : "System default output");
            break;
        case MusicDevice::no_sound:
            set_name(device_name, "No Sound");
            set_name(card_name, "No Sound");
            break;
        case MusicDevice::virtual_audio:
            set_name(device_name, "Virtual audio");
            set_name(card_name, "No output");
            break;
        case MusicDevice::web_audio:
            set_name(device_name, "Web Audio");
            set_name(card_name, "The browser's sound output");
            break;
    }
    sound_card = {device_name, card_name, NO_PORT, NO_LINE, NO_LINE};
}
