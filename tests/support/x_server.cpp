/*
 * Starts openbox on a display and waits until it has announced itself. Also grabs that display's
 * screen as raw RGB bytes through ImageMagick's import, by way of a scratch file.
 */
#include "tests/support/x_server.h"

#include "tests/support/files.h"

namespace x_test {

bool WindowManager::start(const std::string& display) {
    if (!manager_.start({.argv = {OPENBOX}, .environment = {"DISPLAY=" + display}})) return false;
    // xprop finding a window id on the root's _NET_SUPPORTING_WM_CHECK marks the manager as up;
    // timeout caps each probe at 5 s.
    const std::string announced = "DISPLAY=" + display +
                                  " timeout 5 xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null"
                                  " | grep -q 'window id'";
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (run_command(announced).status != 0) {
        // On giving up, manager_ is left running, and its Background stops it later.
        if (std::chrono::steady_clock::now() >= give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

bool grab_screen(const std::string& display, std::vector<uint8_t>& rgb) {
    const std::filesystem::path folder = new_scratch_folder();
    if (folder.empty()) return false;
    const std::filesystem::path file = folder / "screen.rgb";
    const bool taken = run_command(std::string(IMPORT) + " -display " + display +
                                   " -window root -depth 8 rgb:" + file.string())
                           .status == 0;
    // The file is read and the folder removed even when import failed.
    rgb = read_bytes(file);
    std::filesystem::remove_all(folder);
    // A full grab is 1280 x 1024 x 3 = 3,932,160 bytes.
    return taken && rgb.size() == static_cast<size_t>(SCREEN_W) * SCREEN_H * 3;
}

}  // namespace x_test
