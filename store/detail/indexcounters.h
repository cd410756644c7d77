#pragma once

#include <cstdint>

namespace store::detail {

/// How many statements have been answered from an index so far (for the tests and the
/// benchmark, which check that they measure what they mean to).
std::uint64_t indexedAnswers();
void countIndexedAnswer();

} // namespace store::detail
