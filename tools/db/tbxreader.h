#pragma once

#include "tools/db/source.h"

#include <QIODevice>
#include <QString>

namespace tools::db {

/// Which TBX a file is.
enum class TbxStyle { Tbx2008, Tbx3 };

/// Reads a TBX file as it streams by, one entry in memory at a time: the 2008 style
/// (`martif/text/body/termEntry/langSet/(tig|ntig/termGrp)/term`) and TBX v3
/// (`tbx/text/body/conceptEntry/langSec/termSec/term`, TBX-Core and TBX-Basic, data categories
/// as `descrip`/`termNote`/`admin` with a `type` or as elements of their own). A DOCTYPE is
/// allowed and its DTD never loaded; a DOCTYPE that declares entities, and any reference to an
/// entity other than the five of XML, are refused before anything is expanded.
/// An entry's id becomes its number when it is a whole number ("12", or "c12" as this program
/// writes it). `reliabilityCode` and `administrativeStatus` mark terms filtered as the options
/// ask; the other data categories are reported as not kept.
/// Throws InputError naming `name` and the line (and the entry) for malformed XML, a root that is
/// no TBX, or a refused entity.
TbxStyle readTbx(QIODevice& device, const QString& name, const ReadOptions& options,
                 ConceptSink& sink);

} // namespace tools::db
