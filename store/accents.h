#pragma once

// The folding lives with the word index, which uses it too.
#include "store/index/accents.h" // IWYU pragma: export
