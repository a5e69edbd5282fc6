// The HTTP client under the proxy the user set for Windows: a loopback server
// stands in for the office's proxy and is the only way to reach the address asked.
#include "feed/loopback_server.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace tw {
namespace {

constexpr wchar_t SETTINGS[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings";

// The Internet Options proxy ("Use a proxy server"), as Windows stores it: the
// plain values and the connection blob, restored afterwards.
class SystemProxy {
public:
    explicit SystemProxy(const std::string& server) {
        RegCreateKeyExW(HKEY_CURRENT_USER, SETTINGS, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key_, nullptr);
        const DWORD on = 1;
        RegSetValueExW(key_, L"ProxyEnable", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&on), sizeof on);
        const std::wstring wide(server.begin(), server.end());
        RegSetValueExW(key_, L"ProxyServer", 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                       static_cast<DWORD>((wide.size() + 1) * sizeof(wchar_t)));
        // Version, change counter, flags (direct | manual proxy), then each string
        // with its length: proxy, bypass list, configuration script; then padding.
        std::string blob;
        auto dword = [&](DWORD v) { blob.append(reinterpret_cast<const char*>(&v), 4); };
        dword(0x46);
        dword(1);
        dword(0x1 | 0x2);
        dword(static_cast<DWORD>(server.size()));
        blob += server;
        dword(0);
        dword(0);
        blob.append(32, '\0');
        RegCreateKeyExW(key_, L"Connections", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &connections_, nullptr);
        RegSetValueExW(connections_, L"DefaultConnectionSettings", 0, REG_BINARY,
                       reinterpret_cast<const BYTE*>(blob.data()), static_cast<DWORD>(blob.size()));
    }
    ~SystemProxy() {
        RegDeleteValueW(key_, L"ProxyEnable");
        RegDeleteValueW(key_, L"ProxyServer");
        RegDeleteValueW(connections_, L"DefaultConnectionSettings");
        RegCloseKey(connections_);
        RegCloseKey(key_);
    }
    SystemProxy(const SystemProxy&) = delete;
    SystemProxy& operator=(const SystemProxy&) = delete;

private:
    HKEY key_ = nullptr, connections_ = nullptr;
};

TEST(ProxyWindows, RequestsGoThroughTheProxySetForWindows) {
    test::LoopbackServer proxy([](const test::SeenRequest&) {
        test::HttpReply r;
        r.body = "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n";
        return r;
    });
    SystemProxy set("127.0.0.1:" + std::to_string(proxy.port()));
    // A name that resolves nowhere: only the proxy can answer it.
    auto got = platform::http_get("http://calendar.tockwell-proxy.invalid/basic.ics", "Tockwell-test",
                                  std::chrono::seconds(10), 1 << 20);
    EXPECT_TRUE(got.ok) << got.error;
    EXPECT_EQ(got.body, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    auto seen = proxy.requests();
    ASSERT_EQ(seen.size(), 1u);
    // The absolute form a proxy is sent (Wine names the port too).
    const std::string& target = seen[0].path;
    EXPECT_TRUE(target == "http://calendar.tockwell-proxy.invalid/basic.ics" ||
                target == "http://calendar.tockwell-proxy.invalid:80/basic.ics")
        << target;
}

} // namespace
} // namespace tw
