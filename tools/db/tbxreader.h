#pragma once

#include "tools/db/source.h"

#include <QIODevice>
#include <QString>

namespace tools::db {

/// Which TBX a file is.
enum class TbxStyle { Tbx2008, Tbx3 };

/// How readTbx() reads a file larger than one piece: cut at its entries' starts into pieces of
/// about `pieceBytes`, read by `workers` threads at once (-1: one a processor, up to 8; 0: the
/// whole file on the caller's thread) and handed on in the file's order, a few pieces in memory.
struct TbxReading {
    qsizetype pieceBytes = qsizetype{1} << 19;
    int workers = -1;
    static int machineWorkers();
};

/// Reads a TBX file as it streams by, one entry in memory at a time: the 2008 style
/// (`martif/text/body/termEntry/langSet/(tig|ntig/termGrp)/term`) and TBX v3
/// (`tbx/text/body/conceptEntry/langSec/termSec/term`, TBX-Core and TBX-Basic, data categories
/// as `descrip`/`termNote`/`admin` with a `type` or as elements of their own). A DOCTYPE is
/// allowed and its DTD never loaded; a DOCTYPE that declares entities, and any reference to an
/// entity other than the five of XML, are refused before anything is expanded.
/// An entry's id becomes its number when it is a whole number ("12", or "c12" as this program
/// writes it). `reliabilityCode` and `administrativeStatus` mark terms filtered as the options
/// ask; the other data categories are reported as not kept.
/// However it is read, a file that reads well gives the same concepts and one that fails fails
/// with the same message: a piece that fails, or a file that cannot be cut (see TbxSplitter), is
/// read again as a whole from the start, the concepts handed on already passed over. (Before a
/// failure the concepts handed on may differ: the whole file's reader decodes ahead and may fail
/// sooner. An import that fails keeps none of them.)
/// Throws InputError naming `name` and the line (and the entry) for malformed XML, a root that is
/// no TBX, or a refused entity.
TbxStyle readTbx(QIODevice& device, const QString& name, const ReadOptions& options,
                 ConceptSink& sink, const TbxReading& how = {});

} // namespace tools::db
