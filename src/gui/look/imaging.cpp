#include "look/imaging.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>
#include <vector>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define TW_SSE2 1
#endif

namespace tw::imaging {

namespace {

int bytes_per_pixel(const QImage& img) {
    return img.depth() / 8;
}

// ---------------------------------------------------------------- resampling

constexpr int PREC = 14; // fixed-point bits of the filter weights

// Cubic kernel that is 1 at 0 and falls to 0 at 1 and at 2. Between 1 and 2 it is negative
// (-0.0625 at 1.5), so a weighted sum can leave 0..255 and has to be clamped.
double bicubic(double x) {
    constexpr double a = -0.5;
    x = std::fabs(x);
    if (x < 1)
        return ((a + 2) * x - (a + 3)) * x * x + 1;
    if (x < 2)
        return (((x - 5) * x + 8) * x - 4) * a;
    return 0;
}

// The limit at 0 is returned directly, since the formula would divide 0 by 0 there.
double sinc(double x) {
    if (x == 0)
        return 1;
    x *= std::numbers::pi;
    return std::sin(x) / x;
}

// A sinc faded out by a three times wider sinc, and cut to 0 from a distance of 3 on.
double lanczos3(double x) {
    return (x > -3 && x < 3) ? sinc(x) * sinc(x / 3) : 0;
}

// The weights of every output position along one axis.
struct Taps {
    int ksize = 0;
    std::vector<int> first; // first source index
    std::vector<int> count;
    std::vector<int16_t> k; // ksize per output, fixed point summing to 1 << PREC
};

// Maps each output pixel's centre back into the source and weighs the source pixels around it.
// Reducing 100 pixels to 50 with Lanczos gives scale 2, support 6 and ksize 13; output 0 has its
// centre at 1.0 and, cut off at the left edge, reads the 7 pixels 0 to 6.
Taps compute_taps(int in_size, double in0, double in1, int out_size, Filter f) {
    const double support0 = f == Filter::Lanczos ? 3.0 : 2.0;
    const double scale = (in1 - in0) / out_size;
    // When enlarging, the filter keeps its natural width in source pixels; below that width it
    // could miss the neighbours it has to interpolate between.
    const double fscale = std::max(scale, 1.0);
    const double support = support0 * fscale;
    Taps t;
    t.ksize = static_cast<int>(std::ceil(support)) * 2 + 1;
    t.first.resize(out_size);
    t.count.resize(out_size);
    t.k.assign(static_cast<size_t>(out_size) * t.ksize, 0);
    std::vector<double> w(t.ksize);
    for (int xx = 0; xx < out_size; ++xx) {
        const double center = in0 + (xx + 0.5) * scale;
        int xmin = std::max(0, static_cast<int>(std::floor(center - support + 0.5)));
        int xmax = std::min(in_size, static_cast<int>(std::floor(center + support + 0.5)));
        if (xmax <= xmin) { // a box at the very edge: take the nearest pixel
            xmin = std::clamp(static_cast<int>(center), 0, in_size - 1);
            xmax = xmin + 1;
        }
        const int n = std::min(xmax - xmin, t.ksize);
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double x = (i + xmin - center + 0.5) / fscale;
            w[i] = f == Filter::Lanczos ? lanczos3(x) : bicubic(x);
            sum += w[i];
        }
        // Keeps the division below from running on a zero sum.
        if (sum == 0) {
            w[0] = sum = 1;
        }
        int16_t* k = &t.k[static_cast<size_t>(xx) * t.ksize];
        int total = 0, biggest = 0;
        for (int i = 0; i < n; ++i) {
            // A weight of 1 is 16384, which leaves room in 16 bits for a main weight somewhat
            // above 1, as happens when the side weights are negative.
            k[i] = static_cast<int16_t>(std::lround(w[i] / sum * (1 << PREC)));
            total += k[i];
            if (k[i] > k[biggest])
                biggest = i;
        }
        // Exact unit sum, so flat areas (and opaque alpha) stay exactly as they are.
        k[biggest] = static_cast<int16_t>(k[biggest] + ((1 << PREC) - total));
        t.first[xx] = xmin;
        t.count[xx] = n;
    }
    return t;
}

// Tiles ask for the same few reductions again and again. One cache for the whole
// process: worker threads (the backdrop render) use it too, and thread_local objects
// with destructors are unsafe there (mingw's emulated TLS frees their storage before
// the destructors run).
std::shared_ptr<const Taps> make_taps(int in_size, double in0, double in1, int out_size, Filter f) {
    struct Entry {
        int in_size;
        double in0, in1;
        int out_size;
        Filter f;
        std::shared_ptr<const Taps> taps;
    };
    static std::mutex lock;
    static auto* cache = new std::vector<Entry>; // never destroyed: workers may outlive main
    {
        const std::lock_guard<std::mutex> hold(lock);
        for (const auto& e : *cache)
            if (e.in_size == in_size && e.in0 == in0 && e.in1 == in1 && e.out_size == out_size && e.f == f)
                return e.taps;
    }
    auto taps = std::make_shared<const Taps>(compute_taps(in_size, in0, in1, out_size, f));
    const std::lock_guard<std::mutex> hold(lock);
    if (cache->size() >= 32)
        cache->erase(cache->begin());
    cache->push_back({in_size, in0, in1, out_size, f, taps});
    return taps;
}

inline uint8_t clamp8(int v) {
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// Reads exactly four bytes at any alignment, which a cast to a uint32_t pointer would not allow.
inline uint32_t load32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One row, along x, 4-byte pixels.
void resample_row4(const uint8_t* in, uint8_t* out, int out_w, const Taps& t) {
#ifdef TW_SSE2
    const __m128i zero = _mm_setzero_si128();
    for (int xx = 0; xx < out_w; ++xx) {
        const uint8_t* p = in + t.first[xx] * 4;
        const int16_t* k = &t.k[static_cast<size_t>(xx) * t.ksize];
        const int n = t.count[xx];
        // Starting at half of 1 << PREC makes the final shift round to the nearest value instead
        // of down.
        __m128i acc = _mm_set1_epi32(1 << (PREC - 1));
        int i = 0;
        // The 16-byte load needs four whole taps; the pair and single steps below take the rest,
        // so nothing past the last tap is read.
        for (; i + 3 < n; i += 4) {
            // Four pixels; interleave each pair's bytes so one madd weighs two taps.
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i * 4));
            const __m128i b = _mm_srli_si128(a, 4);
            const __m128i v01 = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
            const __m128i v23 = _mm_unpacklo_epi8(_mm_unpackhi_epi8(a, b), zero);
            // One 32-bit lane holds two weights, k[i] low and k[i + 1] high, matching the
            // interleaved bytes. The uint16_t cast stops a negative low weight from spreading its
            // sign bits over the high one.
            const __m128i k01 = _mm_set1_epi32(
                static_cast<int>((static_cast<uint32_t>(k[i + 1]) << 16) | static_cast<uint16_t>(k[i])));
            const __m128i k23 = _mm_set1_epi32(
                static_cast<int>((static_cast<uint32_t>(k[i + 3]) << 16) | static_cast<uint16_t>(k[i + 2])));
            acc = _mm_add_epi32(acc, _mm_add_epi32(_mm_madd_epi16(v01, k01), _mm_madd_epi16(v23, k23)));
        }
        for (; i + 1 < n; i += 2) {
            const __m128i a = _mm_cvtsi32_si128(static_cast<int>(load32(p + i * 4)));
            const __m128i b = _mm_cvtsi32_si128(static_cast<int>(load32(p + i * 4 + 4)));
            const __m128i v = _mm_unpacklo_epi8(_mm_unpacklo_epi8(a, b), zero);
            const __m128i kk = _mm_set1_epi32(
                static_cast<int>((static_cast<uint32_t>(k[i + 1]) << 16) | static_cast<uint16_t>(k[i])));
            acc = _mm_add_epi32(acc, _mm_madd_epi16(v, kk));
        }
        // An odd last tap is paired with zeros, so the empty upper half of the weight lane adds
        // nothing.
        if (i < n) {
            const __m128i a = _mm_cvtsi32_si128(static_cast<int>(load32(p + i * 4)));
            const __m128i v = _mm_unpacklo_epi16(_mm_unpacklo_epi8(a, zero), zero);
            acc = _mm_add_epi32(acc, _mm_madd_epi16(v, _mm_set1_epi32(static_cast<uint16_t>(k[i]))));
        }
        acc = _mm_srai_epi32(acc, PREC);
        // Both packs saturate, first to 16 bits and then to 0..255, which does the work of clamp8
        // in the plain loop.
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(acc, acc), zero);
        const uint32_t px = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(out + xx * 4, &px, 4);
    }
#else
    for (int xx = 0; xx < out_w; ++xx) {
        const uint8_t* p = in + t.first[xx] * 4;
        const int16_t* k = &t.k[static_cast<size_t>(xx) * t.ksize];
        int s[4] = {1 << (PREC - 1), 1 << (PREC - 1), 1 << (PREC - 1), 1 << (PREC - 1)};
        for (int i = 0; i < t.count[xx]; ++i)
            for (int c = 0; c < 4; ++c)
                s[c] += p[i * 4 + c] * k[i];
        for (int c = 0; c < 4; ++c)
            out[xx * 4 + c] = clamp8(s[c] >> PREC);
    }
#endif
}

// The same weighing for one-byte pixels. A single full weight returns its pixel unchanged: (8192 +
// 200 * 16384) >> 14 is 200.
void resample_row1(const uint8_t* in, uint8_t* out, int out_w, const Taps& t) {
    for (int xx = 0; xx < out_w; ++xx) {
        const uint8_t* p = in + t.first[xx];
        const int16_t* k = &t.k[static_cast<size_t>(xx) * t.ksize];
        int s = 1 << (PREC - 1);
        for (int i = 0; i < t.count[xx]; ++i)
            s += p[i] * k[i];
        out[xx] = clamp8(s >> PREC);
    }
}

// One output row from several input rows, every byte alike.
void resample_column(const uint8_t* const* rows, const int16_t* k, int n, uint8_t* out, int len) {
    // Shared by both loops: the SSE2 loop advances it in blocks of 16 bytes and the plain loop
    // finishes the tail, or does the whole row without SSE2. Both use the same integer arithmetic,
    // so there is no seam between them.
    int x = 0;
#ifdef TW_SSE2
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi32(1 << (PREC - 1));
    for (; x + 16 <= len; x += 16) {
        // Four sums of four lanes each, one lane for every byte of the block; the unpack steps
        // below spread the bytes over them in order.
        __m128i s0 = half, s1 = half, s2 = half, s3 = half;
        int i = 0;
        for (; i + 1 < n; i += 2) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i + 1] + x));
            const __m128i kk = _mm_set1_epi32(
                static_cast<int>((static_cast<uint32_t>(k[i + 1]) << 16) | static_cast<uint16_t>(k[i])));
            const __m128i lo = _mm_unpacklo_epi8(a, b);
            const __m128i hi = _mm_unpackhi_epi8(a, b);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi8(lo, zero), kk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi8(lo, zero), kk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi8(hi, zero), kk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi8(hi, zero), kk));
        }
        if (i < n) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rows[i] + x));
            const __m128i kk = _mm_set1_epi32(static_cast<uint16_t>(k[i]));
            const __m128i lo = _mm_unpacklo_epi8(a, zero);
            const __m128i hi = _mm_unpackhi_epi8(a, zero);
            s0 = _mm_add_epi32(s0, _mm_madd_epi16(_mm_unpacklo_epi16(lo, zero), kk));
            s1 = _mm_add_epi32(s1, _mm_madd_epi16(_mm_unpackhi_epi16(lo, zero), kk));
            s2 = _mm_add_epi32(s2, _mm_madd_epi16(_mm_unpacklo_epi16(hi, zero), kk));
            s3 = _mm_add_epi32(s3, _mm_madd_epi16(_mm_unpackhi_epi16(hi, zero), kk));
        }
        s0 = _mm_srai_epi32(s0, PREC);
        s1 = _mm_srai_epi32(s1, PREC);
        s2 = _mm_srai_epi32(s2, PREC);
        s3 = _mm_srai_epi32(s3, PREC);
        // Packing s0 with s1 and s2 with s3 puts the 16 bytes back in their original order,
        // clamped to 0..255.
        const __m128i r = _mm_packus_epi16(_mm_packs_epi32(s0, s1), _mm_packs_epi32(s2, s3));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), r);
    }
#endif
    for (; x < len; ++x) {
        int s = 1 << (PREC - 1);
        for (int i = 0; i < n; ++i)
            s += rows[i][x] * k[i];
        out[x] = clamp8(s >> PREC);
    }
}

// ---------------------------------------------------------------- blur

// Box radius for one of n passes that together give a Gaussian of that
// standard deviation (an extended box: a whole part and a fraction).
double box_radius(double sigma, int passes) {
    // Variances add up over successive passes, so each pass carries an equal share of sigma
    // squared.
    const double sigma2 = sigma * sigma / passes;
    // A box L pixels wide has variance (L * L - 1) / 12, solved here for L. Sigma 3 in 3 passes
    // gives sigma2 3, L about 6.08 and a whole radius l of 2.
    const double L = std::sqrt(12.0 * sigma2 + 1.0);
    const double l = std::floor((L - 1.0) / 2.0);
    // The fraction of an extra pixel on each side that brings the variance to sigma2. In the same
    // example it is -15 / -36, about 0.417, so the radius is about 2.417.
    double a = (2 * l + 1) * (l * (l + 1) - 3 * sigma2);
    a /= 6 * (sigma2 - (l + 1) * (l + 1));
    return l + a;
}

struct Box {
    int l;          // whole pixels on each side of the centre
    uint32_t ww;    // weight of a whole pixel, 24-bit fixed point
    uint32_t fw;    // weight of each of the two fractional edge pixels
    float wwf, fwf; // the same as fractions
};

// Splits a radius into whole pixels and two partial ones. For 2.417 the box is 5.833 wide: five
// pixels weigh about 0.171 each and the two edge pixels about 0.071 each.
Box make_box(double r) {
    Box b;
    b.l = static_cast<int>(r);
    b.ww = static_cast<uint32_t>((1u << 24) / (r * 2 + 1));
    // Rounded down, and the edges then share what is left, also rounded down, so the weights
    // together never exceed 1 << 24.
    b.fw = ((1u << 24) - static_cast<uint32_t>(b.l * 2 + 1) * b.ww) / 2;
    b.wwf = static_cast<float>(b.ww) / static_cast<float>(1u << 24);
    b.fwf = static_cast<float>(b.fw) / static_cast<float>(1u << 24);
    return b;
}

// One box pass along a row of n pixels of cpp bytes; pad is scratch.
template <int CPP>
void box_row(const uint8_t* in, uint8_t* out, int n, const Box& b, std::vector<uint8_t>& pad) {
    const int l = b.l;
    // The window reaches l whole pixels and one partial pixel to each side. Padding the row by
    // that much with its end pixels spares the loop below all bounds checks.
    const int ext = l + 1;
    pad.resize(static_cast<size_t>(n + 2 * ext) * CPP);
    for (int i = 0; i < ext; ++i) {
        std::memcpy(&pad[static_cast<size_t>(i) * CPP], in, CPP);
        std::memcpy(&pad[static_cast<size_t>(n + ext + i) * CPP], in + (n - 1) * CPP, CPP);
    }
    // The whole input is copied before the first output byte is written, so in and out may be the
    // same row.
    std::memcpy(&pad[static_cast<size_t>(ext) * CPP], in, static_cast<size_t>(n) * CPP);
    const uint8_t* p = pad.data();
    uint32_t acc[CPP];
    // Pixel x sits at x + l + 1 in the padded row, so the whole pixels around pixel 0 are 1 to 2l
    // + 1, with the partial ones at 0 and 2l + 2.
    for (int c = 0; c < CPP; ++c) {
        acc[c] = 0;
        for (int j = 1; j <= 2 * l + 1; ++j)
            acc[c] += p[j * CPP + c];
    }
    for (int x = 0; x < n; ++x) {
        const uint8_t* lo = p + x * CPP;
        const uint8_t* hi = p + (x + 2 * l + 2) * CPP;
        for (int c = 0; c < CPP; ++c) {
            // Fits 32 bits: the weights sum to at most 1 << 24, so the largest value is 255 * 2^24
            // + 2^23, below 2^32.
            const uint32_t v = acc[c] * b.ww + (uint32_t(lo[c]) + hi[c]) * b.fw + (1u << 23);
            out[x * CPP + c] = static_cast<uint8_t>(v >> 24);
            // Slides the window one pixel on. The difference may wrap below zero, but unsigned
            // addition wraps back to the right sum.
            acc[c] += uint32_t(hi[c]) - lo[(CPP)*1 + c];
        }
    }
}

#ifdef TW_SSE2
// The same pass for 4-byte pixels, the four bytes of a pixel side by side in floats.
void box_row(const uint8_t* in, uint8_t* out, int n, const Box& b, std::vector<uint8_t>& pad, bool) {
    constexpr int CPP = 4;
    const int l = b.l;
    const int ext = l + 1;
    pad.resize(static_cast<size_t>(n + 2 * ext) * CPP);
    for (int i = 0; i < ext; ++i) {
        std::memcpy(&pad[static_cast<size_t>(i) * CPP], in, CPP);
        std::memcpy(&pad[static_cast<size_t>(n + ext + i) * CPP], in + (n - 1) * CPP, CPP);
    }
    std::memcpy(&pad[static_cast<size_t>(ext) * CPP], in, static_cast<size_t>(n) * CPP);
    const uint8_t* p = pad.data();
    const __m128i zero = _mm_setzero_si128();
    auto px = [&](const uint8_t* q) {
        const __m128i v = _mm_cvtsi32_si128(static_cast<int>(load32(q)));
        return _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_unpacklo_epi8(v, zero), zero));
    };
    // The sums are whole numbers, and a float holds those exactly up to 2^24, so adding and
    // subtracting along the row builds up no drift for ordinary radii.
    __m128 acc = _mm_setzero_ps();
    for (int j = 1; j <= 2 * l + 1; ++j)
        acc = _mm_add_ps(acc, px(p + j * CPP));
    const __m128 ww = _mm_set1_ps(b.wwf), fw = _mm_set1_ps(b.fwf), half = _mm_set1_ps(0.5f);
    for (int x = 0; x < n; ++x) {
        const __m128 lo = px(p + x * CPP);
        const __m128 hi = px(p + (x + 2 * l + 2) * CPP);
        const __m128 v =
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(acc, ww), _mm_mul_ps(_mm_add_ps(lo, hi), fw)), half);
        // Truncation after the added half rounds to the nearest value.
        const __m128i i32 = _mm_cvttps_epi32(v);
        const __m128i packed = _mm_packus_epi16(_mm_packs_epi32(i32, i32), zero);
        const uint32_t o = static_cast<uint32_t>(_mm_cvtsi128_si32(packed));
        std::memcpy(out + x * CPP, &o, 4);
        acc = _mm_add_ps(acc, _mm_sub_ps(hi, px(p + (x + 1) * CPP)));
    }
}
#endif

template <int CPP> void blur_rows(QImage& img, const Box& b, int passes) {
    const int w = img.width(), h = img.height();
    std::vector<uint8_t> pad, t1(static_cast<size_t>(w) * CPP), t2(static_cast<size_t>(w) * CPP);
    for (int y = 0; y < h; ++y) {
        uint8_t* row = img.scanLine(y);
        // A row of one colour stays as it is (the empty margins of a glow mask).
        if (std::memcmp(row, row + CPP, static_cast<size_t>(w - 1) * CPP) == 0)
            continue;
        const uint8_t* src = row;
        for (int p = 0; p < passes; ++p) {
            uint8_t* dst = (p == passes - 1) ? row : (p % 2 == 0 ? t1.data() : t2.data());
#ifdef TW_SSE2
            if constexpr (CPP == 4)
                box_row(src, dst, w, b, pad, true);
            else
#endif
                box_row<CPP>(src, dst, w, b, pad);
            src = dst;
        }
    }
}

#ifdef TW_SSE2
// dst column y = src row y for a 16 x 16 block of bytes, in four rounds of unpacking.
void transpose16(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride) {
    __m128i r[16], t[16];
    for (int i = 0; i < 16; ++i)
        r[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * src_stride));
    for (int i = 0; i < 8; ++i) { // rows 2i, 2i + 1; columns 0-7, 8-15
        t[2 * i] = _mm_unpacklo_epi8(r[2 * i], r[2 * i + 1]);
        t[2 * i + 1] = _mm_unpackhi_epi8(r[2 * i], r[2 * i + 1]);
    }
    for (int g = 0; g < 4; ++g) { // rows 4g .. 4g + 3; columns 4q .. 4q + 3
        r[4 * g] = _mm_unpacklo_epi16(t[4 * g], t[4 * g + 2]);
        r[4 * g + 1] = _mm_unpackhi_epi16(t[4 * g], t[4 * g + 2]);
        r[4 * g + 2] = _mm_unpacklo_epi16(t[4 * g + 1], t[4 * g + 3]);
        r[4 * g + 3] = _mm_unpackhi_epi16(t[4 * g + 1], t[4 * g + 3]);
    }
    for (int h = 0; h < 2; ++h) // rows 8h .. 8h + 7; columns 2m, 2m + 1
        for (int q = 0; q < 4; ++q) {
            t[8 * h + 2 * q] = _mm_unpacklo_epi32(r[8 * h + q], r[8 * h + 4 + q]);
            t[8 * h + 2 * q + 1] = _mm_unpackhi_epi32(r[8 * h + q], r[8 * h + 4 + q]);
        }
    for (int m = 0; m < 8; ++m) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + 2 * m * dst_stride),
                         _mm_unpacklo_epi64(t[m], t[8 + m]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + (2 * m + 1) * dst_stride),
                         _mm_unpackhi_epi64(t[m], t[8 + m]));
    }
}
#endif

// dst[x * dst_stride + y] = src[y * src_stride + x] for rows x cols bytes of src.
void transpose(const uint8_t* src, size_t src_stride, uint8_t* dst, size_t dst_stride, int rows, int cols) {
    int y0 = 0;
#ifdef TW_SSE2
    for (; y0 + 16 <= rows; y0 += 16)
        for (int x = 0; x + 16 <= cols; x += 16)
            transpose16(src + y0 * src_stride + x, src_stride, dst + x * dst_stride + y0, dst_stride);
    for (int y = 0; y < y0; ++y) // the columns past the last whole block
        for (int x = cols & ~15; x < cols; ++x)
            dst[x * dst_stride + y] = src[y * src_stride + x];
#endif
    for (int y = y0; y < rows; ++y)
        for (int x = 0; x < cols; ++x)
            dst[x * dst_stride + y] = src[y * src_stride + x];
}

// The row passes of a 1-byte image, with the arithmetic of box_row<1>, run down the
// columns of its transpose: every column is independent, so the loops vectorise.
void box_rows_transposed(QImage& img, const Box& b, int passes) {
    const int w = img.width(), l = b.l;
    // A row of one value stays as it is (the empty margins of a glow mask): only the
    // rows from the first to the last of several values are blurred.
    auto uniform = [&](int y) {
        const uint8_t* r = img.constScanLine(y);
        return std::memcmp(r, r + 1, static_cast<size_t>(w - 1)) == 0;
    };
    int y0 = 0, y1 = img.height();
    while (y0 < y1 && uniform(y0))
        ++y0;
    while (y1 > y0 && uniform(y1 - 1))
        --y1;
    const int h = y1 - y0;
    if (h == 0)
        return;
    const size_t n = static_cast<size_t>(w) * h;
    std::vector<uint8_t> t(n), u(n); // t: w rows of h bytes
    std::vector<uint32_t> acc(static_cast<size_t>(h));
    const auto bpl = static_cast<size_t>(img.bytesPerLine());
    uint8_t* first = img.bits() + static_cast<size_t>(y0) * bpl;
    transpose(first, bpl, t.data(), static_cast<size_t>(h), h, w);
    for (int p = 0; p < passes; ++p) {
        const uint8_t* in = t.data();
        auto row = [&](int x) { return in + static_cast<size_t>(std::clamp(x, 0, w - 1)) * h; };
        std::fill(acc.begin(), acc.end(), 0u);
        uint32_t* a = acc.data();
        for (int j = -l; j <= l; ++j) {
            const uint8_t* r = row(j);
            for (int y = 0; y < h; ++y)
                a[y] += r[y];
        }
        for (int x = 0; x < w; ++x) {
            const uint8_t *lo = row(x - l - 1), *hi = row(x + l + 1), *gone = row(x - l);
            uint8_t* o = u.data() + static_cast<size_t>(x) * h;
            for (int y = 0; y < h; ++y) {
                const uint32_t v = a[y] * b.ww + (uint32_t(lo[y]) + hi[y]) * b.fw + (1u << 23);
                o[y] = static_cast<uint8_t>(v >> 24);
                a[y] += uint32_t(hi[y]) - gone[y];
            }
        }
        t.swap(u);
    }
    transpose(t.data(), static_cast<size_t>(h), first, bpl, w, h);
}

// One box pass down the columns, a whole row of bytes at a time.
// The sums are whole numbers far below 2^24, so keeping them in integers and
// converting each once gives the very floats a float sum would hold.
void box_columns(const QImage& in, QImage& out, const Box& b, std::vector<int32_t>& acc) {
    const int h = in.height();
    const int len = in.width() * bytes_per_pixel(in);
    const int l = b.l;
    auto row = [&](int y) { return in.constScanLine(std::clamp(y, 0, h - 1)); };
    acc.assign(static_cast<size_t>(len), 0);
    int32_t* a = acc.data();
    for (int j = -l; j <= l; ++j) {
        const uint8_t* r = row(j);
        for (int x = 0; x < len; ++x)
            a[x] += r[x];
    }
    const float ww = b.wwf, fw = b.fwf;
    for (int y = 0; y < h; ++y) {
        const uint8_t* lo = row(y - l - 1);
        const uint8_t* hi = row(y + l + 1);
        const uint8_t* gone = row(y - l);
        uint8_t* o = out.scanLine(y);
        for (int x = 0; x < len; ++x) {
            // The weights sum to at most 1, so v stays below 256.
            const float v = static_cast<float>(a[x]) * ww + static_cast<float>(lo[x] + hi[x]) * fw + 0.5f;
            o[x] = static_cast<uint8_t>(static_cast<int>(v));
            a[x] += hi[x] - gone[x];
        }
    }
}

} // namespace

void gaussian_blur(QImage& img, double radius) {
    if (radius <= 0 || img.isNull())
        return;
    constexpr int passes = 3;
    const Box b = make_box(box_radius(radius, passes));
    const int cpp = bytes_per_pixel(img);
    if (cpp == 4)
        blur_rows<4>(img, b, passes);
    else if (cpp == 1)
        box_rows_transposed(img, b, passes);
    else
        return;
    // Plain locals: this runs on worker threads too (see make_taps).
    QImage tmp(img.width(), img.height(), img.format());
    std::vector<int32_t> acc;
    box_columns(img, tmp, b, acc);
    box_columns(tmp, img, b, acc);
    box_columns(img, tmp, b, acc);
    const size_t row = static_cast<size_t>(img.width()) * cpp;
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(img.scanLine(y), tmp.constScanLine(y), row);
}

QImage& Scratch::get(int slot, int w, int h, QImage::Format format) {
    QImage& s = images_[slot & 3];
    if (s.width() != w || s.height() != h || s.format() != format)
        s = QImage(w, h, format);
    return s;
}

Scratch& ui_scratch() {
    Q_ASSERT(!QCoreApplication::instance() ||
             QThread::currentThread() == QCoreApplication::instance()->thread());
    static auto* pool = new Scratch; // never destroyed, like the taps cache
    return *pool;
}

namespace {

// Reducing vertically: the cheap column pass first, so the costlier row pass runs
// over the fewer output rows. Only the source columns read are kept.
void resample_columns_first(const QImage& src, QImage& out, const Taps& tx, const Taps& ty, int cpp) {
    const int w = out.width(), h = out.height();
    int x1 = 0;
    for (int xx = 0; xx < w; ++xx)
        x1 = std::max(x1, tx.first[xx] + tx.count[xx]);
    const int x0 = tx.first.front();
    Taps shifted = tx;
    for (int& f : shifted.first)
        f -= x0;
    std::vector<const uint8_t*> rows(static_cast<size_t>(ty.ksize));
    std::vector<uint8_t> line(static_cast<size_t>(x1 - x0) * cpp);
    for (int yy = 0; yy < h; ++yy) {
        const int n = ty.count[yy];
        for (int i = 0; i < n; ++i)
            rows[i] = src.constScanLine(ty.first[yy] + i) + static_cast<size_t>(x0) * cpp;
        resample_column(rows.data(), &ty.k[static_cast<size_t>(yy) * ty.ksize], n, line.data(),
                        (x1 - x0) * cpp);
        if (cpp == 4)
            resample_row4(line.data(), out.scanLine(yy), w, shifted);
        else
            resample_row1(line.data(), out.scanLine(yy), w, shifted);
    }
}

// Rows first, over only the source rows y0 to y1 that some output row reads.
void resample_rows_first(const QImage& src, QImage& out, const Taps& tx, const Taps& ty, int cpp, int y0,
                         int y1) {
    const int w = out.width(), h = out.height();
    QImage mid(w, y1 - y0, src.format());
    for (int y = y0; y < y1; ++y) {
        if (cpp == 4)
            resample_row4(src.constScanLine(y), mid.scanLine(y - y0), w, tx);
        else
            resample_row1(src.constScanLine(y), mid.scanLine(y - y0), w, tx);
    }
    std::vector<const uint8_t*> rows(static_cast<size_t>(ty.ksize));
    for (int yy = 0; yy < h; ++yy) {
        const int n = ty.count[yy];
        for (int i = 0; i < n; ++i)
            rows[i] = mid.constScanLine(ty.first[yy] + i - y0);
        resample_column(rows.data(), &ty.k[static_cast<size_t>(yy) * ty.ksize], n, out.scanLine(yy), w * cpp);
    }
}

} // namespace

QImage resample(const QImage& src, int w, int h, Filter filter, QRectF box) {
    if (src.isNull() || w <= 0 || h <= 0)
        return {};
    if (box.isEmpty())
        box = QRectF(0, 0, src.width(), src.height());
    const int cpp = bytes_per_pixel(src);
    if (cpp != 4 && cpp != 1)
        return {};
    const auto tx_held = make_taps(src.width(), box.left(), box.right(), w, filter);
    const auto ty_held = make_taps(src.height(), box.top(), box.bottom(), h, filter);
    const Taps &tx = *tx_held, &ty = *ty_held;
    int y1 = 0;
    for (int yy = 0; yy < h; ++yy)
        y1 = std::max(y1, ty.first[yy] + ty.count[yy]);
    const int y0 = ty.first.front();
    QImage out(w, h, src.format());
    if (h < y1 - y0)
        resample_columns_first(src, out, tx, ty, cpp);
    else
        resample_rows_first(src, out, tx, ty, cpp, y0, y1);
    return out;
}

} // namespace tw::imaging
