// Checks of the shipped level content: the table, every layout and every reference between them.
#pragma once
#include <string>
#include <vector>

namespace tw::levels {

// At least this many different layouts are played, so a player rarely meets a board twice.
inline constexpr int kMinDistinctLayouts = 120;

// One line per problem, "<file>: <entry>: <what is wrong>", in a stable order; empty when the data
// in dataDir (the folder holding Level.json and Levels/) is sound.
std::vector<std::string> Validate(const std::string& dataDir);

}  // namespace tw::levels
