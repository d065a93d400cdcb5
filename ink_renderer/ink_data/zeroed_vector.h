#pragma once

// The vector of the vertex store: std::vector's behaviour where the project uses it (new elements
// are zeros, growth copies, a failed growth changes nothing), on memory asked for zeroed. A large
// block the system hands out zeroed costs nothing until its pages are first written, so a store
// sized for a whole file is not filled with zeros at once only to be overwritten: the zeros come
// with each page as the tessellation first writes it. Zeros are written only where the memory
// may hold something else (elements given up by a smaller resize and taken again).
//
// T must be trivially copyable and its zero bytes its value-initialised value (ink_vertex is).

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>

namespace zarn::ink {

template <typename T>
class zeroed_vector {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    zeroed_vector() noexcept = default;
    // `count` zeros.
    explicit zeroed_vector(size_type count) { resize(count); }
    zeroed_vector(size_type count, const T& value) { resize(count, value); }
    template <typename Iterator, typename = std::enable_if_t<!std::is_integral_v<Iterator>>>
    zeroed_vector(Iterator first, Iterator last) {
        const auto count = static_cast<size_type>(std::distance(first, last));
        reallocate(count);
        std::copy(first, last, _data);
        _size = count;
        _written = count;
    }
    zeroed_vector(std::initializer_list<T> values) : zeroed_vector(values.begin(), values.end()) {}
    zeroed_vector(const zeroed_vector& other) : zeroed_vector(other.begin(), other.end()) {}
    zeroed_vector(zeroed_vector&& other) noexcept { swap(other); }
    zeroed_vector& operator=(const zeroed_vector& other) {
        if (this != &other) {
            zeroed_vector copy(other);
            swap(copy);
        }
        return *this;
    }
    zeroed_vector& operator=(zeroed_vector&& other) noexcept {
        zeroed_vector moved(std::move(other));
        swap(moved);
        return *this;
    }
    ~zeroed_vector() { std::free(_data); }

    void swap(zeroed_vector& other) noexcept {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
        std::swap(_capacity, other._capacity);
        std::swap(_written, other._written);
    }

    size_type size() const noexcept { return _size; }
    size_type capacity() const noexcept { return _capacity; }
    bool empty() const noexcept { return _size == 0; }
    static constexpr size_type max_size() noexcept {
        return std::numeric_limits<difference_type>::max() / sizeof(T);
    }

    T* data() noexcept { return _data; }
    const T* data() const noexcept { return _data; }
    T& operator[](size_type i) noexcept { return _data[i]; }
    const T& operator[](size_type i) const noexcept { return _data[i]; }
    T& front() noexcept { return _data[0]; }
    const T& front() const noexcept { return _data[0]; }
    T& back() noexcept { return _data[_size - 1]; }
    const T& back() const noexcept { return _data[_size - 1]; }
    iterator begin() noexcept { return _data; }
    iterator end() noexcept { return _data + _size; }
    const_iterator begin() const noexcept { return _data; }
    const_iterator end() const noexcept { return _data + _size; }
    const_iterator cbegin() const noexcept { return _data; }
    const_iterator cend() const noexcept { return _data + _size; }

    // Grows with zeros or shrinks to `count` elements. A growth beyond the capacity takes a new
    // block of exactly `count` (the store grows by its own rule); it throws std::bad_alloc or
    // std::length_error and leaves the vector as it was when memory is refused.
    void resize(size_type count) {
        if (count > _capacity) {
            reallocate(count);
        }
        if (count > _size) {
            const size_type dirtyEnd = std::min(count, _written);
            if (dirtyEnd > _size) {
                std::memset(static_cast<void*>(_data + _size), 0, (dirtyEnd - _size) * sizeof(T));
            }
            _written = std::max(_written, count);
        }
        _size = count;
    }
    void resize(size_type count, const T& value) {
        const T copy = value;  // `value` may lie in the block a growth gives up
        const size_type before = _size;
        resize(count);
        if (count > before) {
            std::fill(_data + before, _data + count, copy);
        }
    }
    void reserve(size_type count) {
        if (count > _capacity) {
            reallocate(count);
        }
    }
    void clear() noexcept { _size = 0; }
    void push_back(const T& value) {
        const T copy = value;
        if (_size == _capacity) {
            reallocate(
                std::max<size_type>(1, _capacity > max_size() / 2 ? max_size() : 2 * _capacity));
        }
        _data[_size++] = copy;
        _written = std::max(_written, _size);
    }

private:
    // A zeroed block of `count` elements holding the current ones.
    void reallocate(size_type count) {
        if (count > max_size()) {
            throw std::length_error("zeroed_vector: too many elements");
        }
        T* fresh = static_cast<T*>(std::calloc(count == 0 ? 1 : count, sizeof(T)));
        if (fresh == nullptr) {
            throw std::bad_alloc();
        }
        if (_size > 0) {
            std::memcpy(static_cast<void*>(fresh), static_cast<const void*>(_data),
                        _size * sizeof(T));
        }
        std::free(_data);
        _data = fresh;
        _capacity = count;
        _written = _size;
    }

    T* _data = nullptr;
    size_type _size = 0;
    size_type _capacity = 0;
    // Elements from here to the capacity are zeros that nobody has been given: the block came
    // zeroed and they have never been inside the size.
    size_type _written = 0;
};

}  // namespace zarn::ink
