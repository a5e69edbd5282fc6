// Answers a real request of the HTTP client with arbitrary bytes from a server on
// loopback: status lines, headers, redirects, chunks and bodies as a hostile
// server might send them. Nothing may crash or hang; a success has a 2xx status
// and a body within the cap; no failure text holds the secret path.
#include "fuzz_check.h"
#include "platform/platform.h"

#include <arpa/inet.h>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

constexpr size_t MAX_BODY = 4096;

std::mutex g_m;
std::string g_reply;
int g_port = 0;

// One connection at a time: read the request head, send the reply, close.
void serve(int listener) {
    for (;;) {
        int c = ::accept(listener, nullptr, nullptr);
        if (c < 0)
            continue;
        std::string head;
        char buf[4096];
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
            ssize_t n = ::recv(c, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            head.append(buf, static_cast<size_t>(n));
        }
        std::string reply;
        {
            std::lock_guard lock(g_m);
            reply = g_reply;
        }
        for (size_t sent = 0; sent < reply.size();) {
            ssize_t n = ::send(c, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += static_cast<size_t>(n);
        }
        ::shutdown(c, SHUT_RDWR);
        ::close(c);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (s < 0 || ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        std::abort();
    g_port = ntohs(a.sin_port);
    std::thread(serve, s).detach();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    {
        std::lock_guard lock(g_m);
        g_reply.assign(reinterpret_cast<const char*>(data), size);
    }
    const std::string url = "http://127.0.0.1:" + std::to_string(g_port) + "/private-secret/cal.ics";
    auto r = tw::platform::http_get(url, "Tockwell", std::chrono::milliseconds(2000), MAX_BODY);
    if (r.ok)
        check(r.status >= 200 && r.status <= 299 && r.body.size() <= MAX_BODY && r.error.empty());
    else
        check(r.body.empty() && !r.error.empty());
    check(r.error.find("/private-secret/cal.ics") == std::string::npos);
    return 0;
}
