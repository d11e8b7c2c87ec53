#include "Ean13Decoder.h"

#include <array>
#include <cmath>

namespace {

// Widths of the four runs of each digit, starting with a space for the left
// half's L patterns (the R patterns are the same widths starting with a bar).
constexpr std::array<const char *, 10> kLWidths = {"3211", "2221", "2122", "1411", "1132",
                                                   "1231", "1114", "1312", "1213", "3112"};
// Parity of the six left digits (L = odd, G = even) for each first digit.
constexpr std::array<const char *, 10> kParity = {"LLLLLL", "LLGLGG", "LLGGLG", "LLGGGL",
                                                  "LGLLGG", "LGGLLG", "LGGGLL", "LGLGLG",
                                                  "LGLGGL", "LGGLGL"};

// The digit and its parity for four run widths, or -1.
int digitOf(const int *runs, bool rightHalf, char *parity)
{
    const double total = runs[0] + runs[1] + runs[2] + runs[3];
    std::string widths;
    int sum = 0;
    for (int i = 0; i < 4; ++i) {
        const int modules = int(std::lround(runs[i] * 7.0 / total));
        if (modules < 1 || modules > 4)
            return -1;
        sum += modules;
        widths += char('0' + modules);
    }
    if (sum != 7)
        return -1;
    for (int d = 0; d < 10; ++d) {
        const std::string l = kLWidths[size_t(d)];
        if (widths == l) {
            *parity = 'L';
            return d;
        }
        // G patterns are the L patterns mirrored; the right half has none.
        if (!rightHalf && widths == std::string(l.rbegin(), l.rend())) {
            *parity = 'G';
            return d;
        }
    }
    return -1;
}

} // namespace

std::optional<std::string> decodeEan13(const std::vector<bool> &line)
{
    size_t first = 0;
    while (first < line.size() && !line[first])
        ++first;
    size_t last = line.size();
    while (last > first && !line[last - 1])
        --last;
    if (first >= last)
        return std::nullopt;
    std::vector<int> runs;
    for (size_t i = first; i < last;) {
        size_t j = i;
        while (j < last && line[j] == line[i])
            ++j;
        runs.push_back(int(j - i));
        i = j;
    }
    // 3 guard runs, 6 digits of 4 runs, 5 middle runs, 6 digits, 3 guard runs.
    if (runs.size() != 59)
        return std::nullopt;
    const double module = double(last - first) / 95.0;
    const auto isOneModule = [module](int run) { return std::abs(run - module) < module * 0.5; };
    for (const size_t guard : {0, 1, 2, 27, 28, 29, 30, 31, 56, 57, 58}) {
        if (!isOneModule(runs[guard]))
            return std::nullopt;
    }
    std::string digits(1, '?');
    std::string parity;
    for (int d = 0; d < 12; ++d) {
        const size_t start = d < 6 ? 3 + 4 * size_t(d) : 32 + 4 * size_t(d - 6);
        char p = 0;
        const int digit = digitOf(&runs[start], d >= 6, &p);
        if (digit < 0)
            return std::nullopt;
        if (d < 6)
            parity += p;
        digits += char('0' + digit);
    }
    int firstDigit = -1;
    for (int d = 0; d < 10; ++d) {
        if (parity == kParity[size_t(d)])
            firstDigit = d;
    }
    if (firstDigit < 0)
        return std::nullopt;
    digits[0] = char('0' + firstDigit);
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits[size_t(i)] - '0') * (i % 2 == 0 ? 1 : 3);
    if ((10 - sum % 10) % 10 != digits[12] - '0')
        return std::nullopt;
    return digits;
}
