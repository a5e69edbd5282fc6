// Loads arbitrary bytes as data.json, then reads every alarm the way the
// scheduler and pages do. Nothing may crash or hang; the cached schedule must
// agree with the plain rules; a file that loads must save back to a form that
// loads to the same document.
#include "app/scheduler.h"
#include "fuzz_check.h"
#include "model/rules.h"
#include "model/store.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path g_dir;

void write(const fs::path& file, const uint8_t* data, size_t size) {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // run.sh names a scratch folder it removes however the run ends.
    const char* scratch = std::getenv("TOCKWELL_FUZZ_SCRATCH");
    const char* shm = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
    g_dir = fs::path(scratch && *scratch ? scratch : shm) / ("store-fuzz-" + std::to_string(::getpid()));
    fs::create_directories(g_dir / "data");
    // The link key lives outside the data folder; keep it in the scratch folder.
    ::setenv("XDG_CONFIG_HOME", (g_dir / "config").c_str(), 1);
    std::atexit([] {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fs::path folder = g_dir / "data";
    std::error_code ec;
    fs::remove_all(folder, ec);
    fs::create_directories(folder);
    const fs::path file = folder / "data.json";
    write(file, data, size);

    tw::Store store(file);
    check(store.alarms().is_array() && store.notes().is_array() && store.settings().is_object());

    const tw::LocalDateTime ref = tw::make_dt(2024, 3, 5, 9, 0, 0);
    tw::Json& alarms = store.alarms();
    tw::ScheduleIndex index;
    index.sync(alarms, store.revision());
    check(index.due(ref, {}) == tw::due_ids(alarms, ref, {}, {}));
    (void)index.next_after(ref);
    for (const tw::Json& a : alarms) {
        (void)tw::next_fire(a);
        (void)tw::rang_unanswered(a);
        if (auto from = tw::due_from(a))
            check(tw::is_due(a, *from) || !tw::flag_of(a, "enabled", true));
    }
    (void)tw::alarms_on(alarms, std::chrono::year_month_day{std::chrono::year{2024}, std::chrono::March,
                                                            std::chrono::day{5}});
    for (tw::Json& a : alarms) {
        // The program answers only records it found by id: objects.
        if (!a.is_object())
            continue;
        tw::Json copy = a;
        tw::advance(copy, ref);
        (void)tw::next_fire(copy);
    }
    for (const tw::Json& n : store.notes())
        if (auto id = tw::text_of(n, "id"))
            (void)store.alarm_for_note(*id);

    if (store.load_problem().empty()) {
        std::string saved = store.serialise();
        write(file, reinterpret_cast<const uint8_t*>(saved.data()), saved.size());
        tw::Store again(file);
        check(again.load_problem().empty());
        check(again.serialise() == saved);
    }
    return 0;
}
