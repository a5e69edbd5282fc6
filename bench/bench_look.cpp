// Glass tiles and the window backdrop, the same work as the Pillow and libvips
// anchors: one 120 x 40 tile with glow 8 (a new colour each time, so every tile
// renders; the glow mask, the same for every colour, is kept unless the row clears
// it), and the 1160 x 810 backdrop from a 4000 x 3000 JPEG with blur 14, and from a
// preset gradient. The photo comes from TOCKWELL_BENCH_PHOTO.
#include "look/backdrop.h"
#include "look/colour.h"
#include "look/glow_mask.h"
#include "look/palette.h"
#include "look/tiles.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cstdlib>
#include <string>

namespace {

using namespace tw;

void BM_tile_120x40_glow8(benchmark::State& state) {
    static int i = 0; // runs over repetitions too: never the same colour twice in a row
    for (auto _ : state) {
        TILE_CACHE.clear(); // every request renders
        const std::string colour = format_colour({(i * 37) % 256, (i * 91) % 256, (i * 53 + 40) % 256});
        QImage t = glass_tile(120, 40, 12, colour, BG, 0.55, 8);
        benchmark::DoNotOptimize(t.constBits());
        ++i;
    }
}
BENCHMARK(BM_tile_120x40_glow8)->Unit(benchmark::kMillisecond);

// The same with no glow mask kept either: the first tile of a size.
void BM_tile_120x40_glow8_first_of_size(benchmark::State& state) {
    static int i = 0;
    for (auto _ : state) {
        TILE_CACHE.clear();
        clear_glow_masks();
        const std::string colour = format_colour({(i * 37) % 256, (i * 91) % 256, (i * 53 + 40) % 256});
        QImage t = glass_tile(120, 40, 12, colour, BG, 0.55, 8);
        benchmark::DoNotOptimize(t.constBits());
        ++i;
    }
}
BENCHMARK(BM_tile_120x40_glow8_first_of_size)->Unit(benchmark::kMillisecond);

void backdrop(benchmark::State& state, const Json& settings, bool reduce) {
    for (auto _ : state) {
        Backdrop b; // fresh: the picture is decoded every time, as in the anchors
        b.decoder_reduction = reduce;
        b.settings = [&]() -> const Json& { return settings; };
        QImage img = b.image_for(1160, 810);
        if (img.isNull())
            state.SkipWithError("no backdrop");
        benchmark::DoNotOptimize(img.constBits());
    }
}

Json photo_settings() {
    const char* photo = std::getenv("TOCKWELL_BENCH_PHOTO");
    return {{"bg_mode", "Image"}, {"bg_image", photo ? photo : ""}, {"bg_blur", 14}, {"bg_dim", 55}};
}

void BM_backdrop_photo(benchmark::State& state) {
    if (!std::getenv("TOCKWELL_BENCH_PHOTO"))
        state.SkipWithError("set TOCKWELL_BENCH_PHOTO to the 4000x3000 JPEG");
    backdrop(state, photo_settings(), true);
}
BENCHMARK(BM_backdrop_photo)->Unit(benchmark::kMillisecond);

// The same without the decoder's reduction: a full 4000 x 3000 decode.
void BM_backdrop_photo_full_decode(benchmark::State& state) {
    if (!std::getenv("TOCKWELL_BENCH_PHOTO"))
        state.SkipWithError("set TOCKWELL_BENCH_PHOTO to the 4000x3000 JPEG");
    backdrop(state, photo_settings(), false);
}
BENCHMARK(BM_backdrop_photo_full_decode)->Unit(benchmark::kMillisecond);

void BM_backdrop_gradient(benchmark::State& state) {
    const Json s = {{"bg_mode", "Aurora"}, {"bg_blur", 14}, {"bg_dim", 55}};
    backdrop(state, s, true);
}
BENCHMARK(BM_backdrop_gradient)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
