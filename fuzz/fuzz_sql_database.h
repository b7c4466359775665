// The small fixed database the SQL fuzzers run against: customers, orders with a memo, and a
// relationship-free table of every type, built once per process with SQL of our own.
#pragma once

#include <string>

namespace tabrook::fuzz {

// The path of the database, created on first use in the process's scratch folder (closed).
const std::string& sqlFuzzDatabase();

}  // namespace tabrook::fuzz
