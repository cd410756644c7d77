#pragma once

#include <QtTest>

/// One row of a QtTest data table on one line: row("Polish capital Ł", "Ł", true) is
/// QTest::newRow("Polish capital Ł") << "Ł" << true.
template <typename... Values> void row(const char* name, const Values&... values) {
    (QTest::newRow(name) << ... << values);
}
