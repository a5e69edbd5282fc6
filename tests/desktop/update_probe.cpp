// Stands in for the packaged program in the self-update and single-instance tests.
// Started without arguments it notes "{exe}.started" (with whether it got the
// single-instance guard) and ends; with "update SOURCE" it installs from SOURCE and notes the
// outcome in "{exe}.result".
#include "desktop/single_instance.h"
#include "desktop/update.h"
#include "platform/platform.h"

#include <chrono>
#include <fstream>
#include <thread>

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path exe = tw::platform::executable_path();
    // As the program starts: a copy that finds the guard taken leaves ".show".
    const bool claimed = tw::single_instance(exe.parent_path());
    auto note = [&](const char* suffix, const std::string& text) {
        fs::path file = exe;
        file += suffix;
        fs::path tmp = file;
        tmp += ".tmp";
        std::ofstream(tmp, std::ios::binary) << text;
        std::error_code ec;
        fs::rename(tmp, file, ec);
    };
    if (argc < 3) {
        note(".started", claimed ? "claimed" : "refused");
        return 0;
    }
    std::string outcome;
    try {
        outcome = tw::apply_update(argv[2]) ? "ok" : "false";
    } catch (const std::exception& e) {
        outcome = std::string("error: ") + e.what();
    }
    note(".result", (claimed ? "" : "(guard not held) ") + outcome);
    // Still running while the new copy starts, as the program is until it quits.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    return 0;
}
