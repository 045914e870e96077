/*
 * Builds the controls for one fiscal year's export and keeps their state in m_scheme,
 * m_meetingDate and m_busy. The scheme and date controls only ask for a change; their handlers
 * store it, and refresh() writes the state back to the widgets. A button press goes to run(),
 * which marks the action busy, takes a copy of the request and awaits the matching callback from
 * ExportActions. While m_busy is set the buttons are disabled and run() returns at once, so one
 * action runs at a time.
 */
#include "kit/exports/annual_accounts_export_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/segmented_control.h"
#include "kit/exports/export_parts.h"
#include "kit/icons/icon.h"
#include "l10n/strings.h"
#include "theme/palette.h"
#include "util/async.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Counted in days, so the resulting date shifts with leap years: 31 December 2024 leads to 30 May
// 2025, 31 December 2023 to 29 May 2024.
constexpr int kMeetingAfterYearEnd = 150;
constexpr int kMeetingFieldWidth = 280;
constexpr int kTileSize = 40;
constexpr int kTileIconSize = 22;
constexpr int kTileRadius = 10;
constexpr int kMentionIconSize = 14;

// The bank building on the soft accent, the header's mark; painted from the current palette so
// it follows a change of theme.
class AnnualAccountsTile : public QWidget {
public:
    explicit AnnualAccountsTile(QWidget* parent) : QWidget(parent)
    {
        setObjectName(u"annualAccountsTile"_s);
        setFixedSize(kTileSize, kTileSize);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.accentSoft());
        p.drawRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
        // (40 - 22) / 2 leaves 9 px on each side of the icon.
        const int at = (kTileSize - kTileIconSize) / 2;
        p.drawPixmap(at, at, makeIcon(u"account_balance", PaletteRole::accent).pixmap(kTileIconSize, kTileIconSize));
    }
};

QString schemeLabel(const QString& scheme)
{
    const QString key = u"exports.option.scheme."_s + scheme;
    const QString text = Strings::of(key);
    // Strings::of gives the key back when it has no text for it; the bare scheme name is then
    // shown instead of the long key.
    return text == key ? scheme : text;
}

} // namespace

QDate AnnualAccountsExportBar::pickerOpensOn(QDate yearEnd) { return yearEnd.addDays(kMeetingAfterYearEnd); }

QString AnnualAccountsExportBar::firstScheme(const QStringList& schemes)
{
    if (schemes.contains(u"abbreviated"_s))
        return u"abbreviated"_s;
    return schemes.isEmpty() ? QString() : schemes.front();
}

AnnualAccountsExportBar::AnnualAccountsExportBar(Options options, ExportActions actions, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_actions(std::move(actions))
{
    setObjectName(u"annualAccountsExportBar"_s);
    // Chosen here and not by the control, so request() carries a scheme even when no scheme
    // control is built.
    m_scheme = firstScheme(m_options.schemes);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    if (m_options.showHeader) {
        auto* header = new QHBoxLayout;
        header->addWidget(new AnnualAccountsTile(this), 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(Strings::of(u"exports.annual.title"_s), this);
        title->setObjectName(u"annualAccountsTitle"_s);
        texts->addWidget(title);
        auto* desc = new QLabel(Strings::of(u"exports.annual.desc"_s, {{u"code"_s, m_options.fiscalYearCode}}), this);
        // Plain text keeps a fiscal year code with < or & in it from being read as markup.
        desc->setTextFormat(Qt::PlainText);
        desc->setWordWrap(true);
        setTextTone(desc, TextTone::muted);
        texts->addWidget(desc);
        header->addLayout(texts, 1);
        column->addLayout(header);
    }
    auto* controls = new QWidget(this);
    auto* flow = new FlowLayout(12, controls, 10);
    // With a single scheme there is nothing to choose; m_schemes stays null and refresh() tests
    // for that.
    if (m_options.schemes.size() > 1) {
        m_schemes = new SegmentedControl(controls);
        m_schemes->setObjectName(u"annualAccountsScheme"_s);
        m_schemes->setGroupLabel(Strings::of(u"exports.param.scheme"_s));
        QList<Segment> segments;
        for (const QString& scheme : m_options.schemes)
            segments.append(Segment{scheme, schemeLabel(scheme), {}, std::nullopt, {}});
        m_schemes->setSegments(segments);
        connect(m_schemes, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
            // A change asked for during an export is dropped, so m_scheme stays the one the
            // running export was started with.
            if (m_busy)
                return;
            m_scheme = value.toString();
            refresh();
        });
        flow->addWidget(m_schemes);
    }
    m_meeting = new ExportDateField(
        Strings::of(u"exports.param_optional"_s, {{u"label"_s, Strings::of(u"exports.param.general_meeting_date"_s)}}),
        pickerOpensOn(m_options.yearEnd), kMeetingFieldWidth, controls);
    m_meeting->setObjectName(u"annualAccountsMeeting"_s);
    // The date may change while an export runs, since run() has already copied the request. An
    // empty optional takes the chosen date away again.
    connect(m_meeting, &ExportDateField::changeRequested, this, [this](std::optional<QDate> date) {
        m_meetingDate = date;
        refresh();
    });
    flow->addWidget(m_meeting);
    // The helper's references are used only while the constructor runs; the click handler copies
    // action because it lives on after that.
    const auto addButton = [&](const QString& name, const QString& key, ButtonVariant look, const QString& action) {
        QPushButton* button = makeButton(name, look, controls);
        button->setText(Strings::of(key));
        connect(button, &QPushButton::clicked, this, [this, action] { run(action); });
        flow->addWidget(button);
        return button;
    };
    // A format that is not listed leaves its button pointers null, and refresh() skips those.
    if (m_options.formats.contains(u"pdf"_s)) {
        m_preview =
            addButton(u"annualAccountsPreview"_s, u"exports.preview_pdf"_s, ButtonVariant::Outlined, u"preview"_s);
        m_pdf = addButton(u"annualAccountsPdf"_s, u"exports.annual.download_pdf"_s, ButtonVariant::Filled, u"pdf"_s);
    }
    if (m_options.formats.contains(u"xlsx"_s))
        m_xlsx =
            addButton(u"annualAccountsXlsx"_s, u"exports.annual.download_xlsx"_s, ButtonVariant::Outlined, u"xlsx"_s);
    column->addWidget(controls);
    auto* note = new QHBoxLayout;
    auto* info = new QLabel(this);
    setIconPixmap(info, u"info_outline", PaletteRole::inkMuted, kMentionIconSize);
    note->addWidget(info, 0, Qt::AlignTop);
    auto* mention = new QLabel(Strings::of(u"exports.annual.mention"_s), this);
    mention->setObjectName(u"annualAccountsMention"_s);
    mention->setWordWrap(true);
    setTextTone(mention, TextTone::muted);
    note->addWidget(mention, 1);
    column->addLayout(note);
    refresh();
}

ExportRequest AnnualAccountsExportBar::request() const
{
    ExportRequest out;
    out.company = m_options.company;
    out.code = u"annual-accounts"_s;
    out.label = Strings::of(u"exports.annual.title"_s);
    out.fiscalYearId = m_options.fiscalYearId;
    out.params.append({u"scheme"_s, m_scheme});
    // Without a date the parameter is left out altogether; 30 May 2025 would go out as 2025-05-30.
    if (m_meetingDate)
        out.params.append({u"general_meeting_date"_s, m_meetingDate->toString(Qt::ISODate)});
    return out;
}

void AnnualAccountsExportBar::run(const QString& action)
{
    if (m_busy)
        return;
    // Set before refresh(), which then disables the buttons and puts the ring on this one, and
    // before the launch, so a second press returns above.
    m_busy = action;
    refresh();
    QPointer<AnnualAccountsExportBar> self(this);
    // Request, actions and subtitle are captured by value at the press, so later edits in the bar
    // do not reach a running export. The bar may be destroyed during the wait; self then turns
    // null and the reset is skipped.
    launch(
        [self, action, request = request(), actions = m_actions,
         subtitle = Strings::of(u"company.fiscal_year"_s, {{u"code"_s, m_options.fiscalYearCode}}) + u" · "_s
                    + Strings::of(u"exports.annual.mention"_s)]() -> QCoro::Task<void> {
            if (action == u"preview") {
                if (actions.preview)
                    co_await actions.preview(self, request, subtitle);
            } else if (actions.download) {
                // Any action other than the preview comes here, and its name, "pdf" or "xlsx", is
                // passed on as it stands.
                co_await actions.download(self, request, action, false);
            }
            if (!self)
                co_return;
            self->m_busy.reset();
            self->refresh();
        },
        u"annual accounts export"_s);
}

void AnnualAccountsExportBar::refresh()
{
    if (m_schemes)
        m_schemes->setValue(m_scheme);
    m_meeting->setDate(m_meetingDate);
    // The filled button's mark takes the colour written on the accent, or it vanishes in it.
    const auto show = [this](QPushButton* button, const QString& action, const QString& icon, PaletteRole role) {
        if (!button)
            return;
        button->setEnabled(!m_busy);
        // An empty m_busy equals no action name, so each button then gets its idle icon; otherwise
        // only the one whose action runs shows the ring.
        showButtonBusy(button, m_busy == action, makeIcon(icon, role));
    };
    show(m_preview, u"preview"_s, u"visibility"_s, PaletteRole::accent);
    show(m_pdf, u"pdf"_s, u"picture_as_pdf"_s, PaletteRole::onAccent);
    show(m_xlsx, u"xlsx"_s, u"table_chart"_s, PaletteRole::accent);
}

} // namespace kv
