/*
 * Keeps a process-wide count of statements answered from an index, starting at zero.
 */
#include "store/detail/indexcounters.h"

namespace store::detail {
namespace {

std::uint64_t g_indexedAnswers = 0;

} // namespace

std::uint64_t indexedAnswers() {
    return g_indexedAnswers;
}

void countIndexedAnswer() {
    ++g_indexedAnswers;
}

} // namespace store::detail
