// Saves the store in a loop until killed: every save writes a new generation
// into the settings and into every alarm, so a torn file would show a mix.
#include "model/store.h"

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2)
        return 2;
    tw::Store store(argv[1]);
    long long gen = tw::int_of(store.settings(), "generation").value_or(0);
    if (store.alarms().empty())
        for (int i = 0; i < 300; ++i)
            store.alarms().push_back(
                tw::Json{{"id", "a" + std::to_string(i)}, {"title", "Réveil ☕ " + std::to_string(i)}});
    for (;;) {
        ++gen;
        store.settings()["generation"] = gen;
        for (auto& a : store.alarms())
            a["generation"] = gen;
        if (!store.save())
            return 1;
        std::printf("%lld\n", gen);
        std::fflush(stdout);
    }
}
