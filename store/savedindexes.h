#pragma once

// The saved indexes live with the word index.
#include "store/index/savedindexes.h" // IWYU pragma: export
