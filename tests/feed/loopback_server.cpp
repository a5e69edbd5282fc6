/*
 * Serves HTTP over loopback with one accepting thread and a worker thread for each connection. A
 * worker reads one request head, records it, calls the handler without holding the lock, writes
 * the reply and closes the connection. Recorded requests and open clients are shared under mutex_.
 * The waiting loops poll stop_, so destruction raises that flag, joins the accepting thread, shuts
 * down the open clients and only then joins the workers.
 */
#include "loopback_server.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
using socket_t = SOCKET;
namespace {
void close_socket(socket_t s) {
    closesocket(s);
}
constexpr int SEND_FLAGS = 0;
// The global object is built during static initialization, so Winsock is up before a test opens
// its first socket.
struct WinsockUp {
    WinsockUp() {
        WSADATA d;
        WSAStartup(MAKEWORD(2, 2), &d);
    }
} winsock_up;
} // namespace
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>
using socket_t = int;
namespace {
void close_socket(socket_t s) {
    ::close(s);
}
// Sending to a client that has gone then fails with an error instead of raising SIGPIPE, which
// would end the test process.
constexpr int SEND_FLAGS = MSG_NOSIGNAL;
} // namespace
#endif

namespace tw::test {

namespace {

socket_t sock(std::intptr_t s) {
    return static_cast<socket_t>(s);
}

// Waits up to ms for s to become readable.
bool readable(socket_t s, int ms) {
    // select changes the set it is given, so it is built anew on each call. A wait of 50 ms
    // becomes 0 s and 50000 µs.
    fd_set set;
    FD_ZERO(&set);
    FD_SET(s, &set);
    timeval tv{ms / 1000, (ms % 1000) * 1000};
    // A timeout and an error both give false. A closed peer counts as readable, and the recv that
    // follows reports it.
    return select(static_cast<int>(s) + 1, &set, nullptr, nullptr, &tv) > 0;
}

bool send_all(socket_t s, std::string_view bytes) {
    // send may take only part of the bytes, so the rest is offered again until none is left.
    while (!bytes.empty()) {
        int n = static_cast<int>(::send(s, bytes.data(), static_cast<int>(bytes.size()), SEND_FLAGS));
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

LoopbackServer::LoopbackServer(Handler handler) : handler_(std::move(handler)) {
    socket_t s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname below reads back which one it was.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(s, 16) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        throw std::runtime_error("loopback server could not listen");
    listener_ = static_cast<std::intptr_t>(s);
    port_ = ntohs(addr.sin_port);
    // Started last, when the socket already listens and the members declared after thread_, such
    // as mutex_, exist for serve() to use.
    thread_ = std::thread([this] { serve(); });
}

LoopbackServer::~LoopbackServer() {
    stop_ = true;
    thread_.join();
    {
        // The lock must be released before the joins below, because each worker takes it in
        // finish().
        std::lock_guard lock(mutex_);
        for (auto c : clients_)
            ::shutdown(sock(c), 2);
    }
    // No lock is needed here: only serve() adds workers, and its thread has already been joined.
    for (auto& w : workers_)
        w.join();
    close_socket(sock(listener_));
}

std::string LoopbackServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<SeenRequest> LoopbackServer::requests() const {
    std::lock_guard lock(mutex_);
    return seen_;
}

void LoopbackServer::serve() {
    while (!stop_) {
        if (!readable(sock(listener_), 50))
            continue;
        socket_t c = ::accept(sock(listener_), nullptr, nullptr);
        if (c == static_cast<socket_t>(-1))
            continue;
        std::lock_guard lock(mutex_);
        clients_.push_back(static_cast<std::intptr_t>(c));
        workers_.emplace_back([this, c] { answer(static_cast<std::intptr_t>(c)); });
    }
}

void LoopbackServer::answer(std::intptr_t client) {
    socket_t c = sock(client);
    auto finish = [&] {
        // Erasing and closing under one lock keeps the destructor from shutting down a descriptor
        // that is already closed and perhaps reused.
        std::lock_guard lock(mutex_);
        clients_.erase(std::remove(clients_.begin(), clients_.end(), client), clients_.end());
        close_socket(c);
    };
    std::string head;
    char buf[4096];
    SeenRequest req;
    while (head.find("\r\n\r\n") == std::string::npos && !stop_) {
        if (!readable(c, 50))
            continue;
        int n = static_cast<int>(::recv(c, buf, sizeof buf, 0));
        if (n <= 0)
            break;
        head.append(buf, static_cast<size_t>(n));
        if (static_cast<unsigned char>(head[0]) == 0x16) // TLS instead of HTTP
            break;
    }
    if (!head.empty())
        req.first_byte = static_cast<unsigned char>(head[0]);
    size_t eol = head.find("\r\n");
    std::string first = head.substr(0, eol);
    // For "GET /a HTTP/1.1" the spaces are at 3 and 6, giving method "GET" and path "/a".
    size_t sp1 = first.find(' '), sp2 = first.find(' ', sp1 == std::string::npos ? 0 : sp1 + 1);
    if (sp1 != std::string::npos && sp2 != std::string::npos) {
        req.method = first.substr(0, sp1);
        req.path = first.substr(sp1 + 1, sp2 - sp1 - 1);
    }
    // at stands on the line break before the header line, hence the +2. The loop ends at the blank
    // line that closes the head.
    for (size_t at = eol; at != std::string::npos && at + 2 < head.size();) {
        size_t next = head.find("\r\n", at + 2);
        std::string line = head.substr(at + 2, next == std::string::npos ? std::string::npos : next - at - 2);
        size_t colon = line.find(':');
        if (colon != std::string::npos && lower(line.substr(0, colon)) == "user-agent")
            req.user_agent = line.substr(line.find_first_not_of(' ', colon + 1));
        at = next;
    }
    {
        // Recorded before any reply, so requests() also shows TLS attempts and requests left
        // hanging.
        std::lock_guard lock(mutex_);
        seen_.push_back(req);
    }
    if (req.first_byte == 0x16 || req.method.empty()) {
        finish();
        return;
    }
    HttpReply reply = handler_(req);
    if (reply.hang) {
        while (!stop_)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        finish();
        return;
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
    bool has_length = false;
    for (auto& [k, v] : reply.headers) {
        out += k + ": " + v + "\r\n";
        // A length given by the handler is kept as it is, even if it differs from the body's size.
        has_length = has_length || lower(k) == "content-length";
    }
    if (reply.chunked)
        out += "Transfer-Encoding: chunked\r\n";
    else if (!has_length)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "Connection: close\r\n\r\n";
    bool ok = send_all(c, out);
    if (ok && reply.chunked) {
        // Chunk sizes go out in hex: a body of 20000 bytes is sent as chunks of 4000 and e20. An
        // empty body sends just the closing zero chunk.
        constexpr size_t CHUNK = 16384;
        for (size_t i = 0; ok && i < reply.body.size(); i += CHUNK) {
            std::string_view part = std::string_view(reply.body).substr(i, CHUNK);
            char size[32];
            std::snprintf(size, sizeof size, "%zx\r\n", part.size());
            ok = send_all(c, size) && send_all(c, part) && send_all(c, "\r\n");
        }
        if (ok)
            send_all(c, "0\r\n\r\n");
    } else if (ok) {
        send_all(c, reply.body);
    }
    ::shutdown(c, 1);
    // Let the client read everything before the socket goes.
    for (int i = 0; i < 100 && !stop_; ++i) {
        if (!readable(c, 20))
            continue;
        if (::recv(c, buf, sizeof buf, 0) <= 0)
            break;
    }
    finish();
}

} // namespace tw::test
