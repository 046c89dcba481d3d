// Creating a database from the schema: the container IRV and the ten tables with their tags,
// each table added to the container with its tags listed. Used by tools and tests; the
// structure verification builds the same files step by step.
#pragma once

#include <string>

#include "common/status.h"
#include "engine/file_layer.h"

namespace irv::data {

// Creates IRV.DBC/DCT/DCX and the ten tables (empty) with their tags in `folder`. Existing
// files are not touched: Cond::exists when any of them is there.
Status create_database(const std::string& folder, Env* env = nullptr);

// Name of a table's file as the program writes it ("BAZA" -> "BAZA.DBF").
std::string table_file_name(const std::string& table);
// Path of a table file of the working folder as the program writes it ("BAZA" -> folder/BAZA.DBF).
std::string table_path(const std::string& folder, const std::string& table);

}  // namespace irv::data
