#pragma once
// The exports screen's rules, apart from its widgets: the catalogue the device offers when the
// service's cannot be read, what a parameter field shows and how it is edited, the request and
// the job a row sends, the full dossier's job, and the annual accounts' meeting date.
#include <QDate>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "models/bookkeeping.h"
#include "models/export_catalogue.h"
#include "models/json_read.h"

namespace kv {

namespace exports_rules {

// The six groups, in the order the screen shows them.
const QStringList& groups();

// The catalogue answer the service would send, made from the device's export types and their
// texts in `language`; read through ExportCatalog::fromJson like the service's.
Json deviceCatalogAnswer(const QString& language);
ExportCatalog deviceCatalog(const QString& language);

// The value a user gave each parameter of each export: export code -> parameter -> text. An
// empty text is a value the user cleared.
using ParamValues = QMap<QString, QMap<QString, QString>>;

// What a parameter field shows: the user's value (a cleared field stays empty), else the
// default, else a select's first option; none otherwise.
std::optional<QString> paramValue(const ParamValues& values, const QString& code, const ExportParam& param);

enum class ParamKind { segments, select, date, text };
// Up to three options side by side, more in a list (searchable from six), dates, free text.
ParamKind paramKind(const ExportParam& param);
inline constexpr int kMaxSegments = 3;
inline constexpr int kSearchFrom = 6;
bool paramSearchable(const ExportParam& param);

// The label of a parameter: its own, else the catalogue's text by `text` (none when missing),
// else its code made readable ("account_from" -> "Account from").
QString paramLabel(const ExportParam& param, const std::function<std::optional<QString>(const QString&)>& text);

// The label of one of a select's options: a journal parameter names the dossier's journal with
// that id ("VEN · Ventes"), any other the catalogue's text by `text`, else the option itself.
QString optionLabel(const ExportParam& param, const QString& option, const std::vector<Journal>& journals,
                    const std::function<std::optional<QString>(const QString&)>& text);

// The parameters a row sends, in the definition's order: each value read as the field shows it,
// blank ones left out.
QList<std::pair<QString, QString>> requestParams(const ParamValues& values, const ExportDefinition& definition);

// A whole-number parameter ("integer", as the device's catalogue types the ids, the year and the
// period) reads only as digits, with a sign at most; any other kind, and a blank, reads.
bool paramReadable(const ExportParam& param, const QString& value);
// The first parameter of `definition` whose value cannot be read: an export sent with it would
// be made without it (the latest return instead of the one typed), so it is not sent.
std::optional<ExportParam> unreadableParam(const ParamValues& values, const ExportDefinition& definition);

// The dates a row sends: the chosen period for a dated export, nothing otherwise.
struct Period {
    QDate from;
    QDate to;
};

// The body of a catalogue export's job.
Json exportJobBody(const ExportDefinition& definition, const QString& label, const QString& format,
                   std::int64_t fiscalYearId, std::optional<Period> period,
                   const QList<std::pair<QString, QString>>& params);
// The body of the full dossier's job: the fiscal year only, never the period.
Json dossierJobBody(const QString& label, std::int64_t fiscalYearId);

// The schemes the annual accounts offer: the first "scheme" parameter's options, else micro
// and abbreviated.
QStringList schemesOf(const ExportDefinition& definition);

} // namespace exports_rules

} // namespace kv
