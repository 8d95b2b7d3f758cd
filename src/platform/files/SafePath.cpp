#include "platform/files/SafePath.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace platform::files {

std::string WhyUnsafeName(std::string_view name) {
    if (name.empty()) return "the name is empty";
    if (name == "." || name == "..") return "'" + std::string(name) + "' names a folder, not a map";
    for (char c : name) {
        auto u = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\') return "'" + std::string(name) + "' holds a path separator";
        if (u < 0x20 || u == 0x7F) return "the name holds a control character";
    }
    return {};
}

std::string JoinName(std::string_view folder, std::string_view name) {
    std::string why = WhyUnsafeName(name);
    if (!why.empty()) throw UnsafeNameError("refused name: " + why);
    std::string path(folder);
    path += '/';
    path += name;
    return path;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open '" + path + "': " + std::strerror(errno));
    std::string bytes;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    if (size > 0) {
        bytes.resize(static_cast<std::size_t>(size));
        in.seekg(0);
        in.read(bytes.data(), size);
    }
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    return bytes;
}

namespace {

void WriteAll(int fd, const char* data, std::size_t size, const std::string& path) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) throw std::runtime_error("cannot write '" + path + "': " + std::strerror(errno));
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

void WriteFileReplacing(const std::string& path, std::string_view bytes) {
    static std::atomic<unsigned> counter{0};
    std::string temp = path + ".tmp" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot create '" + temp + "': " + std::strerror(errno));
    try {
        WriteAll(fd, bytes.data(), bytes.size(), temp);
    } catch (...) {
        ::close(fd);
        ::unlink(temp.c_str());
        throw;
    }
    if (::close(fd) != 0 || std::rename(temp.c_str(), path.c_str()) != 0) {
        int err = errno;
        ::unlink(temp.c_str());
        throw std::runtime_error("cannot replace '" + path + "': " + std::strerror(err));
    }
}

void WriteFileReplacing(const std::string& path, std::span<const uint8_t> bytes) {
    WriteFileReplacing(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace platform::files
