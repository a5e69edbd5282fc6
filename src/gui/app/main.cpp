#include "app/app.h"
#include "app/main_window.h"
#include "controls/accessible.h"
#include "controls/click.h"
#include "desktop/session.h"
#include "desktop/single_instance.h"
#include "look/backdrop.h"
#include "look/display.h"
#include "look/fonts.h"
#include "model/data_dir.h"
#include "model/store.h"
#include "ringing/ringer.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <iostream>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <memory>

int main(int argc, char** argv) {
    using namespace tw;
    DataPaths paths;
    try {
        paths = init_data_paths();
    } catch (const std::exception& e) {
        std::cerr << "Tockwell: cannot create the data folder: " << e.what() << '\n';
        return 1;
    }
    // Before the data file is read: a second start only hands over, and never
    // touches the file (it would set aside a damaged one a second time).
    if (!single_instance(paths.dir))
        return 0;
    RINGER.set_sound_dir(paths.sounds);
    CLICK = click_sound;
    // The data file is read while Qt starts.
#ifdef __GLIBC__
    // One heap for every thread: a worker's own heap grows in small mprotect steps,
    // which made a large data file load a fifth slower than on the main thread.
    mallopt(M_ARENA_MAX, 1);
#endif
    auto loading = std::async(std::launch::async, [&paths] { return std::make_unique<Store>(paths.file); });

    int rc = 0;
    {
        prefer_x11_session();
        choose_font_engine();
        QApplication qapp(argc, argv);
        if (const std::string notice = wayland_notice(QGuiApplication::platformName().toStdString());
            !notice.empty())
            std::cerr << notice << '\n';
        qapp.setApplicationName(APP_NAME);
        qapp.setQuitOnLastWindowClosed(false);
        register_fonts();
        install_accessible_parts(); // before the first window asks for its view
        const std::unique_ptr<Store> stored = loading.get();
        Store& store = *stored;
        RINGER.set_store(&store);
        BACKDROP.settings = [&store]() -> const Json& { return store.settings(); };
        SystemClock clock;
        MainWindow root;
        if (qEnvironmentVariableIntValue("TOCKWELL_QUIT_AFTER_FIRST_PAINT") == 1)
            root.quit_after_first_paint();
        init_display(&root);
        App app(&root, store, clock);
        root.show();
        rc = qapp.exec();
    }
    // Workers still fetching never keep the process alive, nor run into teardown.
    std::fflush(nullptr);
    std::_Exit(rc);
}
