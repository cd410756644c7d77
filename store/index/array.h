#pragma once

#include <cstddef>
#include <memory>
#include <utility>

namespace store::detail {

/// A read-only run of values that either owns its container or looks into memory someone else
/// keeps alive (a saved index's file mapped into memory), so that a saved index is used where it
/// lies instead of being copied. Changes go through change(), which first copies a view into a
/// container of its own.
template <typename Container> class Array {
public:
    using value_type = typename Container::value_type;

    Array() = default;
    Array(Container owned) : m_owned(std::move(owned)) { refresh(); } // NOLINT: a value
    /// `size` values at `data`, valid as long as `keep` lives.
    Array(const value_type* data, std::size_t size, std::shared_ptr<const void> keep)
        : m_keep(std::move(keep)), m_data(data), m_size(size) {}
    Array(const Array& other) : Array(other.copy()) {}
    Array(Array&& other) noexcept { *this = std::move(other); }
    Array& operator=(const Array& other) { return *this = other.copy(); }
    Array& operator=(Array&& other) noexcept {
        m_owned = std::move(other.m_owned);
        m_keep = std::move(other.m_keep);
        if (m_keep) {
            m_data = other.m_data;
            m_size = other.m_size;
        } else {
            refresh();
        }
        other.m_owned = Container();
        other.m_keep.reset();
        other.refresh();
        return *this;
    }

    std::size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    const value_type* data() const { return m_data; }
    const value_type* begin() const { return m_data; }
    const value_type* end() const { return m_data + m_size; }
    const value_type& operator[](std::size_t i) const { return m_data[i]; }
    const value_type& front() const { return m_data[0]; }
    const value_type& back() const { return m_data[m_size - 1]; }

    /// Calls `f` with the values as a container of their own, to change them.
    template <typename F> void change(F f) {
        if (m_keep) {
            m_owned = Container(m_data, m_data + m_size);
            m_keep.reset();
        }
        f(m_owned);
        refresh();
    }

private:
    Array copy() const {
        Array a;
        if (m_keep) {
            a.m_keep = m_keep;
            a.m_data = m_data;
            a.m_size = m_size;
        } else {
            a.m_owned = m_owned;
            a.refresh();
        }
        return a;
    }
    void refresh() {
        m_data = m_owned.data();
        m_size = m_owned.size();
    }

    Container m_owned;
    std::shared_ptr<const void> m_keep; ///< set while the values are a view
    const value_type* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace store::detail
