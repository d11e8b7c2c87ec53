#pragma once

#include <optional>
#include <string>
#include <vector>

// Reads the 13 digits of an EAN-13 symbol from one scan line across its
// bars (true = dark), as a scanner would: guard bars, module widths, the
// L/G/R digit patterns, the first digit from the parity of the left half
// and the check digit. nullopt when the line does not hold a valid symbol.
std::optional<std::string> decodeEan13(const std::vector<bool> &line);
