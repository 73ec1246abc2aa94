#pragma once

#include <cstdint>
#include <string>

namespace glimmerfen {

// 1234567 -> "1,234,567"
std::string format_thousands(std::int64_t value);

// A number with a fixed count of decimals and thousands separators: 1234.5, 2 -> "1,234.50".
std::string format_grouped(double value, int decimals);

// A number with a fixed count of decimals and no separators: 2.0, 1 -> "2.0".
std::string format_fixed(double value, int decimals);

// Short form for large amounts: 1250 -> "1.2K", 3400000 -> "3.4M", 999 -> "999".
std::string format_number(double num);

}  // namespace glimmerfen
