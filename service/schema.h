#pragma once
#include <span>
#include <string_view>

namespace ludara::server {

// The schema's steps, oldest first; a database at version N has run the first N. A step is
// never edited once released: a change is a new step at the end.
std::span<const std::string_view> schemaSteps();

// The tables, for the administrator's dump.
std::span<const std::string_view> schemaTables();

}  // namespace ludara::server
