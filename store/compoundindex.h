#pragma once

// The switch lives with the word index, which it steers.
#include "store/index/compoundindex.h" // IWYU pragma: export
