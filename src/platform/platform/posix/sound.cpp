// Sound through PulseAudio (or PipeWire's PulseAudio service), on libpulse's
// threaded main loop: one connection for the process, driven by its own thread.
// Every call only records what is wanted and issues requests under the loop's
// lock; nothing here waits for the server, so a missing or hung server can never
// stall the UI thread or the volume loop. Failures are silent by design: an alarm
// that cannot be heard still shows its popup.
#include "platform/platform.h"

#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <vector>

namespace tw::platform {

namespace {

// libpulse is opened when the first sound plays, not at start: with the codec
// libraries it pulls in it takes longer to load than much of the start itself.
#define TW_PULSE_FUNCTIONS(X)                                                                                \
    X(pa_context_connect)                                                                                    \
    X(pa_context_get_server_info)                                                                            \
    X(pa_context_get_sink_info_by_name)                                                                      \
    X(pa_context_get_state)                                                                                  \
    X(pa_context_new_with_proplist)                                                                          \
    X(pa_context_set_sink_mute_by_index)                                                                     \
    X(pa_context_set_sink_volume_by_index)                                                                   \
    X(pa_context_set_state_callback)                                                                         \
    X(pa_context_unref)                                                                                      \
    X(pa_frame_size)                                                                                         \
    X(pa_operation_unref)                                                                                    \
    X(pa_proplist_free)                                                                                      \
    X(pa_proplist_new)                                                                                       \
    X(pa_proplist_sets)                                                                                      \
    X(pa_sample_spec_valid)                                                                                  \
    X(pa_stream_connect_playback)                                                                            \
    X(pa_stream_disconnect)                                                                                  \
    X(pa_stream_drain)                                                                                       \
    X(pa_stream_get_state)                                                                                   \
    X(pa_stream_new)                                                                                         \
    X(pa_stream_set_state_callback)                                                                          \
    X(pa_stream_set_write_callback)                                                                          \
    X(pa_stream_unref)                                                                                       \
    X(pa_stream_write)                                                                                       \
    X(pa_threaded_mainloop_free)                                                                             \
    X(pa_threaded_mainloop_get_api)                                                                          \
    X(pa_threaded_mainloop_lock)                                                                             \
    X(pa_threaded_mainloop_new)                                                                              \
    X(pa_threaded_mainloop_start)                                                                            \
    X(pa_threaded_mainloop_unlock)                                                                           \
    X(pa_usec_to_bytes)

// One pointer per listed function, typed from the header's declaration. Usable only if loaded is
// true; otherwise some or all may be null.
struct PulseApi {
#define TW_DECLARE(name) decltype(&::name) name = nullptr;
    TW_PULSE_FUNCTIONS(TW_DECLARE)
#undef TW_DECLARE
    bool loaded = false;
};

// Loads the library on the first call and keeps the outcome, good or bad, for the life of the
// process: a failed load is not tried again. The static's initialisation is thread-safe, so
// callers need no lock.
const PulseApi& pulse() {
    static const PulseApi api = [] {
        PulseApi a;
        void* lib = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib)
            return a;
        // One missing symbol is enough to leave loaded false, so a half-filled table counts as no
        // library.
        bool found = true;
#define TW_FIND(name)                                                                                        \
    a.name = reinterpret_cast<decltype(&::name)>(dlsym(lib, #name));                                         \
    found = found && a.name;
        TW_PULSE_FUNCTIONS(TW_FIND)
#undef TW_FIND
        a.loaded = found;
        return a;
    }();
    return api;
}

struct Pcm {
    pa_sample_spec format{};
    std::vector<uint8_t> data; // whole frames only
};

uint32_t le32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t le16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

// Reads the bytes of a RIFF WAVE file with integer PCM (8, 16, 24, 32 bit) or
// 32-bit float samples. Nothing for bytes that are damaged or of another kind.
std::shared_ptr<const Pcm> parse_wav(const std::vector<uint8_t>& b) {
    if (b.size() < 12 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0)
        return nullptr;
    auto pcm = std::make_shared<Pcm>();
    bool have_fmt = false;
    size_t pos = 12;
    while (pos + 8 <= b.size()) {
        const uint8_t* id = b.data() + pos;
        size_t len = le32(id + 4);
        size_t body = pos + 8;
        size_t avail = std::min(len, b.size() - body);
        if (std::memcmp(id, "fmt ", 4) == 0 && avail >= 16) {
            uint16_t format = le16(b.data() + body);
            uint16_t channels = le16(b.data() + body + 2);
            uint32_t rate = le32(b.data() + body + 4);
            uint16_t bits = le16(b.data() + body + 14);
            pa_sample_format_t sf = PA_SAMPLE_INVALID;
            if (format == 1 && bits == 8)
                sf = PA_SAMPLE_U8;
            else if (format == 1 && bits == 16)
                sf = PA_SAMPLE_S16LE;
            else if (format == 1 && bits == 24)
                sf = PA_SAMPLE_S24LE;
            else if (format == 1 && bits == 32)
                sf = PA_SAMPLE_S32LE;
            else if (format == 3 && bits == 32)
                sf = PA_SAMPLE_FLOAT32LE;
            pcm->format = {sf, rate, static_cast<uint8_t>(std::min<uint16_t>(channels, 255))};
            have_fmt = channels <= PA_CHANNELS_MAX && pulse().pa_sample_spec_valid(&pcm->format);
        } else if (std::memcmp(id, "data", 4) == 0 && have_fmt) {
            size_t frame = pulse().pa_frame_size(&pcm->format);
            size_t n = avail - avail % frame;
            if (n == 0)
                return nullptr;
            pcm->data.assign(b.begin() + static_cast<std::ptrdiff_t>(body),
                             b.begin() + static_cast<std::ptrdiff_t>(body + n));
            return pcm;
        }
        pos = body + len + (len & 1);
    }
    return nullptr;
}

std::shared_ptr<const Pcm> read_wav(const std::filesystem::path& path) {
    if (!pulse().loaded)
        return nullptr; // nothing could play it
    std::ifstream f(path, std::ios::binary);
    if (!f)
        return nullptr;
    return parse_wav(
        std::vector<uint8_t>((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>()));
}

// One playing stream and what it plays. Owned by the stream's callbacks: freed
// when the stream ends (terminated or failed).
struct Playback {
    std::shared_ptr<const Pcm> pcm;
    size_t pos = 0;
    bool loop = false;
    bool cancelled = false; // stopped before the server confirmed the stream
    bool draining = false;
};

class Pulse {
    // Does not own the pair: end() or on_stream_state empties it before the two are freed.
    struct Active {
        pa_stream* s = nullptr;
        Playback* pb = nullptr;
    };

public:
    static Pulse& get() {
        // Never destroyed: the loop's thread may outlive static teardown.
        static Pulse* p = made_ = new Pulse;
        return *p;
    }
    // The instance if any sound was played; stopping needs no connection.
    static Pulse* made() { return made_; }

    void loop(std::shared_ptr<const Pcm> pcm) { play(std::move(pcm), true); }
    void once(std::shared_ptr<const Pcm> pcm) { play(std::move(pcm), false); }

    // Clears the wants as well as the streams; otherwise a connection still being made would start
    // the sound after the stop. An outstanding volume request stays.
    void stop() {
        if (!ml_)
            return;
        pulse().pa_threaded_mainloop_lock(ml_);
        want_loop_.reset();
        want_once_.reset();
        end(loop_);
        end(once_);
        pulse().pa_threaded_mainloop_unlock(ml_);
    }

    void push_volume() { want(want_volume_); }
    // Queued behind any push still on its way: the server answers in order.
    void restore_volume() { want(want_restore_); }

private:
    // ml_ stays null if the library or the loop's thread cannot be had; loop, once, stop and
    // push_volume then return at once.
    Pulse() {
        if (!pulse().loaded)
            return;
        ml_ = pulse().pa_threaded_mainloop_new();
        if (ml_ && pulse().pa_threaded_mainloop_start(ml_) < 0) {
            pulse().pa_threaded_mainloop_free(ml_);
            ml_ = nullptr;
        }
    }

    void want(bool& what) {
        if (!ml_)
            return;
        pulse().pa_threaded_mainloop_lock(ml_);
        what = true;
        if (connect())
            apply();
        pulse().pa_threaded_mainloop_unlock(ml_);
    }

    void play(std::shared_ptr<const Pcm> pcm, bool looped) {
        if (!ml_)
            return;
        pulse().pa_threaded_mainloop_lock(ml_);
        // One sound at a time, as the Windows call behaves.
        want_loop_.reset();
        want_once_.reset();
        end(loop_);
        end(once_);
        (looped ? want_loop_ : want_once_) = std::move(pcm);
        if (connect())
            apply();
        pulse().pa_threaded_mainloop_unlock(ml_);
    }

    // True when the connection is ready now; otherwise starts connecting (again,
    // after a failure) and apply() runs once it is ready.
    bool connect() {
        // A context in a good but unfinished state is left to finish. A failed or terminated one
        // cannot be reused and is replaced; this happens when a call comes in, not on a timer.
        if (ctx_) {
            auto st = pulse().pa_context_get_state(ctx_);
            if (st == PA_CONTEXT_READY)
                return true;
            if (PA_CONTEXT_IS_GOOD(st))
                return false; // still connecting
            pulse().pa_context_set_state_callback(ctx_, nullptr, nullptr);
            pulse().pa_context_unref(ctx_);
            ctx_ = nullptr;
        }
        pa_proplist* props = pulse().pa_proplist_new();
        pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Tockwell");
        pulse().pa_proplist_sets(props, PA_PROP_APPLICATION_ICON_NAME, "tockwell");
        ctx_ = pulse().pa_context_new_with_proplist(pulse().pa_threaded_mainloop_get_api(ml_), "Tockwell",
                                                    props);
        pulse().pa_proplist_free(props);
        if (!ctx_)
            return false;
        pulse().pa_context_set_state_callback(ctx_, &Pulse::on_context_state, this);
        // With no server running, NOAUTOSPAWN makes the attempt fail instead of launching one. A
        // start that succeeds is still only pending, hence the false below.
        if (pulse().pa_context_connect(ctx_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            pulse().pa_context_set_state_callback(ctx_, nullptr, nullptr);
            pulse().pa_context_unref(ctx_);
            ctx_ = nullptr;
        }
        return false;
    }

    static void on_context_state(pa_context* c, void* self) {
        auto* p = static_cast<Pulse*>(self);
        // Ignores a context that has been replaced. Failure needs no action here: the next
        // connect() finds the bad state and starts afresh.
        if (c == p->ctx_ && pulse().pa_context_get_state(c) == PA_CONTEXT_READY)
            p->apply();
    }

    // Starts what is wanted on a ready connection.
    void apply() {
        if (want_loop_ && !loop_.s)
            loop_ = open(want_loop_, true);
        if (want_once_) {
            once_ = open(want_once_, false);
            want_once_.reset();
        }
        if (want_volume_) {
            want_volume_ = false;
            if (auto* op = pulse().pa_context_get_server_info(ctx_, &Pulse::on_server_info, nullptr))
                pulse().pa_operation_unref(op);
        }
        if (want_restore_) {
            want_restore_ = false;
            if (auto* op = pulse().pa_context_get_server_info(ctx_, &Pulse::on_server_info, &restoring_))
                pulse().pa_operation_unref(op);
        }
    }

    Active open(const std::shared_ptr<const Pcm>& pcm, bool looped) {
        pa_stream* s = pulse().pa_stream_new(ctx_, looped ? "Alarm" : "Click", &pcm->format, nullptr);
        if (!s)
            return {};
        // From a successful connect on, pb and the stream's reference belong to the callbacks, and
        // on_stream_state frees both. Until then this function must clean up itself, as it does
        // below.
        auto* pb = new Playback{pcm, 0, looped};
        pulse().pa_stream_set_state_callback(s, &Pulse::on_stream_state, pb);
        pulse().pa_stream_set_write_callback(s, &Pulse::on_write, pb);
        // A short server-side buffer, so that stopping silences at once.
        pa_buffer_attr attr;
        attr.maxlength = static_cast<uint32_t>(-1);
        // This is 80 ms of sound: for 16-bit stereo at 48000 Hz, 192000 bytes a second, it comes
        // to 15360 bytes. The fields set to -1 leave the choice to the server.
        attr.tlength = static_cast<uint32_t>(pulse().pa_usec_to_bytes(80 * 1000, &pcm->format));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        if (pulse().pa_stream_connect_playback(s, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr,
                                               nullptr) < 0) {
            release(s);
            delete pb;
            return {};
        }
        return {s, pb};
    }

    // Silences a stream at once; its callbacks free it when the server confirms.
    static void end(Active& a) {
        if (!a.s)
            return;
        a.pb->cancelled = true; // nothing more is written
        // A stream still being created cannot be disconnected yet: it ends as soon
        // as it becomes ready.
        if (pulse().pa_stream_get_state(a.s) == PA_STREAM_READY)
            pulse().pa_stream_disconnect(a.s);
        // Forgetting the stream here lets play() fill the slot at once while the old one is still
        // closing.
        a = {};
    }

    static void release(pa_stream* s) {
        pulse().pa_stream_set_state_callback(s, nullptr, nullptr);
        pulse().pa_stream_set_write_callback(s, nullptr, nullptr);
        pulse().pa_stream_unref(s);
    }

    static void on_stream_state(pa_stream* s, void* userdata) {
        auto* pb = static_cast<Playback*>(userdata);
        auto st = pulse().pa_stream_get_state(s);
        // Completes an end() that came before the stream was ready.
        if (st == PA_STREAM_READY && pb->cancelled) {
            pulse().pa_stream_disconnect(s);
        } else if (st == PA_STREAM_FAILED || st == PA_STREAM_TERMINATED) {
            Pulse& p = get();
            // After end() the slot may already hold a newer stream, so it is emptied only if it
            // still names this one.
            if (p.loop_.s == s)
                p.loop_ = {};
            if (p.once_.s == s)
                p.once_ = {};
            release(s);
            delete pb;
        }
    }

    // Called when the server has room for nbytes. With 1000 bytes of looped data, pos 900 and
    // nbytes 300, it writes 100, wraps to 0 and writes 200, leaving pos at 200. pa_stream_write
    // copies the bytes when given no free function, so data stays ours.
    static void on_write(pa_stream* s, size_t nbytes, void* userdata) {
        auto* pb = static_cast<Playback*>(userdata);
        if (pb->cancelled || pb->draining)
            return;
        const auto& data = pb->pcm->data;
        while (nbytes > 0) {
            if (pb->pos >= data.size()) {
                if (!pb->loop)
                    break;
                pb->pos = 0;
            }
            size_t n = std::min(nbytes, data.size() - pb->pos);
            if (pulse().pa_stream_write(s, data.data() + pb->pos, n, nullptr, 0, PA_SEEK_RELATIVE) < 0)
                return;
            pb->pos += n;
            nbytes -= n;
        }
        if (!pb->loop && pb->pos >= data.size()) {
            // Set before the drain so that a later write request cannot queue a second one.
            // Disconnecting right here would cut off what the server has buffered; on_drained does
            // it once that has been played.
            pb->draining = true;
            if (auto* op = pulse().pa_stream_drain(s, &Pulse::on_drained, nullptr))
                pulse().pa_operation_unref(op);
        }
    }

    static void on_drained(pa_stream* s, int, void*) {
        if (pulse().pa_stream_get_state(s) == PA_STREAM_READY)
            pulse().pa_stream_disconnect(s);
    }

    // restore: non-null for a restore, null for a push.
    static void on_server_info(pa_context* c, const pa_server_info* info, void* restore) {
        if (restore) {
            // Back to the sink that was changed, wherever the default went meanwhile.
            Pulse& p = get();
            if (!p.saved_)
                return;
            p.saved_ = false;
            if (auto* op = pulse().pa_context_set_sink_volume_by_index(c, p.saved_index_, &p.saved_volume_,
                                                                       nullptr, nullptr))
                pulse().pa_operation_unref(op);
            if (auto* op = pulse().pa_context_set_sink_mute_by_index(c, p.saved_index_, p.saved_mute_,
                                                                     nullptr, nullptr))
                pulse().pa_operation_unref(op);
            return;
        }
        if (!info || !info->default_sink_name)
            return;
        if (auto* op = pulse().pa_context_get_sink_info_by_name(c, info->default_sink_name,
                                                                &Pulse::on_sink_info, nullptr))
            pulse().pa_operation_unref(op);
    }

    // Unmutes the sink and lifts every channel below 100 % to 100 %; louder
    // channels stay as they are. The first push after a restore keeps what it found.
    static void on_sink_info(pa_context* c, const pa_sink_info* info, int eol, void*) {
        if (eol || !info)
            return;
        Pulse& p = get();
        if (!p.saved_) {
            p.saved_ = true;
            p.saved_index_ = info->index;
            p.saved_volume_ = info->volume;
            p.saved_mute_ = info->mute;
        }
        if (info->mute) {
            if (auto* op = pulse().pa_context_set_sink_mute_by_index(c, info->index, 0, nullptr, nullptr))
                pulse().pa_operation_unref(op);
        }
        pa_cvolume v = info->volume;
        bool raise = false;
        for (uint8_t ch = 0; ch < v.channels; ++ch) {
            if (v.values[ch] < PA_VOLUME_NORM) {
                v.values[ch] = PA_VOLUME_NORM;
                raise = true;
            }
        }
        if (raise) {
            if (auto* op = pulse().pa_context_set_sink_volume_by_index(c, info->index, &v, nullptr, nullptr))
                pulse().pa_operation_unref(op);
        }
    }

    pa_threaded_mainloop* ml_ = nullptr;
    pa_context* ctx_ = nullptr;
    Active loop_, once_;
    std::shared_ptr<const Pcm> want_loop_; // looped until stop, also across reconnects
    std::shared_ptr<const Pcm> want_once_;
    bool want_volume_ = false;
    bool want_restore_ = false;
    char restoring_ = 0; // its address tags a restore's server-info request
    // The sink's state before the first push (read and written on the loop's thread).
    bool saved_ = false;
    uint32_t saved_index_ = 0;
    pa_cvolume saved_volume_{};
    int saved_mute_ = 0;
    static inline std::atomic<Pulse*> made_{nullptr};
};

} // namespace

bool sound_available() {
    return true;
}

// An unreadable file still ends whatever is playing, as a successful call would; sound_once leaves
// the current sound alone in that case.
void sound_loop(const std::filesystem::path& wav) {
    auto pcm = read_wav(wav);
    if (!pcm) {
        sound_stop();
        return;
    }
    Pulse::get().loop(std::move(pcm));
}

void sound_loop_wav(std::string wav) {
    auto pcm = pulse().loaded ? parse_wav(std::vector<uint8_t>(wav.begin(), wav.end())) : nullptr;
    if (!pcm) {
        sound_stop();
        return;
    }
    Pulse::get().loop(std::move(pcm));
}

void sound_once(const std::filesystem::path& wav) {
    if (auto pcm = read_wav(wav))
        Pulse::get().once(std::move(pcm));
}

void sound_stop() {
    // Goes through made() so that a stop before any sound does not load libpulse or start the
    // thread.
    if (Pulse* p = Pulse::made())
        p->stop();
}

// Neither argument is used. Unlike sound_stop this creates the instance, so it may open the first
// connection.
void push_volume_up(void*, int) {
    Pulse::get().push_volume();
}

void restore_volume() {
    if (Pulse* p = Pulse::made())
        p->restore_volume();
}

} // namespace tw::platform
