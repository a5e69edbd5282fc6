// A small HTTP/1.1 server on 127.0.0.1 for tests of the HTTP client: each request
// is answered by a handler, or not at all.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace tw::test {

struct HttpReply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool chunked = false; // the body in chunks, without a length
    bool hang = false;    // read the request, then never answer
};

struct SeenRequest {
    std::string method, path, user_agent;
    unsigned char first_byte = 0; // 0x16 when a TLS handshake came instead of HTTP
};

class LoopbackServer {
public:
    using Handler = std::function<HttpReply(const SeenRequest&)>;
    explicit LoopbackServer(Handler handler);
    ~LoopbackServer();
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return port_; }
    // "http://127.0.0.1:{port}{path}"
    std::string url(std::string_view path) const;
    std::vector<SeenRequest> requests() const;

private:
    void serve();
    void answer(std::intptr_t client);

    Handler handler_;
    std::intptr_t listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    mutable std::mutex mutex_;
    std::vector<SeenRequest> seen_;
    std::vector<std::intptr_t> clients_;
    std::vector<std::thread> workers_;
};

} // namespace tw::test
