// The JSON library, which saved games, the service's answers and the tests' fixtures all use.
#pragma once
#pragma GCC system_header

#include <nlohmann/json.hpp>
