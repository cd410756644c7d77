#pragma once

#include <QString>

#include <cstdint>

namespace store {

/// A note to add (see notes.h): its concept, language tag ("en", or empty for the concept),
/// word (or empty for all), kind and text.
struct NoteRow {
    std::int64_t number = 0;
    QString language, word, kind, text;
};

} // namespace store
