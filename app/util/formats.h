#pragma once
// The shared formatters of the interface: calendar dates of the books (shown as they are),
// instants (shown in the user's zone), ISO dates and amounts. Each is built for the interface
// language current when it is called, so a view picks up a new language on its next rebuild.
#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include "util/appearance.h"
#include "util/decimal.h"
#include "util/user_time.h"

namespace kv {

// "dd-MM-yyyy" in Dutch, "dd.MM.yyyy" in German, "dd/MM/yyyy" otherwise.
QString datePatternFor(const QString& language);
// "fr_BE" for French, "nl_BE" for Dutch, otherwise the language code.
QString intlTagFor(const QString& language);

// A plain date format: no zone conversion, a date-time shows its own calendar date.
class DateFormat {
public:
    DateFormat(QString pattern, QLocale locale) : m_pattern(std::move(pattern)), m_locale(std::move(locale)) {}
    QString format(const QDateTime& value) const { return m_locale.toString(value.date(), m_pattern); }
    QString format(QDate value) const { return m_locale.toString(value, m_pattern); }
    const QString& pattern() const { return m_pattern; }

private:
    QString m_pattern;
    QLocale m_locale;
};

DateFormat dateFormat();
UserDateFormat dateTimeFormat(const QString& zone); // date pattern + " HH:mm", in the user's zone
UserDateFormat timeFormat(const QString& zone);     // "HH:mm", in the user's zone
const DateFormat& isoDateFormat();                  // "yyyy-MM-dd"

// The locale tag a number style writes amounts with: `language` follows the interface language.
QString amountLocaleTag(NumberFormatStyle style, const QString& language);

// Two decimals (half away from zero), the grouping, decimal mark and minus of the style's
// locale, no currency sign, no surrounding blanks. An empty text for zero when `blankIfZero`.
QString formatAmount(Decimal value, NumberFormatStyle style, const QString& language, bool blankIfZero = false);

// formatAmount with the locale's marks read once: a report or a grid that writes thousands of
// amounts in one style keeps one.
class AmountFormat {
public:
    AmountFormat(NumberFormatStyle style, const QString& language);
    QString operator()(Decimal value, bool blankIfZero = false) const;

private:
    QString m_group;
    QString m_point;
    QString m_minus;
};
// Anything that is not a number is read from its text; unreadable or missing counts as zero.
QString formatAmount(const QVariant& value, NumberFormatStyle style, const QString& language, bool blankIfZero = false);

} // namespace kv
