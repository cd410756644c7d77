/*
 * Collects timings, reduces them to single figures and formats those for a table. The median and
 * the 95th percentile both go through the quantile method, and an empty set yields 0 for every
 * statistic.
 */
#include "bench/stats.h"

#include <algorithm>
#include <cmath>

namespace bench {

void Samples::add(const Samples& other) {
    m_values.insert(m_values.end(), other.m_values.begin(), other.m_values.end());
}

double Samples::min() const {
    return m_values.empty() ? 0 : *std::min_element(m_values.begin(), m_values.end());
}

double Samples::max() const {
    return m_values.empty() ? 0 : *std::max_element(m_values.begin(), m_values.end());
}

// The nearest-rank quantile: a value that was measured, not an interpolation.
double Samples::quantile(double q) const {
    if (m_values.empty())
        return 0;
    std::vector<double> v = m_values;
    // Five values and q = 0.5 give rank 3, index 2; ten values and q = 0.95 give rank 10, index 9.
    // Rank 0 stays at index 0 instead of wrapping below zero.
    const auto rank = static_cast<std::size_t>(std::ceil(q * static_cast<double>(v.size())));
    const std::size_t i = std::min(v.size() - 1, rank > 0 ? rank - 1 : 0);
    // This reorders the values, hence the copy.
    std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(i), v.end());
    return v[i];
}

QString ms(double value) {
    if (value < 10)
        return QString::number(value, 'f', 2);
    if (value < 100)
        return QString::number(value, 'f', 1);
    return QString::number(std::round(value), 'f', 0);
}

QString ratio(double reference, double ours) {
    if (ours <= 0 || reference <= 0)
        return QStringLiteral("–");
    const double r = reference / ours;
    return QStringLiteral("×") +
           (r >= 10 ? QString::number(std::round(r), 'f', 0) : QString::number(r, 'f', 1));
}

} // namespace bench
