/*
 * Splits the command line into named options and plain words, reads them back with fallbacks, and
 * picks the database engine from them. Values of a repeated option are kept in order and the last
 * wins: "--port 1 --port 2" reads as 2.
 */
#include "service/options.h"

#include <algorithm>
#include <stdexcept>

namespace ludara::server {

std::optional<std::string> Options::get(const std::string& name) const {
  const auto it = named.find(name);
  if (it == named.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::string Options::get(const std::string& name, const std::string& fallback) const {
  return get(name).value_or(fallback);
}

int Options::integer(const std::string& name, int fallback) const {
  const auto text = get(name);
  if (!text) return fallback;
  std::size_t used = 0;
  const int value = std::stoi(*text, &used);
  // stoi stops at the first character that does not fit: "80x" gives 80 with `used` 2 against a
  // size of 3.
  if (used != text->size()) throw std::invalid_argument("--" + name + " needs a whole number");
  return value;
}

Options parseOptions(int argc, char** argv, int first, const std::vector<std::string>& flags) {
  Options options;
  for (int i = first; i < argc; ++i) {
    const std::string word = argv[i];
    if (word.rfind("--", 0) != 0) {
      options.words.push_back(word);
      continue;
    }
    const std::string name = word.substr(2);
    if (std::find(flags.begin(), flags.end(), name) != flags.end()) {
      // The empty value marks the flag as present, so get answers "" rather than nothing.
      options.named[name].push_back("");
      continue;
    }
    if (i + 1 >= argc) throw std::invalid_argument(word + " needs a value");
    options.named[name].push_back(argv[++i]);
  }
  return options;
}

std::unique_ptr<Database> openDatabase(const Options& options, int connections) {
  if (const auto conninfo = options.get("postgres")) return openPostgres(*conninfo, connections);
  return openSqlite(options.get("db", "ludara-service.db"));
}

}  // namespace ludara::server
