#pragma once
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "service/database.h"

namespace ludara::server {

// Command-line words split into "--name value" options and the remaining positional words.
struct Options {
  std::map<std::string, std::vector<std::string>> named;
  std::vector<std::string> words;

  std::optional<std::string> get(const std::string& name) const;
  std::string get(const std::string& name, const std::string& fallback) const;
  int integer(const std::string& name, int fallback) const;
};

// Options that take no value.
Options parseOptions(int argc, char** argv, int first, const std::vector<std::string>& flags = {});

// The store's database: PostgreSQL with --postgres CONNINFO, else the SQLite file of --db
// (default "ludara-service.db" in the working folder).
std::unique_ptr<Database> openDatabase(const Options& options, int connections);

}  // namespace ludara::server
