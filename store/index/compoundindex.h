#pragma once

namespace store {

/// Whether a text of three characters or more searched anywhere in a word (Compound) is
/// looked for among the rows holding its runs of three characters, from an index made at a
/// language's first such search and kept with its words (about four bytes per character of the
/// words), instead of in every word. Off by default: one user's typing is answered quickly
/// enough without it; a server answering many users at once turns it on.
void setCompoundIndex(bool on);
bool compoundIndex();

} // namespace store
