#pragma once

#include "store/language.h"

#include <QtGlobal>

#include <functional>

namespace store {

/// How far the store has got reading a language's words into memory: that happens the first
/// time a statement needs the language (and again when another program removed rows). Rows read
/// so far, of all rows.
struct ReadProgress {
    const Language* language = nullptr;
    qint64 done = 0;
    qint64 total = 0;
    bool finished() const { return done >= total; }
};

using ReadProgressHandler = std::function<void(const ReadProgress&)>;

/// Installs the handler that hears of such reads (replacing any; an empty one removes it). It is
/// called on the thread that runs the statement, first with done 0, last with done == total,
/// and in between every few ten thousand rows. It must not run statements itself.
void setReadProgressHandler(ReadProgressHandler handler);

} // namespace store
