#pragma once

#include <QList>

#include <cstdint>

/// A small deterministic random source (splitmix64), the same on every machine: generated
/// dictionaries depend on their seed and on nothing else.
class SeededRandom final {
public:
    explicit SeededRandom(std::uint64_t seed) : m_state(seed) {}

    std::uint64_t next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    /// A whole number from 0 to n - 1.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }
    /// A number in [0, 1).
    double unit() { return static_cast<double>(next() >> 11) / 9007199254740992.0; }
    bool chance(double p) { return unit() < p; }
    template <typename T> const T& pick(const QList<T>& list) {
        return list.at(below(static_cast<int>(list.size())));
    }

private:
    std::uint64_t m_state;
};
