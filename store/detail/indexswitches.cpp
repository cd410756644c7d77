#include "store/detail/indexswitches.h"

namespace store::detail {
namespace {

bool g_indexed = true;
std::size_t g_saveFromRows = 20000; // smaller tables are read in less time than a saved one
std::int64_t g_foregroundReadLimit = 100000;

} // namespace

void setIndexedLookups(bool on) {
    g_indexed = on;
}

bool indexedLookups() {
    return g_indexed;
}

void setSavedIndexMinimumRows(std::size_t rows) {
    g_saveFromRows = rows;
}

std::size_t savedIndexMinimumRows() {
    return g_saveFromRows;
}

void setForegroundReadLimit(std::int64_t rows) {
    g_foregroundReadLimit = rows;
}

std::int64_t foregroundReadLimit() {
    return g_foregroundReadLimit;
}

} // namespace store::detail
