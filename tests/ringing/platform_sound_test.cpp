#include "platform/platform.h"
#include "ringing/sounds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

using test::ScopedEnv;
using test::TempDir;
using test::write_file;

// Sound that cannot be played is silent and harmless: each call returns, for a
// good file, a damaged one and a missing one. (Off Windows the sound server is
// pointed at nothing here; the end-to-end tests play for real.)
TEST(PlatformSound, CallsReturnWhateverTheFileOrServer) {
#ifndef _WIN32
    ScopedEnv no_server("PULSE_SERVER", "unix:/nonexistent/tockwell-test.sock");
#endif
    TempDir dir;
    auto good = sound_path(dir.path(), "_click");
    ASSERT_TRUE(good);
    write_file(dir / "damaged.wav", "RIFF\x04\x00\x00\x00WAVE");
    write_file(dir / "empty.wav", "");
    EXPECT_TRUE(platform::sound_available());
    for (auto file : {*good, dir / "damaged.wav", dir / "empty.wav", dir / "missing.wav"}) {
        SCOPED_TRACE(file.string());
        platform::sound_once(file);
        platform::sound_loop(file);
        platform::push_volume_up(nullptr, 2);
        platform::sound_stop();
    }
    platform::sound_stop();
}

} // namespace
} // namespace tw
