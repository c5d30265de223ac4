#include "common/NumberFormat.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tw {

QString FormatFixed(double value, int decimals) {
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    if (!std::isfinite(value)) return QStringLiteral("0");
    // 15 significant digits as d.dddddddddddddde+XX
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const bool negative = buf[0] == '-';
    const char* p = negative ? buf + 1 : buf;
    char digits[16] = {};
    int n = 0;
    for (const char* q = p; *q && *q != 'e' && n < 15; ++q)
        if (*q >= '0' && *q <= '9') digits[n++] = *q;
    const char* e = std::strchr(p, 'e');
    const int exp10 = e ? std::atoi(e + 1) : 0;
    if (exp10 > 300) return QStringLiteral("0");
    // Digit k has weight 10^(exp10 - k); keep the digits down to 10^-decimals
    // and round on the first dropped one, half away from zero. `kept` holds
    // the value in units of 10^-decimals, most significant digit first, with
    // one spare place in front for a carry.
    const int keep = exp10 + decimals + 1;
    char kept[340];
    int len = 0;
    kept[len++] = '0';  // carry place
    if (keep <= 0) {
        kept[len++] = (keep == 0 && digits[0] >= '5') ? '1' : '0';
    } else {
        for (int k = 0; k < keep; ++k) kept[len++] = k < n ? digits[k] : '0';
        if (keep < n && digits[keep] >= '5') {
            int i = len - 1;
            while (kept[i] == '9') kept[i--] = '0';
            kept[i]++;
        }
    }
    // Lay out: integer digits, then `decimals` fraction digits.
    char out[400];
    int o = 0;
    int intLen = len - decimals;
    bool nonZero = false;
    for (int i = 0; i < len; ++i) nonZero |= kept[i] != '0';
    if (negative && nonZero) out[o++] = '-';
    if (intLen <= 0) {
        out[o++] = '0';
    } else {
        int i = 0;
        while (i < intLen - 1 && kept[i] == '0') ++i;  // leading zeros
        for (; i < intLen; ++i) out[o++] = kept[i];
    }
    if (decimals > 0) {
        out[o++] = '.';
        for (int d = 0; d < decimals; ++d) {
            const int idx = intLen + d;
            out[o++] = idx >= 0 ? kept[idx] : '0';
        }
    }
    return QString::fromLatin1(out, o);
}

FixedChars FixedUnits(long long units, int decimals) {
    static constexpr double kScale[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    FixedChars out;
    if (decimals < 0) decimals = 0;
    if (decimals > 6) decimals = 6;
    // Digits from the right, into the end of a scratch buffer.
    char tmp[32];
    char* p = tmp + sizeof tmp;
    const bool negative = units < 0;
    unsigned long long v = negative ? 0ULL - static_cast<unsigned long long>(units) : static_cast<unsigned long long>(units);
    for (int d = 0; d < decimals; ++d) {
        *--p = char('0' + v % 10);
        v /= 10;
    }
    if (decimals > 0) *--p = '.';
    if (v < 0x100000000ULL) {  // the common case: 32-bit division is cheaper
        auto w = static_cast<unsigned>(v);
        do {
            *--p = char('0' + w % 10);
            w /= 10;
        } while (w != 0);
    } else {
        do {
            *--p = char('0' + v % 10);
            v /= 10;
        } while (v != 0);
    }
    if (negative) *--p = '-';
    out.len = int(tmp + sizeof tmp - p);
    std::memcpy(out.data, p, std::size_t(out.len));
    // Both are the nearest double to the exact value: the text read back
    // gives this number.
    out.number = double(units) / kScale[decimals];
    return out;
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

std::optional<double> ReadLeadingNumber(QStringView text, qsizetype* end) {
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\n')) ++i;
    bool negative = false;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) negative = text[i++] == u'-';
    // The significant digits (at most kKept: no double holds more) and the
    // power of ten they are scaled by: value = digits x 10^scale.
    constexpr int kKept = 40;
    char buf[kKept + 16];
    int kept = 0;
    long long scale = 0;
    bool digits = false, dot = false;
    for (; i < n; ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            digits = true;
            if (kept == 0 && c == u'0') {
                if (dot) --scale;  // a leading zero after the point
            } else if (kept < kKept) {
                buf[kept++] = char(c);
                if (dot) --scale;
            } else if (!dot) {
                ++scale;  // a whole-part digit beyond what a double holds
            }
        } else if (c == u'.' && !dot) {
            dot = true;
        } else {
            break;
        }
    }
    if (!digits) return std::nullopt;
    // Optional exponent: "e" or "E", a sign, at least one digit; without a
    // digit the "e" is not part of the number.
    if (i < n && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        bool expNegative = false;
        if (j < n && (text[j] == u'-' || text[j] == u'+')) expNegative = text[j++] == u'-';
        long long exp = 0;
        bool expDigits = false;
        for (; j < n && text[j] >= u'0' && text[j] <= u'9'; ++j) {
            expDigits = true;
            if (exp < 100000) exp = exp * 10 + (text[j].unicode() - u'0');  // far beyond any double
        }
        if (expDigits) {
            scale += expNegative ? -exp : exp;
            i = j;
        }
    }
    const qsizetype after = i;
    auto number = [&](double value) -> std::optional<double> {
        if (end) *end = after;
        return value;
    };
    if (kept == 0) return number(0.0);
    buf[kept] = 'e';
    const auto written = std::to_chars(buf + kept + 1, buf + sizeof buf, scale);
    double v = 0.0;
    const auto r = std::from_chars(buf, written.ptr, v);
    if (r.ec == std::errc::result_out_of_range) {
        // The value's magnitude is about 10^(kept + scale): too large is no
        // number, too small is 0.
        if (kept + scale > 0) return std::nullopt;
        return number(0.0);
    }
    if (r.ec != std::errc() || !std::isfinite(v)) return std::nullopt;
    return number(negative ? -v : v);
}

double LeadingNumber(QStringView text) { return ReadLeadingNumber(text).value_or(0.0); }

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
