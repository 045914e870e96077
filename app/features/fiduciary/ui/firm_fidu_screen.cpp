#include "features/fiduciary/ui/firm_fidu_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/fiduciary/logic/fidu_readers.h"
#include "features/fiduciary/logic/obligations_rules.h"
#include "features/fiduciary/ui/deadline_table.h"
#include "features/fiduciary/ui/fidu_kit.h"
#include "features/workspace/logic/dossier_opener.h"
#include "features/workspace/logic/workspace_rules.h"
#include "kit/controls/buttons.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/fidu.h"
#include "session/session.h"
#include "shell/feature_registry.h"
#include "theme/metrics.h"
#include "theme/palette_role.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kTemplateLines = 14;

void leaveFirmScreen(QWidget* page)
{
    Navigator* nav = Navigator::of(page);
    Route* own = nav ? nav->routeOf(page) : nullptr;
    if (own && !own->isDone() && own->kind() == RouteKind::page && nav->depth() > 1)
        own->close();
}

} // namespace

FirmFiduScreen::FirmFiduScreen(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent) : QWidget(parent)
{
    setObjectName(u"FirmFiduScreen"_s);
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(Spacing::gap(), 0, Spacing::page(), 0);
    auto* back = new QToolButton;
    back->setObjectName(u"back"_s);
    back->setAutoRaise(true);
    back->setIcon(makeIcon(u"arrow_back", PaletteRole::ink));
    back->setToolTip(Strings::of(u"dbar.back"_s));
    connect(back, &QToolButton::clicked, this, [this] { leaveFirmScreen(this); });
    row->addWidget(back);
    auto* title = weightedLabel(styledLabel(Strings::of(u"fd.firm.title"_s), TextStyle::titleLarge), QFont::Bold);
    row->addWidget(title);
    row->addStretch(1);

    ApiClient* client = &api;
    std::vector<FiduTab> tabs{
        {u"deadlines"_s, Strings::of(u"fd.firm.tab.deadlines"_s), u"event"_s,
         [client, scope, firm] { return new FirmDeadlinesPane(*client, scope, firm); }},
        {u"letter"_s, Strings::of(u"fd.firm.tab.letter"_s), u"description"_s,
         [client, firm] { return new LetterTemplatePane(*client, firm); }},
    };
    m_tabs = new FiduTabbedView(Strings::of(u"fd.firm.title"_s), Strings::of(u"fd.firm.subtitle"_s), std::move(tabs));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new AppBar(bar));
    column->addWidget(m_tabs, 1);
}

// ---- deadlines ----------------------------------------------------------------------------------

FirmDeadlinesPane::FirmDeadlinesPane(ApiClient& api, ScreenScope scope, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_scope(std::move(scope)), m_firm(std::move(firm)), m_days(kFirmDeadlineWindow)
{
    setObjectName(u"fiduFirmDeadlinesPane"_s);
    QList<std::pair<QVariant, QString>> windows;
    for (int days : firmDeadlineWindows())
        windows.append({days, Strings::of(u"fd.firm.days"_s).replace(u"{n}"_s, QString::number(days))});
    auto* select = fiduSelect(u"fiduFirmDays"_s, windows, m_days, [this](const QVariant& v) {
        if (v.isValid() && !v.isNull())
            chooseDays(v.toInt());
    });
    auto* body = new QWidget;
    m_area = fiduColumn(body);
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"event", Strings::of(u"fd.firm.deadlines_title"_s),
                                      Strings::of(u"fd.firm.deadlines_subtitle"_s), {select}, body));
    column->addStretch(1);
    reload();
}

void FirmDeadlinesPane::chooseDays(int days)
{
    if (days == m_days)
        return;
    m_days = days;
    reload();
}

void FirmDeadlinesPane::reload()
{
    clearLayout(m_area);
    ApiClient* client = &m_api;
    const QString firm = m_firm;
    const int days = m_days;
    const QString zone = Session::zoneOf(m_scope.session());
    QPointer<FirmDeadlinesPane> self(this);
    m_area->addWidget(new FiduLoader(
        u"fiduFirmDeadlines"_s,
        [client, firm, days]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdFirmDeadlines(firm, days); },
        [self, zone](const Json& answer, std::function<void()>) -> QWidget* {
            const Json map = fdMap(answer);
            const Json* rows = json::at(map, "deadlines");
            return new DeadlineTable(
                rows ? fdList(*rows) : std::vector<Json>(), true,
                [self](QString token) {
                    if (self)
                        launch(self->openDossier(std::move(token)), u"fidu open dossier"_s);
                },
                zone);
        }));
}

QCoro::Task<void> FirmDeadlinesPane::openDossier(QString token)
{
    if (token.isEmpty())
        co_return;
    const auto* opener = FeatureRegistry::find<DossierOpener>(this);
    if (!opener)
        co_return;
    qCDebug(lcUi).noquote() << "fidu firm deadline opens a dossier";
    DossierOpening opening{.dossier = DossierToken{std::move(token)},
                           .tab = workspace::tab_id::obligations.toString(),
                           .search = std::nullopt};
    co_await opener->open(this, m_api, m_scope, std::move(opening));
}

// ---- letter template ----------------------------------------------------------------------------

LetterTemplatePane::LetterTemplatePane(ApiClient& api, QString firm, QWidget* parent)
    : QWidget(parent), m_api(api), m_firm(std::move(firm))
{
    setObjectName(u"fiduLetterTemplatePane"_s);
    ApiClient* client = &m_api;
    const QString token = m_firm;
    auto* body = new QWidget;
    auto* inner = fiduColumn(body);
    inner->addWidget(new FiduLoader(
        u"fiduLetterTemplate"_s,
        [client, token]() -> QCoro::Task<Json> { co_return co_await client->fidu().fdFirmRaw(token); },
        [this](const Json& profile, std::function<void()>) { return this->body(fdMap(profile)); }));
    auto* column = fiduPaneColumn(this);
    column->addWidget(new FiduSection(u"description", Strings::of(u"fd.letter_tpl.title"_s),
                                      Strings::of(u"fd.letter_tpl.subtitle"_s), {}, body));
    column->addStretch(1);
}

QWidget* LetterTemplatePane::body(const Json& profile)
{
    const Json* settings = json::at(profile, "compliance_settings");
    if (json::absent(settings)) {
        auto* notice = fiduNote(Strings::of(u"fd.firm_aml.managers_only"_s));
        notice->setObjectName(u"fiduManagersOnly"_s);
        return notice;
    }
    auto* holder = new QWidget;
    auto* column = fiduColumn(holder);
    column->setSpacing(6);
    auto* caption = styledLabel(Strings::of(u"fd.letter_tpl.content"_s), TextStyle::labelMedium);
    column->addWidget(caption);
    auto* editor = new QPlainTextEdit;
    editor->setObjectName(u"fiduLetterTemplateText"_s);
    editor->setTabChangesFocus(true);
    editor->setPlaceholderText(Strings::of(u"fd.letter_tpl.default"_s));
    editor->setFixedHeight(editor->fontMetrics().lineSpacing() * kTemplateLines);
    if (!m_filled) {
        m_filled = true;
        editor->setPlainText(fdText(fdMapAt(fdMap(*settings), "engagement_letter"), "template"));
    }
    m_editor = editor;
    column->addWidget(editor);
    column->addWidget(fiduNote(Strings::of(u"fd.letter_tpl.placeholders"_s)));
    auto* save = fiduButton(u"fiduLetterTemplateSave"_s, u"common.save"_s, u"save", ButtonVariant::Filled);
    connect(save, &QPushButton::clicked, this, [this] { launch(this->save(), u"fidu letter template"_s); });
    column->addWidget(save, 0, Qt::AlignLeft);
    return holder;
}

QCoro::Task<void> LetterTemplatePane::save()
{
    if (!m_editor)
        co_return;
    QPointer<LetterTemplatePane> self(this);
    const Json body = letterTemplateBody(m_editor->toPlainText());
    std::exception_ptr failure;
    try {
        co_await m_api.fidu().fdFirmUpdate(m_firm, body);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure)
        fiduError(this, failure);
    else
        fiduDone(this, Strings::of(u"fd.letter_tpl.saved"_s));
}

} // namespace kv
