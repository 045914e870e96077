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
    return intlTagFor(language);
}

QString formatAmount(Decimal value, NumberFormatStyle style, const QString& language, bool blankIfZero)
{
    if (blankIfZero && value.isZero())
        return QString();
    const QLocale locale(amountLocaleTag(style, language));
    // Built from the decimal's own digits so that no amount passes through binary floating point,
    // and without its checked rounding: the largest amounts round up past the type's range, and
    // a formatter runs in paint code and slots, where nothing may throw.
    const QString plain = value.toString(2); // "-1234.50", never "-0.00"
    const bool negative = plain.startsWith(u'-');
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = plain.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    const QString cents = plain.mid(point + 1);
    QString grouped;
    const QString group = locale.groupSeparator();
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += group;
        grouped += whole.at(i);
    }
    QString text = grouped + locale.decimalPoint() + cents;
    if (negative)
        text.prepend(locale.negativeSign());
    return text.trimmed();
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
        default:
            amount = Decimal::parse(value.toString()).value_or(Decimal());
        }
    }
    return formatAmount(amount, style, language, blankIfZero);
}

} // namespace kv
