#pragma once

#include <QString>

#include <vector>

namespace bench {

/// Timings of one measurement, in milliseconds.
class Samples {
public:
    void add(double ms) { m_values.push_back(ms); }
    void add(const Samples& other);
    bool empty() const { return m_values.empty(); }
    std::size_t size() const { return m_values.size(); }
    double min() const;
    double median() const { return quantile(0.5); }
    double p95() const { return quantile(0.95); }
    double max() const;
    double quantile(double q) const;

private:
    std::vector<double> m_values;
};

/// A duration for the table: "0.42", "12.3", "1 234".
QString ms(double value);
/// A ratio for the table: "×18", "×0.9".
QString ratio(double reference, double ours);

} // namespace bench
