/*
 * Words and formats for the panel, worked out from the stored language at the time of the call.
 * Catalogue lookups check that a key exists first, so an unknown key or code stays visible as
 * itself. Amounts and sizes share one Belgian locale choice, while dates are rearranged as text.
 */
#include "panel_text.h"

#include <QDate>
#include <QLocale>

#include <cmath>

#include "panel_values.h"

using namespace Qt::StringLiterals;

namespace kv::panel {

// The match is exact, so "NL" reads as French, as does a null settings pointer.
QString QxText::language() const
{
    const QString stored = m_settings ? m_settings->language() : u"fr"_s;
    for (const QString& known : {u"fr"_s, u"nl"_s, u"en"_s, u"de"_s})
        if (stored == known)
            return known;
    return u"fr"_s;
}

QString QxText::t(const QString& key, const StringArgs& args) const
{
    const QString full = u"panel."_s + key;
    if (key.isEmpty() || !Strings::has(language(), full))
        return key;
    return Strings::in(language(), full, args);
}

namespace {

QLocale amountLocale(const QString& language)
{
    if (language == u"nl"_s)
        return QLocale(QLocale::Dutch, QLocale::Belgium);
    if (language == u"de"_s)
        return QLocale(QLocale::German, QLocale::Belgium);
    return QLocale(QLocale::French, QLocale::Belgium);
}

} // namespace

// An absent, infinite or NaN value gives none, so callers must handle a missing amount.
std::optional<QString> QxText::amount(std::optional<double> value) const
{
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const QString text = amountLocale(language()).toCurrencyString(*value, u"€"_s, 2);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

// Only the first ten characters count: "2024-03-31T09:15" gives "31/03/2024". Shorter text gives
// none.
std::optional<QString> QxText::date(const std::optional<QString>& iso)
{
    if (!iso || iso->size() < 10)
        return std::nullopt;
    const QStringList pieces = iso->left(10).split(u'-', Qt::SkipEmptyParts);
    if (pieces.size() != 3)
        return *iso;
    return pieces[2] + u'/' + pieces[1] + u'/' + pieces[0];
}

// A code without a catalogue entry is returned unchanged.
std::optional<QString> QxText::regime(const std::optional<QString>& code) const
{
    if (!code)
        return std::nullopt;
    const QString key = u"panel.regime."_s + *code;
    if (code->isEmpty() || !Strings::has(language(), key))
        return *code;
    return Strings::in(language(), key);
}

QString QxText::groupTitle(QxHit::Group group) const { return t(u"group."_s + groupText(group)); }

QString QxText::dataSize(qint64 bytes) const
{
    return amountLocale(language()).formattedDataSize(bytes, 1, QLocale::DataSizeSIFormat);
}

QString QxText::isoToday() { return QDate::currentDate().toString(u"yyyy-MM-dd"_s); }

} // namespace kv::panel
