// One colour channel of one frame, in file order (column index fastest), so that one file read
// of (MaxX + 1) x (MaxY + 1) bytes fills it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <utility>

namespace Module1 {

// Allocation zero-fills a plane without writing to it: the bytes come from calloc, which takes a
// large block as fresh pages from the kernel. Those read as zero and cost no memory until the
// first frame is read into them, so a plane of gigabytes is not committed (or cleared) up front.
// Move-only: a copy of a plane is never wanted.
class Plane
{
public:
    Plane() = default;
    // Throws std::bad_alloc when the bytes cannot be had.
    explicit Plane(std::size_t size) : size_(size)
    {
        if (size > 0) {
            bytes_ = static_cast<std::uint8_t*>(std::calloc(size, 1));
            if (bytes_ == nullptr) {
                throw std::bad_alloc();
            }
        }
    }
    ~Plane() { std::free(bytes_); }
    Plane(Plane&& other) noexcept
        : bytes_(std::exchange(other.bytes_, nullptr)), size_(std::exchange(other.size_, 0))
    {
    }
    Plane& operator=(Plane&& other) noexcept
    {
        if (this != &other) {
            std::free(bytes_);
            bytes_ = std::exchange(other.bytes_, nullptr);
            size_ = std::exchange(other.size_, 0);
        }
        return *this;
    }
    Plane(const Plane&) = delete;
    Plane& operator=(const Plane&) = delete;

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    std::uint8_t* data() { return bytes_; }
    const std::uint8_t* data() const { return bytes_; }
    std::uint8_t* begin() { return bytes_; }
    std::uint8_t* end() { return bytes_ + size_; }
    const std::uint8_t* begin() const { return bytes_; }
    const std::uint8_t* end() const { return bytes_ + size_; }
    std::uint8_t& operator[](std::size_t i) { return bytes_[i]; }
    std::uint8_t operator[](std::size_t i) const { return bytes_[i]; }

private:
    std::uint8_t* bytes_ = nullptr;
    std::size_t size_ = 0;
};

} // namespace Module1
