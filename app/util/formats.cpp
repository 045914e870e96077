/*
 * Maps a language code to date patterns and locale tags, and writes amounts from their digits.
 * dateFormat, dateTimeFormat and timeFormat ask AppLocale for the language on each call and fix it
 * in the object they return, so a format that is kept does not follow a later change. The amount
 * functions take the language as an argument instead. Both formatAmount overloads end in
 * AmountFormat, whose constructor takes the marks from QLocale so that writing an amount needs no
 * locale lookup.
 */
#include "util/formats.h"

#include "l10n/app_locale.h"

namespace kv {

QString datePatternFor(const QString& language)
{
    if (language == u"nl")
        return QStringLiteral("dd-MM-yyyy");
    if (language == u"de")
        return QStringLiteral("dd.MM.yyyy");
    return QStringLiteral("dd/MM/yyyy");
}

QString intlTagFor(const QString& language)
{
    if (language == u"fr")
        return QStringLiteral("fr_BE");
    if (language == u"nl")
        return QStringLiteral("nl_BE");
    return language;
}

namespace {
QString currentLanguage() { return AppLocale::instance().code.value(); }
} // namespace

DateFormat dateFormat()
{
    const QString language = currentLanguage();
    return DateFormat(datePatternFor(language), QLocale(intlTagFor(language)));
}

UserDateFormat dateTimeFormat(const QString& zone)
{
    const QString language = currentLanguage();
    return UserDateFormat(datePatternFor(language) + QStringLiteral(" HH:mm"), QLocale(intlTagFor(language)), zone);
}

UserDateFormat timeFormat(const QString& zone)
{
    return UserDateFormat(QStringLiteral("HH:mm"), QLocale(intlTagFor(currentLanguage())), zone);
}

const DateFormat& isoDateFormat()
{
    // Built on the first call and shared by reference; the C locale keeps it independent of the
    // interface language.
    static const DateFormat format(QStringLiteral("yyyy-MM-dd"), QLocale::c());
    return format;
}

QString amountLocaleTag(NumberFormatStyle style, const QString& language)
{
    switch (style) {
    case NumberFormatStyle::language:
        return intlTagFor(language);
    case NumberFormatStyle::belgian:
        return QStringLiteral("fr_BE");
    case NumberFormatStyle::continental:
        return QStringLiteral("de");
    case NumberFormatStyle::anglo:
        return QStringLiteral("en");
    }
    // A style that matches no case is written like the interface language.
    return intlTagFor(language);
}

AmountFormat::AmountFormat(NumberFormatStyle style, const QString& language)
{
    const QLocale locale(amountLocaleTag(style, language));
    m_group = locale.groupSeparator();
    m_point = locale.decimalPoint();
    m_minus = locale.negativeSign();
}

QString AmountFormat::operator()(Decimal value, bool blankIfZero) const
{
    // Tests the value before rounding: 4'000 micros is not blank but comes out as a zero with two
    // decimals.
    if (blankIfZero && value.isZero())
        return QString();
    // Written from the decimal's own digits so that no amount passes through binary floating
    // point, rounded to the cent (halves away from zero) on the magnitude without the checked
    // arithmetic: the largest amounts round up past the type's range, and a formatter runs in
    // paint code and slots, where nothing may throw.
    const std::int64_t micros = value.micros();
    const bool negative = micros < 0;
    // Negated as unsigned, because the magnitude of the smallest int64 does not fit in an int64.
    const std::uint64_t magnitude =
        negative ? 0 - static_cast<std::uint64_t>(micros) : static_cast<std::uint64_t>(micros);
    // A cent is 10'000 micros: 1'234'565'000 gives 123'456 cents and a remainder of 5'000, so
    // 123'457.
    std::uint64_t cents = magnitude / 10'000 + (magnitude % 10'000 >= 5'000 ? 1 : 0);
    const bool zero = cents == 0;
    // Digits from the right: two of cents, then the whole part in groups of three.
    char16_t digits[32];
    int n = 0;
    digits[n++] = char16_t(u'0' + cents % 10);
    cents /= 10;
    digits[n++] = char16_t(u'0' + cents % 10);
    std::uint64_t whole = cents / 10;
    QString text;
    text.reserve(40);
    if (negative && !zero) // never "-0,00"
        text += m_minus;
    char16_t wholeDigits[24];
    int w = 0;
    // Runs at least once, so an amount below one still gets its leading 0.
    do {
        wholeDigits[w++] = char16_t(u'0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    // The lowest digit is stored first, so i is the number of digits still to come: 1234567 gets a
    // separator after i = 6 and i = 3.
    for (int i = w - 1; i >= 0; --i) {
        text += QChar(wholeDigits[i]);
        if (i > 0 && i % 3 == 0)
            text += m_group;
    }
    text += m_point;
    text += QChar(digits[1]);
    text += QChar(digits[0]);
    return text.trimmed();
}

QString formatAmount(Decimal value, NumberFormatStyle style, const QString& language, bool blankIfZero)
{
    return AmountFormat(style, language)(value, blankIfZero);
}

QString formatAmount(const QVariant& value, NumberFormatStyle style, const QString& language, bool blankIfZero)
{
    Decimal amount;
    if (value.isValid() && !value.isNull()) {
        switch (value.typeId()) {
        case QMetaType::Double:
        case QMetaType::Float:
            amount = Decimal::fromDouble(value.toDouble()).value_or(Decimal());
            break;
        // Integers come this way too, through their text.
        default:
            amount = Decimal::parse(value.toString()).value_or(Decimal());
        }
    }
    return formatAmount(amount, style, language, blankIfZero);
}

} // namespace kv
