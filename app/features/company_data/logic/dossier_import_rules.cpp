/*
 * Works out what an import dialog can show and allow from two inputs, the ImportState it holds and
 * the service's JSON report. stageOf and canImport ask the same hasWork whether there is something
 * to write, so the stage and the permission to import share that rule. They read errors
 * differently: stageOf counts error objects, canImport raw entries. summaryLines builds the
 * preview on errorsOf and errorLine, and refusalReport lets the body of a refused request stand in
 * for a report.
 */
#include "features/company_data/logic/dossier_import_rules.h"

#include "l10n/strings.h"
#include "l10n/word_text.h"

namespace kv::dossier_import {

using namespace Qt::StringLiterals;

namespace {

// A count of the report as text: numbers and numeric text as sent, anything else 0.
QString countText(const Json& report, std::string_view key)
{
    // A missing key, a null, a boolean, an array or an object reads as "0", so a partial report
    // still fills its line.
    const Json* v = json::at(report, key);
    if (!v || !(v->is_number() || v->is_string()))
        return u"0"_s;
    const QString text = json::textOf(v);
    return text.isEmpty() ? u"0"_s : text;
}

bool isZero(const Json& report, std::string_view key) { return json::int_(json::at(report, key)) == 0; }

} // namespace

const QStringList& kinds()
{
    // Built on the first call, since ImportState takes its default kind from here and may be made
    // before this unit's globals are. The first entry is that default: reordering the list changes
    // it.
    static const QStringList list{u"accounts"_s, u"third-parties"_s, u"entries"_s};
    return list;
}

void ImportState::reset()
{
    // kind, busy and committing keep their values too.
    fileName.reset();
    report.reset();
    error.reset();
    done.reset();
}

ImportStage stageOf(const ImportState& state)
{
    // A running request is tested first because an earlier report may still be held: a new check
    // over a report with errors is "checking", not "previewWithErrors". done comes before the
    // report for the same reason.
    if (state.busy)
        return state.committing ? ImportStage::importing : ImportStage::checking;
    if (state.done)
        return ImportStage::done;
    if (!state.report)
        return ImportStage::noFile;
    if (!errorsOf(*state.report).empty())
        return ImportStage::previewWithErrors;
    return hasWork(state.kind, *state.report) ? ImportStage::previewReady : ImportStage::previewNothingToDo;
}

std::vector<Json> errorsOf(const Json& report)
{
    return json::tolerantList<Json>(json::at(report, "errors"), [](const Json& e) { return e; });
}

bool hasWork(const QString& kind, const Json& report)
{
    // A report with create 0, update 0 and unchanged 40 has no work: unchanged records are not
    // written.
    if (kind == u"entries")
        return !isZero(report, "entries");
    return !isZero(report, "create") || !isZero(report, "update");
}

bool canImport(const ImportState& state)
{
    if (state.busy || !state.report || state.done)
        return false;
    // Any entry of the list blocks, even one the preview cannot show as an error line.
    const Json* list = json::at(*state.report, "errors");
    if (list && list->is_array() && !list->empty())
        return false;
    return hasWork(state.kind, *state.report);
}

std::optional<Json> refusalReport(const std::optional<Json>& body)
{
    // An empty "errors" array passes as well; what matters is that the list is there. The whole
    // body is kept, so any counts beside it can be shown.
    if (!body || !body->is_object())
        return std::nullopt;
    const Json* errors = json::at(*body, "errors");
    if (!errors || !errors->is_array())
        return std::nullopt;
    return *body;
}

QString errorLine(const Json& error)
{
    const Json* code = json::at(error, "code");
    QString out = codeText(u"imp.err."_s, code ? json::textOf(code) : QString(), u"imp.err_unknown"_s);
    const QString value = json::textOf(json::at(error, "value"));
    if (json::at(error, "value") && !value.isEmpty())
        out += u" ("_s + value + u')';
    const Json* line = json::at(error, "line");
    if (line && json::int_(line) != 0)
        return Strings::of(
            u"common.labelled"_s,
            {{u"label"_s, Strings::of(u"imp.line"_s, {{u"n"_s, json::textOf(line)}})}, {u"value"_s, out}});
    return out;
}

std::vector<SummaryLine> summaryLines(const QString& kind, const Json& report)
{
    std::vector<SummaryLine> lines;
    const auto add = [&](const QString& key, const StringArgs& args, bool error = false) {
        lines.push_back({Strings::of(key, args), error});
    };
    add(u"imp.rows"_s, {{u"n"_s, countText(report, "rows")}});
    if (kind == u"entries") {
        add(u"imp.entries_n"_s, {{u"n"_s, countText(report, "entries")}, {u"lines"_s, countText(report, "lines")}});
        if (json::at(report, "skipped") && !isZero(report, "skipped"))
            add(u"imp.skipped"_s, {{u"n"_s, countText(report, "skipped")}});
        add(u"imp.totals"_s, {{u"d"_s, countText(report, "total_debit")}, {u"c"_s, countText(report, "total_credit")}});
    } else {
        add(u"imp.create"_s, {{u"n"_s, countText(report, "create")}});
        if (!isZero(report, "update"))
            add(u"imp.update_n"_s, {{u"n"_s, countText(report, "update")}});
        if (!isZero(report, "unchanged"))
            add(u"imp.unchanged"_s, {{u"n"_s, countText(report, "unchanged")}});
    }
    const std::vector<Json> errors = errorsOf(report);
    if (!errors.empty()) {
        add(u"imp.errors"_s, {{u"n"_s, QString::number(errors.size())}}, true);
        // With 15 errors the count line says 15 and 12 lines follow it; these carry no error flag,
        // which marks the count alone.
        for (std::size_t i = 0; i < errors.size() && i < std::size_t(kListedErrors); ++i)
            lines.push_back({errorLine(errors[i]), false});
    }
    return lines;
}

QString previewTitle(const std::optional<QString>& fileName)
{
    return Strings::of(u"imp.preview"_s, {{u"name"_s, fileName.value_or(QString())}});
}

QString kindLabel(const QString& kind) { return Strings::of(u"imp.kind."_s + kind); }
QString kindHelp(const QString& kind) { return Strings::of(u"imp.help."_s + kind); }
QString templateFileName(const QString& kind) { return u"modele-"_s + kind + u".csv"_s; }

} // namespace kv::dossier_import
