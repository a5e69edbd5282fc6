/*
 * Checks the generated alarm sounds from the formulas up to the files on disk. Generators return
 * samples as doubles, wav_bytes() turns them into 16-bit mono WAV data, and sound_path() writes a
 * file on first use and afterwards returns the existing one. Small readers at the top decode the
 * bytes independently, so header and samples are compared as numbers. Each file test works in its
 * own temporary folder, because a leftover file would be used as it is.
 */
#include "ringing/sounds.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>

namespace tw {
namespace {

namespace fs = std::filesystem;
using test::read_file;
using test::TempDir;
using test::write_file;

// The 64-bit FNV-1a hash: each byte is mixed in by XOR before the multiplication, which is meant
// to wrap. Reading bytes as unsigned matters, since a negative char would spread ones over the
// upper bits.
uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = 0xcbf29ce484222325ull;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    return h;
}

// WAV numbers are little-endian: 44100 is stored as 44 ac 00 00. The uint8_t casts keep bytes
// above 7f from turning negative before the shift. The caller must make sure that four bytes exist
// at that position.
uint32_t u32_at(const std::string& b, size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 | uint32_t(uint8_t(b[at + 2])) << 16 |
           uint32_t(uint8_t(b[at + 3])) << 24;
}

uint16_t u16_at(const std::string& b, size_t at) {
    return static_cast<uint16_t>(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
}

int16_t sample_at(const std::string& b, size_t index) {
    // Samples follow the 44-byte header at two bytes each, so sample 1 starts at byte 46.
    return static_cast<int16_t>(u16_at(b, 44 + 2 * index));
}

// The formulas are fixed, so the bytes are too. The checksums were cross-checked
// against an independent implementation of the same formulas.
struct SoundFile {
    const char* name;
    const char* file;
    // Header plus two bytes per sample: the siren's 70560 samples give 44 + 141120 = 141164.
    size_t bytes;
    uint64_t fnv;
};
const SoundFile FILES[] = {
    {"Siren", "siren.wav", 141164, 0x1aae7d273e4a78beull},
    {"Beeps", "beeps.wav", 113822, 0x73f6b0c4bd250004ull},
    {"Bell", "bell.wav", 158804, 0xeec7fbe27401e8beull},
    {"Chime", "chime.wav", 176444, 0x02dc32beb83095dcull},
    {"_click", "_click.wav", 4012, 0x19fa0cf9e5ee6a41ull},
};
TEST(Sounds, EachFileHasItsLengthHeaderAndPinnedBytes) {
    TempDir dir;
    for (const auto& f : FILES) {
        SCOPED_TRACE(f.name);
        auto path = sound_path(dir.path(), f.name);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->filename(), f.file);
        std::string b = read_file(*path);
        // Stops here on a wrong size, so the fixed offsets below never read past the end.
        ASSERT_EQ(b.size(), f.bytes);
        EXPECT_EQ(b.substr(0, 4), "RIFF");
        // A RIFF size leaves out the tag and the size field itself, 8 bytes together.
        EXPECT_EQ(u32_at(b, 4), f.bytes - 8);
        EXPECT_EQ(b.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32_at(b, 16), 16u);
        EXPECT_EQ(u16_at(b, 20), 1);      // PCM
        EXPECT_EQ(u16_at(b, 22), 1);      // mono
        EXPECT_EQ(u32_at(b, 24), 44100u); // rate
        EXPECT_EQ(u32_at(b, 28), 88200u); // bytes per second
        EXPECT_EQ(u16_at(b, 32), 2);      // block align
        EXPECT_EQ(u16_at(b, 34), 16);     // bits
        EXPECT_EQ(b.substr(36, 4), "data");
        EXPECT_EQ(u32_at(b, 40), f.bytes - 44);
        EXPECT_EQ(fnv1a(b), f.fnv) << std::hex << fnv1a(b);
    }
}

TEST(Sounds, SampleCountsAndShapes) {
    // At 44100 samples per second these are 1.6, 1.29, 1.8, 2.0 and 0.045 seconds.
    EXPECT_EQ(_gen_siren().size(), 70560u);
    EXPECT_EQ(_gen_beeps().size(), 56889u);
    EXPECT_EQ(_gen_bell().size(), 79380u);
    EXPECT_EQ(_gen_chime().size(), 88200u);
    EXPECT_EQ(_gen_click().size(), 1984u); // 1984.5 truncated

    // Beeps: three tones of 7056 with 5292 silent after each, then 19845 silent.
    auto beeps = _gen_beeps();
    // Each tone and its gap take 7056 + 5292 = 12348 samples. Three of them end at 37044, and
    // 19845 more make 56889.
    for (size_t start : {size_t(0), size_t(12348), size_t(24696)}) {
        // Looks at the middle of the tone, away from its quiet ends.
        EXPECT_NE(beeps[start + 3528], 0.0) << start;
        // Every 441st sample, one per 10 ms, is enough to find a tone running into the gap.
        for (size_t i = start + 7056; i < start + 12348; i += 441)
            EXPECT_EQ(beeps[i], 0.0) << i;
    }
    for (size_t i = 37044; i < beeps.size(); i += 441)
        EXPECT_EQ(beeps[i], 0.0) << i;
    // Chime: each tone starts from silence (its own t = 0); the last 0.5 s is silent.
    auto chime = _gen_chime();
    for (size_t start : {size_t(0), size_t(22050), size_t(44100)})
        EXPECT_EQ(chime[start], 0.0);
    for (size_t i = 66150; i < chime.size(); i += 441)
        EXPECT_EQ(chime[i], 0.0) << i;
    // Siren at t = 0: v = 0 counts as positive, so the square part is +1.
    EXPECT_DOUBLE_EQ(_gen_siren()[0], 0.45 * 0.95);
}

TEST(Sounds, SamplesAreClampedScaledAndTruncatedTowardZero) {
    struct Case {
        double in;
        int16_t out;
    };
    // Values are limited to -1..1, multiplied by 32000, then cut toward zero: 0.99999 gives
    // 31999.68 and so 31999, 0.00003 gives 0.96 and so 0, and 0.0000313 gives 1.0016 and so 1. The
    // mirrored negatives would expose rounding down.
    const Case cases[] = {
        {0.0, 0},      {1.0, 32000},   {-1.0, -32000},   {2.5, 32000},       {-7.0, -32000},
        {0.5, 16000},  {-0.5, -16000}, {0.99999, 31999}, {-0.99999, -31999}, {0.00003, 0},
        {-0.00003, 0}, {0.0000313, 1}, {-0.0000313, -1},
    };
    Samples in;
    for (const auto& c : cases)
        in.push_back(c.in);
    // A rate other than 44100 shows that the header follows the argument: 8000 samples of 2 bytes
    // make 16000 bytes per second.
    std::string b = wav_bytes(in, 8000);
    ASSERT_EQ(b.size(), 44 + 2 * in.size());
    EXPECT_EQ(u32_at(b, 24), 8000u);
    EXPECT_EQ(u32_at(b, 28), 16000u);
    for (size_t i = 0; i < in.size(); ++i)
        EXPECT_EQ(sample_at(b, i), cases[i].out) << cases[i].in;
    // Little-endian: -1 is ff ff, 32000 is 00 7d.
    EXPECT_EQ(b.substr(44 + 2, 2), std::string("\x00\x7d", 2));
}

TEST(Sounds, UnknownOrWronglyCasedNamesUseTheSiren) {
    for (const char* name : {"siren", "BELL", "Gong", "", "_Click", "Siren "}) {
        SCOPED_TRACE(name);
        // A new folder for each name, or the file count below would include earlier results.
        TempDir dir;
        auto path = sound_path(dir.path(), name);
        ASSERT_TRUE(path);
        EXPECT_EQ(path->filename(), "siren.wav");
        // Only that file is made.
        EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    }
}

TEST(Sounds, AnExistingFileIsNeverRegeneratedOrExamined) {
    TempDir dir;
    // Contents that are plainly not audio must survive, since mere existence decides whether a
    // file is written.
    write_file(dir / "chime.wav", "not a wave file");
    auto path = sound_path(dir.path(), "Chime");
    ASSERT_TRUE(path);
    EXPECT_EQ(read_file(*path), "not a wave file");
    // A deleted file is made again.
    fs::remove(*path);
    path = sound_path(dir.path(), "Chime");
    ASSERT_TRUE(path);
    EXPECT_EQ(fs::file_size(*path), 176444u);
}

TEST(Sounds, AFileThatCannotBeWrittenGivesNothingAndNoDebris) {
    TempDir dir;
    // A missing folder is not created; the result is simply empty.
    EXPECT_FALSE(sound_path(dir / "missing", "Siren"));
    EXPECT_FALSE(sound_path({}, "Siren"));
    // A folder in the way of the rename: the temporary file goes again.
    fs::create_directory(dir / "beeps.wav");
    // Something inside keeps the folder from being empty, so the finished temporary file cannot
    // take its place.
    write_file(dir / "beeps.wav" / "x", "");
    EXPECT_FALSE(_write_wav(dir / "beeps.wav", _gen_beeps()));
    EXPECT_FALSE(fs::exists(dir / "beeps.wav.tmp"));
}

TEST(Sounds, TablesOfferTheFourAlarmSoundsAndKeepTheClickInternal) {
    EXPECT_EQ(ALARM_SOUNDS.size(), 4u);
    EXPECT_EQ(ALARM_SOUNDS[0], "Siren");
    EXPECT_EQ(ALARM_SOUNDS[3], "Chime");
    for (auto name : ALARM_SOUNDS)
        EXPECT_TRUE(find_sound_gen(name)) << name;
    // The click can be looked up by name like the others, although it is not among the four sounds
    // offered for alarms.
    EXPECT_TRUE(find_sound_gen("_click"));
    EXPECT_FALSE(find_sound_gen("siren"));
}

} // namespace
} // namespace tw
