#include "common/NumberFormat.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tw {

QString FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (!std::isfinite(value)) return QStringLiteral("0");
    // 15 significant digits as d.dddddddddddddde+XX
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    bool negative = buf[0] == '-';
    const char* p = negative ? buf + 1 : buf;
    // collect the 15 digits
    char digits[16];
    int n = 0;
    for (const char* q = p; *q && *q != 'e' && n < 15; ++q)
        if (*q >= '0' && *q <= '9') digits[n++] = *q;
    const char* e = std::strchr(p, 'e');
    int exp10 = e ? std::atoi(e + 1) : 0;
    // digit k (0-based) has weight 10^(exp10 - k). Keep digits with weight >=
    // 10^-decimals; round on the first dropped digit, half away from zero.
    const int keep = exp10 + decimals + 1;  // number of leading digits kept
    // Work in a digit string with enough room for a carry.
    std::string kept;
    int intDigits = 0;  // digits before the decimal point
    if (keep <= 0) {
        // every digit lies below the last kept place
        kept = (keep == 0 && digits[0] >= '5') ? "1" : "0";
    } else {
        for (int k = 0; k < keep; ++k) kept += k < n ? digits[k] : '0';
        bool roundUp = keep < n && digits[keep] >= '5';
        if (roundUp) {
            int i = int(kept.size()) - 1;
            while (i >= 0) {
                if (kept[std::size_t(i)] == '9') { kept[std::size_t(i)] = '0'; --i; }
                else { kept[std::size_t(i)]++; break; }
            }
            if (i < 0) kept.insert(kept.begin(), '1');
        }
    }
    intDigits = int(kept.size()) - decimals;
    // kept now holds the value in units of 10^-decimals; lay it out.
    std::string intPart, fracPart;
    if (intDigits <= 0) {
        intPart = "0";
        fracPart = std::string(std::size_t(-intDigits), '0') + kept;
    } else {
        intPart = kept.substr(0, std::size_t(intDigits));
        fracPart = kept.substr(std::size_t(intDigits));
    }
    while (intPart.size() > 1 && intPart[0] == '0') intPart.erase(0, 1);
    if (int(fracPart.size()) > decimals) fracPart = fracPart.substr(fracPart.size() - std::size_t(decimals));
    while (int(fracPart.size()) < decimals) fracPart += '0';
    bool allZero = true;
    for (char c : intPart + fracPart) if (c != '0') { allZero = false; break; }
    std::string out = (negative && !allZero) ? "-" : "";
    out += intPart;
    if (decimals > 0) { out += '.'; out += fracPart; }
    return QString::fromLatin1(out.c_str());
}

QString FormatShortest(double value) {
    if (!std::isfinite(value)) return QStringLiteral("0");
    if (value == 0) return QStringLiteral("0");
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        s = QString::number(value, 'f', 15);
        if (s.contains(QLatin1Char('.'))) {
            while (s.endsWith(QLatin1Char('0'))) s.chop(1);
            if (s.endsWith(QLatin1Char('.'))) s.chop(1);
        }
    }
    return s;
}

bool ParseDisplayNumber(const QString& text, double& value) {
    QString t = text.trimmed();
    if (t.isEmpty()) return false;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || !std::isfinite(v)) return false;
    value = v;
    return true;
}

}  // namespace tw
