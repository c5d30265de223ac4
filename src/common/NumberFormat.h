#pragma once
// Fixed display patterns of the value fields. Texts always use "." as the
// decimal separator, whatever the locale, so readers can parse them back.
#include <QString>
#include <optional>

namespace tw {

// Pattern "0" (decimals = 0), "0.00" (2) or "0.000" (3): the value is first
// rounded to 15 significant digits, then a half rounds away from zero on the
// decimal value, so 0.015 gives "0.02" and 310.5 gives "311".
QString FormatFixed(double value, int decimals);

// Fixed-pattern texts without floating point, for values that are a whole
// number of units of 10^-decimals: FixedUnits(1250, 2) is "12.50",
// FixedUnits(-5, 0) "-5". Same text as FormatFixed(units / 10^decimals).
struct FixedChars {
    char data[32];
    int len = 0;
    double number = 0;  // the value the text shows (its leading number)
    QLatin1StringView view() const { return QLatin1StringView(data, len); }
};
FixedChars FixedUnits(long long units, int decimals);
// num / den rounded to a whole number, a half away from zero (den > 0).
constexpr long long DivRound(long long num, long long den) {
    return num >= 0 ? (num + den / 2) / den : -((-num + den / 2) / den);
}

// The value in its shortest decimal form ("23.25", "74", "-0.5").
QString FormatShortest(double value);

// The leading number of a text, the one reading of a number at the start of
// a value field's (or any stored) text: leading spaces, tabs and line feeds
// are skipped (a carriage return is not), then an optional sign, digits with
// at most one "." as the decimal point and an optional exponent ("e" or "E",
// an optional sign, at least one digit); reading stops at the first other
// character ("12.50" -> 12.5, "12,50" -> 12, "1.2.3" -> 1.2, "1.5E2" -> 150,
// "7e" -> 7). Nothing when the text does not start with a number ("N/A", "",
// "-", "LEAN") or the number is too large for a double ("1e400"); a number
// too small for one reads 0. `end`, when given, receives the index after the
// number. Allocates nothing.
std::optional<double> ReadLeadingNumber(QStringView text, qsizetype* end = nullptr);
// ReadLeadingNumber with "no number" read as 0.
double LeadingNumber(QStringView text);

// Reads a number the user typed or a field shows, with "," or "." as the
// decimal separator. Returns false for anything that is not a number
// (e.g. "N/A" or an empty text).
bool ParseDisplayNumber(const QString& text, double& value);

}  // namespace tw
