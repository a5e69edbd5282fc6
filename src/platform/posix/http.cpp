/*
 * Fetches a URL with a blocking GET through libcurl. http_get sets up one handle per call and runs
 * it; meanwhile curl passes data to on_body and on_header, which share a Transfer on http_get's
 * stack. on_body enforces the size limit and on_header keeps the reason phrase. Afterwards the
 * curl code, the status and the Transfer decide the result.
 */
#include "platform/http_text.h"
#include "platform/platform.h"

#include <curl/curl.h>

#include <mutex>

namespace tw::platform {

namespace {

struct Transfer {
    std::string body;
    size_t max_bytes = 0;
    bool too_large = false;
    std::string reason; // of the latest status line
};

size_t on_body(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    size_t len = size * n;
    // Subtracting avoids an overflowing sum, and this test keeps body.size() from passing
    // max_bytes. With a limit of 100 and 90 bytes held, 10 more are taken and 11 are not.
    if (len > t->max_bytes - t->body.size()) {
        t->too_large = true;
        return 0; // ends the transfer
    }
    t->body.append(data, len);
    return len;
}

// Curl calls this for each header line, and a return value other than the line's size would end
// the transfer.
size_t on_header(char* data, size_t size, size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    std::string_view line(data, size * n);
    if (line.starts_with("HTTP/")) {
        // "HTTP/1.1 404 Not Found": a new response (after a redirect) starts here.
        t->reason.clear();
        // In the example the spaces are at 8 and 12, so the reason starts at 13. A status line
        // without a second space leaves it empty.
        size_t code = line.find(' ');
        size_t reason = code == std::string_view::npos ? code : line.find(' ', code + 1);
        if (reason != std::string_view::npos) {
            std::string_view r = line.substr(reason + 1);
            while (!r.empty() && (r.back() == '\n' || r.back() == '\r' || r.back() == ' '))
                r.remove_suffix(1);
            t->reason = r.substr(0, 200);
        }
    }
    return size * n;
}

} // namespace

HttpResult http_get(const std::string& url, const std::string& user_agent, std::chrono::milliseconds timeout,
                    size_t max_bytes) {
    HttpResult r;
    if (!http_text::scheme_ok(url)) {
        r.error = http_text::BAD_SCHEME;
        return r;
    }
    static std::once_flag once;
    // The global set-up has to come before the first handle, and call_once keeps threads from
    // running it at the same time.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    CURL* c = curl_easy_init();
    if (!c) {
        r.error = "The HTTP client could not start.";
        return r;
    }
    Transfer t;
    t.max_bytes = max_bytes;
    char errbuf[CURL_ERROR_SIZE] = {};
    // The low-speed time is in whole seconds, so this rounds up: 1500 ms gives 2. A value of 0
    // would turn the check off, hence the minimum of 1 below.
    long wait_s = static_cast<long>((timeout.count() + 999) / 1000);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects are followed, and scheme_ok sees only the first address, so their targets are
    // limited here.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_USERAGENT, user_agent.c_str());
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(timeout.count()));
    // Each wait for data: less than one byte in that time ends the transfer.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, wait_s < 1 ? 1L : wait_s);
    // Stops early when the server announces too large a size; a body without an announced length
    // is caught by on_body.
    curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_bytes));
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
    curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, errbuf);

    CURLcode rc = curl_easy_perform(c);
    // Has to come before the clean-up, which frees the handle.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &r.status);
    curl_easy_cleanup(c);

    // Tested first, because a transfer stopped by on_body comes back as a write error and would
    // otherwise end in the general branch.
    if (t.too_large || rc == CURLE_FILESIZE_EXCEEDED) {
        r.error = http_text::too_large(max_bytes);
    } else if (rc == CURLE_OPERATION_TIMEDOUT) {
        r.error = http_text::TIMED_OUT;
    } else if (rc == CURLE_UNSUPPORTED_PROTOCOL) {
        r.error = http_text::BAD_SCHEME;
    } else if (rc != CURLE_OK) {
        // The buffer holds the more exact message but can stay empty, and then the code's general
        // text is used.
        r.error = errbuf[0] ? errbuf : curl_easy_strerror(rc);
    } else if (r.status < 200 || r.status > 299) {
        r.error = http_text::bad_status(r.status, t.reason);
    } else {
        r.ok = true;
        r.body = std::move(t.body);
    }
    r.error = http_text::without_address(std::move(r.error), url);
    return r;
}

} // namespace tw::platform
