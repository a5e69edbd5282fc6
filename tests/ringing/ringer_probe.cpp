// Drives the real RINGER from the end-to-end tests, one command per line on
// standard input, one answer line per command:
//   start NAME 0|1      ring NAME, forcing the volume or not
//   stop | click | busy | loops | threads
//   wait_loops N        waits (up to 10 s) until N volume loops push, then as loops
//   preview NAME        answers "token N" (0 = refused)
//   end_preview N
//   click_sound on|off  the setting the click reads
//   quit
// Usage: ringer_probe SOUNDS_DIR
#include "model/store.h"
#include "ringing/ringer.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

namespace {

int thread_count() {
    int n = 0;
    std::error_code ec;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", ec);
         !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tw;
    if (argc != 2) {
        std::cerr << "usage: ringer_probe SOUNDS_DIR\n";
        return 2;
    }
    std::filesystem::path dir = argv[1];
    RINGER.set_sound_dir(dir);
    // Settings only: the probe never saves.
    Store store(dir / "probe-data.json");
    RINGER.set_store(&store);

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream in(line);
        std::string cmd, arg;
        in >> cmd >> arg;
        std::string answer = "ok";
        if (cmd == "start") {
            int force = 1;
            in >> force;
            RINGER.start(arg, force != 0);
        } else if (cmd == "stop") {
            RINGER.stop();
        } else if (cmd == "preview") {
            answer = "token " + std::to_string(RINGER.preview(arg));
        } else if (cmd == "end_preview") {
            RINGER.end_preview(std::stoul(arg));
        } else if (cmd == "click") {
            click_sound();
        } else if (cmd == "click_sound") {
            store.settings()["click_sound"] = arg == "on";
        } else if (cmd == "busy") {
            answer = "busy " + std::to_string(RINGER.busy());
        } else if (cmd == "loops") {
            answer = "loops " + std::to_string(RINGER.volume_loops());
        } else if (cmd == "wait_loops") {
            // The loop counts itself once its thread runs, a moment after start.
            int want = std::stoi(arg);
            for (int i = 0; i < 1000 && RINGER.volume_loops() != want; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            answer = "loops " + std::to_string(RINGER.volume_loops());
        } else if (cmd == "threads") {
            answer = "threads " + std::to_string(thread_count());
        } else if (cmd == "quit") {
            RINGER.stop();
            std::cout << "ok" << std::endl;
            break;
        } else {
            answer = "unknown " + cmd;
        }
        std::cout << answer << std::endl;
    }
    std::cout.flush();
    // Like the program: a volume loop still winding down never holds the exit.
    std::_Exit(0);
}
