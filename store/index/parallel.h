#pragma once

#include <cstddef>
#include <functional>

namespace store::detail {

/// How many pieces work over `items` items is worth splitting into: 1 for small inputs, up to
/// `perWorker` times the worker count for large ones (more pieces than threads even out the
/// threads a busy machine runs late).
int piecesFor(std::size_t items, std::size_t minItemsPerPiece = 32768, int perWorker = 1);

/// How many threads run the pieces of one call of runPieces at most, the caller's included.
int workerThreads();

/// Splits even small inputs into many pieces (for the tests, which check that every way of
/// splitting gives the same rows).
void setFineSplitting(bool on);
bool fineSplitting();

/// Runs `work(piece)` for piece = 0 .. pieces-1, on the calling thread and on persistent worker
/// threads, and returns when all have finished. Piece 0 runs on the calling thread; the others
/// go to whichever thread is free first, the caller's included. `work` must not throw.
void runPieces(int pieces, const std::function<void(int piece)>& work);

/// The half-open range [begin, end) of `piece` when `items` are cut into `pieces` equal runs.
inline std::size_t pieceBegin(std::size_t items, int pieces, int piece) {
    return items * static_cast<std::size_t>(piece) / static_cast<std::size_t>(pieces);
}

} // namespace store::detail
