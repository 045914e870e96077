/*
 * Finds a short fixed text by language and key and fills in its ":name" placeholders. `localText`
 * looks in the asked language, then in French, and falls back to the key itself; `textValueOf`
 * turns each value into the text put in. The table is built on first use and only read after that.
 */
#include "local_export/report/local_text.h"

#include <QHash>

#include "local_export/formats/real_text.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

using DeviceTexts = QHash<QString, QHash<QString, QString>>;

const DeviceTexts& deviceTexts()
{
    // C++ builds a local static once, even when several threads come here first.
    static const DeviceTexts texts{
        {u"fr"_s,
         {{u"generated_locally"_s, u"Généré sur l'appareil à partir des données locales du :date"_s},
          {u"provisional"_s, u"provisoire"_s},
          {u"edited_locally"_s, u"Édité le :date par :user avec Kestravon (hors ligne)"_s},
          {u"server_copy"_s, u"Fichier du serveur du :date"_s},
          {u"missing"_s, u"Manquant"_s}}},
        {u"nl"_s,
         {{u"generated_locally"_s, u"Op het toestel aangemaakt op basis van de lokale gegevens van :date"_s},
          {u"provisional"_s, u"voorlopig"_s},
          {u"edited_locally"_s, u"Opgemaakt op :date door :user met Kestravon (offline)"_s},
          {u"server_copy"_s, u"Serverbestand van :date"_s},
          {u"missing"_s, u"Ontbreekt"_s}}},
        {u"en"_s,
         {{u"generated_locally"_s, u"Generated on the device from the local data of :date"_s},
          {u"provisional"_s, u"provisional"_s},
          {u"edited_locally"_s, u"Edited on :date by :user with Kestravon (offline)"_s},
          {u"server_copy"_s, u"Server file of :date"_s},
          {u"missing"_s, u"Missing"_s}}},
        {u"de"_s,
         {{u"generated_locally"_s, u"Auf dem Gerät aus den lokalen Daten vom :date erstellt"_s},
          {u"provisional"_s, u"vorläufig"_s},
          {u"edited_locally"_s, u"Erstellt am :date von :user mit Kestravon (offline)"_s},
          {u"server_copy"_s, u"Serverdatei vom :date"_s},
          {u"missing"_s, u"Fehlt"_s}}},
    };
    return texts;
}

} // namespace

QString textValueOf(const ReportValue& value)
{
    // Returning the `QString` shares its characters; the way through `CellView` would copy them.
    if (const QString* text = std::get_if<QString>(&value))
        return *text;
    return textValueOf(CellView(value));
}

QString textValueOf(const CellView& value)
{
    if (std::holds_alternative<std::monostate>(value))
        return {};
    if (const bool* b = std::get_if<bool>(&value))
        return *b ? u"true"_s : u"false"_s;
    if (const std::int64_t* i = std::get_if<std::int64_t>(&value))
        return QString::number(*i);
    if (const double* d = std::get_if<double>(&value))
        return realWithPointText(*d);
    // Only a text is left at this point; it is copied, so the result does not depend on the memory
    // behind the view.
    return std::get<QStringView>(value).toString();
}

QString localText(const QString& language, const QString& key, const TextValues& values)
{
    const DeviceTexts& texts = deviceTexts();
    QString text = texts.value(language).value(key);
    // An unknown language and an unknown key both give a null string, so one test covers both.
    if (text.isNull())
        text = texts.value(u"fr"_s).value(key, key);
    // Names are matched as plain text, one after the other: ":da" would also hit the start of
    // ":date", so the longer name must come first. A value that itself contains a later ":name"
    // has it replaced too.
    for (const auto& [name, value] : values)
        text.replace(u':' + name, textValueOf(value));
    return text;
}

} // namespace kv
