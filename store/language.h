#pragma once

// The catalogue lives with the word index, which orders each language by its collation.
#include "store/index/language.h" // IWYU pragma: export
