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
#include "platform/platform.h"
#include "ringing/ringer.h"

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <iostream>
#include <memory>
#include <system_error>
#include <thread>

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
    // The data file is read while Qt starts, and fontconfig starts beside both.
    std::error_code size_error;
    const auto file_bytes = std::filesystem::file_size(paths.file, size_error);
    const bool own_heaps =
        platform::plan_heaps(size_error ? 0 : Store::load_heap_bytes(static_cast<size_t>(file_bytes)));
    auto loading = std::async(std::launch::async, [&paths] { return std::make_unique<Store>(paths.file); });
    std::thread font_config = start_font_config();

    int rc = 0;
    {
        prefer_x11_session();
        choose_font_engine();
        QApplication qapp(argc, argv);
        connect_session_bus();
        if (const std::string notice = wayland_notice(QGuiApplication::platformName().toStdString());
            !notice.empty())
            std::cerr << notice << '\n';
        qapp.setApplicationName(APP_NAME);
        qapp.setQuitOnLastWindowClosed(false);
        if (font_config.joinable())
            font_config.join();
        register_fonts();
        // Beside the window and the first page, but not beside a large file's load, which
        // shares the main heap (plan_heaps): the first label fills the database then.
        const std::jthread font_database = own_heaps ? warm_font_database() : std::jthread();
        install_accessible_parts(); // before the first window asks for its view
        // What needs no data, while the file may still load: the window, sized.
        MainWindow root;
        if (qEnvironmentVariableIntValue("TOCKWELL_QUIT_AFTER_FIRST_PAINT") == 1)
            root.quit_after_first_paint();
        init_display(&root);
        root.fit();
        const std::unique_ptr<Store> stored = loading.get();
        Store& store = *stored;
        RINGER.set_store(&store);
        BACKDROP.settings = [&store]() -> const Json& { return store.settings(); };
        SystemClock clock;
        App app(&root, store, clock);
        root.show();
        rc = qapp.exec();
    }
    // Workers still fetching never keep the process alive, nor run into teardown.
    std::fflush(nullptr);
    std::_Exit(rc);
}
