// Secret at rest: libsodium secretbox with a random per-user key kept outside
// the data folder (which may live on a share), readable by the owner only.
#include "platform/platform.h"

#include <cerrno>
#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tw::platform {

namespace {

// A variable set to an empty string counts as unset. With no XDG_CONFIG_HOME, a HOME of /home/user
// gives /home/user/.config/Tockwell/link.key; with neither usable the path is empty, which
// load_key takes as failure.
std::filesystem::path key_path() {
    std::filesystem::path base;
    if (auto x = env("XDG_CONFIG_HOME"); x && !x->empty())
        base = *x;
    else if (auto h = env("HOME"); h && !h->empty())
        base = std::filesystem::path(*h) / ".config";
    else
        return {};
    return base / "Tockwell" / "link.key";
}

bool read_key(const std::filesystem::path& p, unsigned char* key) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    ssize_t n = ::read(fd, key, crypto_secretbox_KEYBYTES);
    ::close(fd);
    // A file shorter than a key gives false; the buffer's content is then meaningless.
    return n == static_cast<ssize_t>(crypto_secretbox_KEYBYTES);
}

// Only protect_secret passes create: a fresh key could not open a blob that was sealed under
// another one.
bool load_key(bool create, unsigned char* key) {
    auto p = key_path();
    if (p.empty())
        return false;
    if (read_key(p, key))
        return true;
    if (!create)
        return false;
    std::error_code ec;
    std::filesystem::create_directories(p.parent_path(), ec);
    ::chmod(p.parent_path().c_str(), 0700);
    randombytes_buf(key, crypto_secretbox_KEYBYTES);
    // O_EXCL lets just one process create the file; a loser replaces its own random bytes with the
    // winner's key.
    int fd = ::open(p.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno == EEXIST && read_key(p, key); // another process made it first
    // The key must be on disk before anything is sealed with it, since a blob that outlives its
    // key cannot be opened.
    bool ok =
        ::write(fd, key, crypto_secretbox_KEYBYTES) == static_cast<ssize_t>(crypto_secretbox_KEYBYTES) &&
        ::fsync(fd) == 0;
    ::close(fd);
    // A short file left here would block later attempts: O_EXCL refuses to replace it and read_key
    // rejects its length.
    if (!ok)
        ::unlink(p.c_str());
    return ok;
}

} // namespace

std::optional<std::string> protect_secret(std::string_view plain) {
    if (sodium_init() < 0)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!load_key(true, key))
        return std::nullopt;
    // The blob is nonce, then MAC, then ciphertext: 24 + 16 + 10 = 50 bytes for a 10-byte secret.
    std::string out(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto* nonce = reinterpret_cast<unsigned char*>(out.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce, key);
    sodium_memzero(key, sizeof key);
    return out;
}

std::optional<std::string> unprotect_secret(std::string_view blob) {
    // The size check also keeps the subtraction below from wrapping; a blob of exactly 40 bytes
    // holds an empty secret.
    if (sodium_init() < 0 || blob.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
        return std::nullopt;
    unsigned char key[crypto_secretbox_KEYBYTES];
    if (!load_key(false, key))
        return std::nullopt;
    const auto* nonce = reinterpret_cast<const unsigned char*>(blob.data());
    std::string out(blob.size() - crypto_secretbox_NONCEBYTES - crypto_secretbox_MACBYTES, '\0');
    // Fails if the blob was altered or sealed under another key, as the MAC no longer matches.
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(out.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        blob.size() - crypto_secretbox_NONCEBYTES, nonce, key);
    sodium_memzero(key, sizeof key);
    if (rc != 0)
        return std::nullopt;
    return out;
}

} // namespace tw::platform
