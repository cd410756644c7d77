#pragma once

#include "store/language.h"

#include <QList>
#include <QString>

namespace tools::db {

/// The dictionary language a language tag names: "en", "EN", "en-GB", "de_AT", "eng" and "deu"
/// all name one of the six; nullptr for any other language, "mul" included.
const store::Language* languageOfTag(const QString& tag);

/// The language a spreadsheet's header cell names by name, in English or in the language
/// itself, letter case aside, with or without its tag in brackets: "German", "Deutsch",
/// "English (EN)", "français [fr-FR]". nullptr for any other text; `conflict` is set when the
/// name and the tag in brackets name two languages ("English (de)").
const store::Language* languageOfName(const QString& cell, bool* conflict = nullptr);

/// Whether the text looks like a language tag at all ("es", "pt-BR", "mul"), as a header cell
/// of a language column does; "id", "field" or "note" do not.
bool looksLikeLanguageTag(const QString& text);

/// The order languages are written in: en, de, fr, hu, nl, pl.
const QList<const store::Language*>& writingOrder();

/// The tag a language is written as: "en", "de", ...
QString tagOf(const store::Language& l);

/// Reads a --languages list ("en,de,PL"). Throws UsageError for a tag that is none of the six.
QList<const store::Language*> parseLanguageList(const QString& list);

/// Reads a --columns list ("id,en,-,Deutsch"): each entry `id`, `-` (a column left out), a tag
/// or a name of one of the six languages. Throws UsageError for any other entry.
QStringList parseColumnList(const QString& list);

} // namespace tools::db
