#pragma once
// The format of the save database (save.db): the tables of the store and of the services that
// share its file (the inventory, analytics), with the shapes each had in every format version.
// The version is kept in the file (PRAGMA user_version); a file that records none was written
// before versions were kept and holds the tables of format 1.
//
// A change of a table's columns adds a format version: a new shape at the end of that table's
// history, with the SQL that carries the rows of the shape before it forward, and kVersion
// raised. Opening a file of an earlier version then migrates it in one transaction.

#include "engine/platform/Sqlite.h"

namespace ze::save {

constexpr int kVersion = 1;

// Today's format.
const sql::FileFormat& format();

}  // namespace ze::save
