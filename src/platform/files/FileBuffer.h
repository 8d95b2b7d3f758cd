#pragma once
// A whole file in memory, mapped read-only: big files are read without a copy.
#include <cstddef>
#include <string>

namespace platform::files {

class FileBuffer {
public:
    // Throws std::runtime_error naming the path when the file cannot be opened or read.
    explicit FileBuffer(const std::string& path);
    ~FileBuffer();
    FileBuffer(const FileBuffer&) = delete;
    FileBuffer& operator=(const FileBuffer&) = delete;

    const char* data() const { return mapped_ ? static_cast<const char*>(mapped_) : read_.data(); }
    std::size_t size() const { return mapped_ ? size_ : read_.size(); }

private:
    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::string read_;  // where mapping is not possible (an empty file, a pipe)
};

}  // namespace platform::files
