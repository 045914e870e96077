/*
 * Runs a dialog that composes a templated mail report about one company, previews it, sends it
 * after a confirmation and lists past sends. The choices live in m_form: controls write to it, the
 * preview and the send build their request bodies from it, and rebuilt parts of the page read it
 * back. Service calls go through settled(), which turns exceptions into a MailFetch, and each step
 * checks a QPointer after waiting because the dialog may have closed meanwhile. The templates and
 * recipients load first; until then no preview is scheduled and the send button stays off. The
 * dialog closes through its route with either false or a map of the send's outcome, which
 * showMailReport turns into a message bar and a bool.
 */
#include "features/exports/ui/mail_report_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/controls/text_limit.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/fields/date_picker.h"
#include "kit/fields/select_field.h"
#include "kit/icons/icon.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/mail_reports.h"
#include "services/endpoints/vat.h"
#include "session/session.h"
#include "shell/app_shell.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace kv {

namespace {

// Sizes the dialog's layout is drawn to.
constexpr int kFormWidth = 470;     // the form beside the preview
constexpr int kNarrowPreview = 560; // the preview under the form
// The VAT years read for the periods' states: the service offers the periods of a year or two.
constexpr std::size_t kVatYearsRead = 3;
// The confirmation's list of lines uses the same height before it scrolls.
constexpr int kRecipientListMax = 220; // the recipients' list scrolls beyond this
constexpr int kConfirmWidth = 440;
constexpr int kCardGap = 8;
constexpr int kSubjectMax = 200;
// Shared by the accompanying message and the body of the custom template, both of which go through
// longText. The single-line limits above and below are enforced by the line edits' own maximum
// length.
constexpr int kTextMax = 5000;
constexpr int kReferenceMax = 140;
constexpr auto kMailReportBarTime = 6s;

// A missing key reads as an empty string, so callers test isEmpty() and need not handle a null
// pointer. A value that is not a string goes through json::textOf, which is how ids can be used as
// keys and in object names.
QString mailWord(const Json& object, std::string_view key)
{
    const Json* value = json::at(object, key);
    return json::absent(value) ? QString() : json::textOf(value);
}

// A column without margins of its own inside `holder`.
QVBoxLayout* bareColumn(QWidget* holder, int spacing)
{
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    return column;
}

Segment mailSegment(const QVariant& value, const QString& label, const QIcon& icon = {})
{
    Segment segment;
    segment.value = value;
    segment.label = label;
    segment.icon = icon;
    return segment;
}

SelectItem mailItem(const QVariant& value, const QString& label)
{
    SelectItem item;
    item.value = value;
    item.label = label;
    return item;
}

QToolButton* iconButton(const QString& name, QStringView icon, const QString& tip)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    button->setIcon(makeIcon(icon, PaletteRole::inkMuted));
    button->setIconSize(QSize(IconSizes::menu, IconSizes::menu));
    button->setAutoRaise(true);
    button->setToolTip(tip);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Empties a holder but keeps its layout, so the fill methods can lay new widgets in it. Deletion
// is deferred because the call often comes from a signal of a widget being removed, such as a
// chip's cross or a template card, whose closure is still running. Only widgets laid directly in
// the layout go; those inside a nested layout would stay behind, so rebuilt parts add their
// content as widgets.
void clearLayout(QWidget* holder)
{
    if (QLayout* layout = holder->layout()) {
        while (QLayoutItem* item = layout->takeAt(0)) {
            if (QWidget* w = item->widget()) {
                // deleteLater leaves the widget alive until the event loop runs again; unhidden,
                // it would be painted among its replacements until then.
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
    }
}

// A template as a card: its icon, its label and its description; framed in the accent
// colour while it is the selected one.
class MailTemplateCard : public QWidget {
public:
    // The card takes its looks once, at construction. A change of selection is shown by making the
    // cards again in fillTemplateCards, not by updating them. It is a plain QWidget without
    // signals, hence the callback.
    MailTemplateCard(const Json& def, bool selected, bool enabled, std::function<void()> pick)
        : m_selected(selected), m_pick(std::move(pick))
    {
        const QString key = mailWord(def, "key");
        setObjectName(u"mailTemplate_"_s + key);
        setEnabled(enabled);
        setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
        const Json* available = json::at(def, "available");
        // Only an explicit false withholds a template. A missing, null or non-boolean "available"
        // counts as offered. fillTemplateCards applies the same test to decide whether the card is
        // enabled, so the two must change together.
        const bool offered = !(available && available->is_boolean() && !available->get<bool>());
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 10, 12, 10);
        row->setSpacing(10);
        auto* icon = new QLabel;
        const Json* iconWord = json::at(def, "icon");
        icon->setPixmap(makeIcon(mailreport::templateIcon(iconWord ? *iconWord : Json()),
                                 offered ? PaletteRole::accent : PaletteRole::inkMuted)
                            .pixmap(IconSizes::barAction, IconSizes::barAction));
        row->addWidget(icon, 0, Qt::AlignTop);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        const QString label = mailWord(def, "label");
        // A template without a label shows its key, so a card is never without a title unless both
        // are missing.
        QLabel* title = textLabel(label.isEmpty() ? key : label);
        title->setFont(TextStyles::titleSmall());
        title->setWordWrap(true);
        texts->addWidget(title);
        const QString description = mailWord(def, "description");
        if (!description.isEmpty()) {
            QLabel* about = styledLabel(description, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
            // Three lines at most: the card's height stays that of its neighbours.
            about->setMaximumHeight(QFontMetrics(about->font()).lineSpacing() * 3);
            texts->addWidget(about);
        }
        texts->addStretch();
        row->addLayout(texts, 1);
    }
    bool selected() const { return m_selected; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double pen = m_selected ? 1.5 : 1.0;
        p.setPen(QPen(m_selected ? pal.accent() : pal.border(), pen));
        p.setBrush(m_selected ? pal.accentSoft() : pal.surface());
        // The pen is centred on the path, so the rectangle is drawn in by half its width to keep
        // the whole stroke inside the widget: 0.75 for the selected card's 1.5 pen, 0.5 for the
        // others.
        p.drawRoundedRect(QRectF(rect()).adjusted(pen / 2, pen / 2, -pen / 2, -pen / 2), Radii::control,
                          Radii::control);
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The choice is made on release, and only with the pointer still over the card, so
        // dragging off it before letting go cancels the click. A disabled card receives no mouse
        // events at all.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && m_pick)
            m_pick();
    }

private:
    bool m_selected;
    std::function<void()> m_pick;
};

// A recipient or typed address with its delete cross.
QWidget* recipientChip(const QString& name, QStringView icon, const QString& text, std::function<void()> remove)
{
    auto* chip = new QFrame;
    chip->setObjectName(name);
    chip->setFrameShape(QFrame::StyledPanel);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(8, 2, 2, 2);
    row->setSpacing(4);
    auto* mark = new QLabel;
    setIconPixmap(mark, icon, PaletteRole::accent, IconSizes::button);
    row->addWidget(mark);
    QLabel* label = textLabel(text);
    label->setFont(TextStyles::bodySmall());
    row->addWidget(label);
    QToolButton* cross = iconButton(name + u"Remove"_s, u"close", Strings::of(u"common.cancel"_s));
    cross->setIconSize(QSize(IconSizes::button, IconSizes::button));
    // The chip is the connection's context, so the callback goes with it. Running the callback
    // usually rebuilds all the chips, this one included, which works because clearLayout defers
    // the deletion.
    QObject::connect(cross, &QToolButton::clicked, chip, [remove = std::move(remove)] { remove(); });
    row->addWidget(cross);
    return chip;
}

// A part of the dialog on its own ground, in the theme in force when it paints (a scroll area
// would show the window's background through it otherwise).
class MailGround : public QWidget {
public:
    explicit MailGround(PaletteRole role) : m_role(role) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), roleColour(Palette::current(), m_role)); }

private:
    PaletteRole m_role;
};

// A scroll area that lets the dialog's surface show through.
void clearScrollGround(QScrollArea* scroll, const QString& inside)
{
    // Both layers have to give up their ground: the viewport's automatic fill here, and the inner
    // widget's by a style rule that selects it by object name. The inner widget must therefore
    // carry exactly the name passed as `inside`.
    scroll->viewport()->setAutoFillBackground(false);
    applyStyle(scroll,
               {StyleRule(u"QScrollArea, QScrollArea > QWidget > QWidget#"_s + inside).transparentBackground()});
}

// A framed card of the history.
class MailHistoryCard : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override
    {
        const Palette& pal = Palette::current();
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(pal.border(), 1));
        p.setBrush(pal.surface());
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::card, Radii::card);
    }
};

// What a call of the service ended with. The calls take copies of what they need: the dialog
// may close while the service answers.
struct MailFetch {
    // Stays a null Json when the call fails. On success neither optional below is set; on failure
    // exactly one is, so callers test both before they read the answer.
    Json answer;
    std::optional<ApiException> refused;
    std::optional<QString> failure;
};

// The call's answer, or why it failed: the dialog decides what to show of either.
QCoro::Task<MailFetch> settled(QCoro::Task<Json> pending)
{
    // Nothing derived from std::exception leaves this coroutine, so callers need no try block and
    // can await two calls in turn without a failure of the first skipping the second.
    MailFetch out;
    try {
        out.answer = co_await std::move(pending);
    } catch (const ApiException& e) {
        // Kept whole and not flattened to text, since the preview and the send each word a refusal
        // in their own way from the exception.
        out.refused = e;
    } catch (const std::exception& e) {
        out.failure = failureText(e);
    }
    co_return out;
}

// The failure of a load as the error box says it.
QString loadFailureOf(const MailFetch& fetched)
{
    if (fetched.refused)
        return fetched.refused->message;
    return fetched.failure.value_or(QString());
}

} // namespace

// The order matters: the debounce timer comes before any control that may schedule a preview, the
// form and the preview before arrange() places them, and the first load last, because it redraws
// the pages and the footer at once.
MailReportDialog::MailReportDialog(ApiClient& api, Company company, mailreport::Opening opening,
                                   MailReportTiming timing, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_timing(std::move(timing)),
      m_form(std::move(opening))
{
    setObjectName(u"mailReportDialog"_s);
    setFocusPolicy(Qt::StrongFocus);
    // A caller may hand in its own debounce factory through the timing; without one the Qt timers
    // are used.
    if (!m_timing.debounces)
        m_timing.debounces = qtDebounces();
    m_previewTimer = m_timing.debounces();

    auto* column = bareColumn(this, 0);
    column->addWidget(buildHeader());

    auto* tabRow = new QHBoxLayout;
    tabRow->setContentsMargins(20, 0, 20, 8);
    m_tabs = new SegmentedControl;
    m_tabs->setObjectName(u"mailReportTabs"_s);
    m_tabs->setSegments(
        {mailSegment(0, Strings::of(u"mailrep.tab_new"_s)), mailSegment(1, Strings::of(u"mailrep.tab_history"_s))});
    m_tabs->setValue(0);
    connect(m_tabs, &SegmentedControl::changeRequested, this, [this](const QVariant& v) { showTab(v.toInt()); });
    tabRow->addWidget(m_tabs);
    tabRow->addStretch();
    column->addLayout(tabRow);
    column->addWidget(new Hairline(this));

    m_pages = new QStackedWidget;
    m_newSend = new QStackedWidget;
    m_newSend->setObjectName(u"mailReportNewSend"_s);
    auto* loadingPage = new QWidget;
    auto* loadingColumn = new QVBoxLayout(loadingPage);
    auto* spinner = new Spinner(28);
    spinner->setObjectName(u"mailReportLoading"_s);
    loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    // The pages of m_newSend are addressed by number in showNewSendState: 0 is the spinner, 1 the
    // load error, 2 the form with its preview. The order of the addWidget calls fixes those
    // numbers.
    m_newSend->addWidget(loadingPage);
    m_loadErrorHolder = new QWidget;
    new QVBoxLayout(m_loadErrorHolder);
    m_loadErrorHolder->layout()->setContentsMargins(0, 0, 0, 0);
    m_newSend->addWidget(m_loadErrorHolder);
    m_content = new QWidget;
    m_content->setObjectName(u"mailReportContent"_s);
    // Neither the form nor the preview has a parent or a place yet; arrange() gives them both.
    m_formColumn = buildFormColumn();
    m_previewPane = buildPreviewPane();
    m_newSend->addWidget(m_content);
    m_pages->addWidget(m_newSend);
    m_historyPage = new QWidget;
    m_historyPage->setObjectName(u"mailReportHistory"_s);
    new QVBoxLayout(m_historyPage);
    m_historyPage->layout()->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_historyPage);
    column->addWidget(m_pages, 1);
    column->addWidget(new Hairline(this));
    column->addWidget(buildFooter());

    arrange();
    showNewSendState();
    showFooter();

    runStep(&MailReportDialog::load, u"mail report load"_s);
}

MailReportDialog::~MailReportDialog()
{
    // A preview asked for after closing would answer nobody.
    if (m_previewTimer)
        m_previewTimer->cancel();
}

// Fits the dialog into the area and returns its rectangle. The form and preview are laid out again
// only when the frame passes between wide and narrow, so an ordinary resize does not move widgets
// between parents.
QRect MailReportDialog::placeIn(const QRect& area)
{
    const mailreport::DialogFrame frame = mailreport::dialogFrame(area);
    if (frame.wide != m_wide) {
        m_wide = frame.wide;
        arrange();
    }
    return frame.rect;
}

void MailReportDialog::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Palette::current().border(), 1));
    p.setBrush(Palette::current().surface());
    p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radii::dialog, Radii::dialog);
}

void MailReportDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape is accepted even while a mail is being sent, when it does nothing; otherwise the key
    // would travel on to the parent widgets.
    if (event->key() == Qt::Key_Escape) {
        if (!m_sending)
            closeWith(false);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Starts one of the dialog's coroutines detached from the caller. The closure holds a QPointer and
// not `this`, so a dialog destroyed before the step begins is noticed. After its own first wait,
// the step has to check for itself.
void MailReportDialog::runStep(QCoro::Task<void> (MailReportDialog::*step)(), const QString& name)
{
    QPointer<MailReportDialog> self(this);
    launch(
        [self, step]() -> QCoro::Task<void> {
            if (self)
                co_await (self.data()->*step)();
        },
        name);
}

// ---- frame -------------------------------------------------------------------------------------

QWidget* MailReportDialog::buildHeader()
{
    auto* header = new QWidget;
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(20, 16, 12, 12);
    row->setSpacing(12);
    auto* icon = new QLabel;
    setIconPixmap(icon, u"outgoing_mail", PaletteRole::accent, 24);
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    QLabel* title = textLabel(Strings::of(u"mailrep.title"_s));
    title->setObjectName(u"mailReportTitle"_s);
    title->setFont(TextStyles::titleMedium());
    texts->addWidget(title);
    auto* name = new ElidedLabel(QString());
    name->setObjectName(u"mailReportCompany"_s);
    // Set before the text, so a company name containing markup characters is shown as written.
    name->setTextFormat(Qt::PlainText);
    name->setFullText(m_company.name);
    name->setFont(TextStyles::bodySmall());
    setTextTone(name, TextTone::muted);
    texts->addWidget(name);
    row->addLayout(texts, 1);
    m_close = iconButton(u"mailReportClose"_s, u"close", Strings::of(u"common.cancel"_s));
    // The cross, the cancel button and Escape all refuse to close during a send; the dialog has to
    // stay until the outcome is known, for closeWith(true) to report it.
    connect(m_close, &QToolButton::clicked, this, [this] {
        if (!m_sending)
            closeWith(false);
    });
    row->addWidget(m_close, 0, Qt::AlignTop);
    return header;
}

QWidget* MailReportDialog::buildFooter()
{
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(20, 12, 20, 16);
    row->setSpacing(8);
    m_footerText = textLabel(QString());
    m_footerText->setObjectName(u"mailReportFooterText"_s);
    m_footerText->setWordWrap(true);
    row->addWidget(m_footerText, 1);
    m_cancel = makeButton(u"mailReportCancel"_s, ButtonVariant::Text);
    m_cancel->setText(Strings::of(u"common.cancel"_s));
    connect(m_cancel, &QPushButton::clicked, this, [this] {
        if (!m_sending)
            closeWith(false);
    });
    row->addWidget(m_cancel);
    m_sendSpinner = new Spinner(16);
    m_sendSpinner->setObjectName(u"mailReportSendSpinner"_s);
    m_sendSpinner->hide();
    row->addWidget(m_sendSpinner);
    m_send = new PrimaryButton(
        Strings::of(u"mailrep.send"_s), [this] { confirmAndSend(); }, makeIcon(u"send", PaletteRole::onAccent));
    m_send->setObjectName(u"mailReportSend"_s);
    row->addWidget(m_send);
    return footer;
}

QWidget* MailReportDialog::section(const QString& titleKey, QWidget* body)
{
    auto* block = new QWidget;
    auto* column = bareColumn(block, 8);
    QLabel* title = textLabel(Strings::of(titleKey));
    title->setFont(TextStyles::titleSmall());
    column->addWidget(title);
    column->addWidget(body);
    return block;
}

// Fills a part whose load failed. The object name of the retry button is relied upon: handRetryOn
// finds the button by it to give the keyboard back after a repeated failure.
QWidget* MailReportDialog::errorBox(const QString& message, std::function<void()> retry)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->addStretch();
    QLabel* text = textLabel(message);
    text->setObjectName(u"mailReportError"_s);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    setTextTone(text, TextTone::error);
    column->addWidget(text);
    column->addSpacing(12);
    QPushButton* again = makeButton(u"mailReportRetry"_s, ButtonVariant::Outlined);
    again->setText(Strings::of(u"mailrep.retry"_s));
    again->setIcon(makeIcon(u"refresh", PaletteRole::accent));
    connect(again, &QPushButton::clicked, box, [retry = std::move(retry)] { retry(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch();
    return box;
}

// Runs once from the constructor and again whenever placeIn changes the width class. The form and
// preview are kept, with whatever has been typed in them, and only the containers around them are
// replaced.
void MailReportDialog::arrange()
{
    // The form and the preview move between the side-by-side and the stacked layout; the
    // scroll areas around them are made for the layout in force.
    // Taken out of their scroll areas first: a scroll area drops the parent of what it holds.
    for (QScrollArea* old : m_content->findChildren<QScrollArea*>(Qt::FindDirectChildrenOnly)) {
        if (QWidget* held = old->takeWidget())
            held->setParent(m_content);
        old->hide();
        old->deleteLater();
    }
    // Both must be out of the old stacked column before it is discarded just below, since deleting
    // a widget deletes its children. In the side-by-side layout they are already children of
    // m_content and nothing moves.
    m_formColumn->setParent(m_content);
    m_previewPane->setParent(m_content);
    for (QWidget* old : m_content->findChildren<QWidget*>(u"mailReportColumn"_s, Qt::FindDirectChildrenOnly)) {
        old->hide();
        old->deleteLater();
    }
    // A widget accepts no second layout while it has one. Deleting the layout leaves the widgets
    // it managed alive, and on the first run there is none to delete.
    delete m_content->layout();

    const auto scrollOf = [this](QWidget* inside, const QString& name) {
        auto* scroll = new QScrollArea(m_content);
        scroll->setObjectName(name);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(inside);
        return scroll;
    };
    if (m_wide) {
        auto* row = new QHBoxLayout(m_content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        // Here only the form scrolls as a whole. The preview takes the remaining width and scrolls
        // inside its own text box, whereas the narrow layout puts both in a single scroll area.
        QScrollArea* form = scrollOf(m_formColumn, u"mailReportFormScroll"_s);
        form->setFixedWidth(kFormWidth);
        row->addWidget(form);
        row->addWidget(new Hairline(Qt::Vertical, m_content));
        // Lifts the fixed height the narrow layout sets on the preview; otherwise it would stay
        // 560 high after the dialog is widened.
        m_previewPane->setMinimumHeight(0);
        m_previewPane->setMaximumHeight(QWIDGETSIZE_MAX);
        row->addWidget(m_previewPane, 1);
        // Changing a widget's parent hides it, so both have to be shown explicitly after the move.
        // The narrow branch does the same.
        m_formColumn->show();
        m_previewPane->show();
    } else {
        auto* stack = new MailGround(PaletteRole::surface);
        stack->setObjectName(u"mailReportColumn"_s);
        auto* column = bareColumn(stack, 0);
        column->addWidget(m_formColumn);
        column->addWidget(new Hairline(stack));
        m_previewPane->setFixedHeight(kNarrowPreview);
        column->addWidget(m_previewPane);
        auto* outer = new QVBoxLayout(m_content);
        outer->setContentsMargins(0, 0, 0, 0);
        outer->addWidget(scrollOf(stack, u"mailReportScroll"_s));
        m_formColumn->show();
        m_previewPane->show();
    }
}

// Picks the page from the load's state, with loading ahead of an error and an error ahead of the
// form. It has to be called after each change of m_loading or m_loadError, as it watches neither.
void MailReportDialog::showNewSendState()
{
    if (m_loading) {
        m_newSend->setCurrentIndex(0);
        return;
    }
    if (m_loadError) {
        clearLayout(m_loadErrorHolder);
        QPointer<MailReportDialog> self(this);
        m_loadErrorHolder->layout()->addWidget(
            errorBox(Strings::of(u"mailrep.loading_error"_s, {{u"error"_s, *m_loadError}}), [self] {
                if (self)
                    self->runStep(&MailReportDialog::load, u"mail report load"_s);
            }));
        m_newSend->setCurrentIndex(1);
        return;
    }
    m_newSend->setCurrentIndex(2);
}

// Index 1 is the history; any other value opens the new mail. The control only asks for a change,
// so its value is set here, which also lets other code switch tabs through this method.
void MailReportDialog::showTab(int index)
{
    m_tabs->setValue(index);
    m_pages->setCurrentIndex(index == 1 ? 1 : 0);
    if (index != 1)
        return;
    // Draws what is known now: the list, the earlier error or the spinner. After a failed load the
    // error gives way at once to the spinner, because loadHistory clears it and draws the page
    // again.
    showHistory();
    // Loaded the first time the tab opens, and again only after a failed load.
    if (!m_history && !m_historyLoading) {
        runStep(&MailReportDialog::loadHistory, u"mail report history"_s);
    }
}

// ---- loading -------------------------------------------------------------------------------------

QCoro::Task<void> MailReportDialog::load()
{
    // Fetches the templates and recipients, corrects the states of the VAT periods, then hands all
    // of it to the form. m_loading stays true through the VAT reads as well, so the form is not
    // shown with states that would change a moment later.
    QPointer<MailReportDialog> self(this);
    // Has to come before showNewSendState() hides the error page, while the retry button still has
    // the keyboard.
    const bool retried = letRetryGo(m_loadErrorHolder);
    m_loading = true;
    m_loadError.reset();
    showNewSendState();
    showFooter();
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    // Both asked at once; either failing fails the load.
    QCoro::Task<MailFetch> templatesTask = settled(api.mailReports().mailReportTemplates(token));
    QCoro::Task<MailFetch> recipientsTask = settled(api.mailReports().mailReportRecipients(token));
    // A QCoro task starts running when it is created, so both requests are already under way here
    // and the waits only collect their answers in turn.
    MailFetch templates = co_await std::move(templatesTask);
    MailFetch recipients = co_await std::move(recipientsTask);
    // Past any wait the members may be gone. From here on each co_await is followed by this check
    // before a member is touched.
    if (!self)
        co_return;
    const bool failed = templates.refused || templates.failure || recipients.refused || recipients.failure;
    if (failed) {
        m_loading = false;
        // When both calls fail, the message shown is that of the templates.
        m_loadError = loadFailureOf(templates.refused || templates.failure ? templates : recipients);
        qCDebug(lcUi).noquote() << "mail report load failed";
        showNewSendState();
        showFooter();
        if (retried)
            handRetryOn(m_loadErrorHolder);
        co_return;
    }
    // A period's state is the one the VAT tab shows: its return's, read from the same VAT years.
    // A year that cannot be read leaves the service's word.
    std::map<int, VatYear> vatYears;
    // The years are read one after another. A failed year is simply absent from the map, and the
    // load carries on without it.
    for (const int year : mailreport::vatPeriodYears(templates.answer, kVatYearsRead)) {
        try {
            VatYear read = co_await api.vat().vatYear(token, year);
            vatYears.emplace(year, std::move(read));
        } catch (const std::exception&) {
            qCDebug(lcUi).noquote() << "mail report vat year unread" << year;
        }
        // Stands outside the try block so that it covers both endings of the wait, the answer and
        // the exception.
        if (!self)
            co_return;
    }
    // Must run before m_form.load, which is handed the templates with their states already
    // corrected.
    mailreport::alignVatPeriodStates(templates.answer, vatYears);
    // Lowered before the calls below, since schedulePreview returns without doing anything while a
    // load is marked as running.
    m_loading = false;
    m_form.load(templates.answer, recipients.answer);
    qCDebug(lcUi).noquote() << "mail report loaded" << m_form.templates().size() << m_form.recipients().size()
                            << m_form.templateKey();
    fillAfterLoad();
    showNewSendState();
    showFooter();
    if (retried)
        handRetryOn(m_loadErrorHolder);
    schedulePreview(true);
}

// Returns whether the keyboard was inside the part, which the caller keeps and uses after the load
// to decide on handRetryOn. Focus elsewhere is left alone and gives false.
bool MailReportDialog::letRetryGo(QWidget* part)
{
    // The part is made again or put away while the load runs: the keyboard on its retry waits
    // rather than go on to the dialog's next control.
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !part->isAncestorOf(focused))
        return false;
    focused->clearFocus();
    return true;
}

// Counterpart of letRetryGo, to be called once the part has been redrawn. If the user has put the
// keyboard on some control during the load, that choice stands.
void MailReportDialog::handRetryOn(QWidget* part)
{
    // Once the load is over: to the retry of a new failure, or to the tabs above what now shows.
    if (QApplication::focusWidget())
        return;
    // Qt shows widgets added to a visible layout only on a later turn of the event loop; the new
    // retry button has to be shown already for the visibility test and setFocus below.
    showAddedNow(part->layout());
    // More than one retry button can exist, as a replaced error box lives on hidden until its
    // deletion, and the error page keeps its box after a successful load. Testing visibility up to
    // the dialog passes over both.
    for (QWidget* retry : part->findChildren<QWidget*>(u"mailReportRetry"_s))
        if (retry->isVisibleTo(this)) {
            retry->setFocus(Qt::OtherFocusReason);
            return;
        }
    m_tabs->setFocus(Qt::OtherFocusReason);
}

// Brings the controls in line with the form after a successful load. m_filling is raised
// throughout so that values set by code do not each schedule a preview; load() asks for a single
// one at the end.
void MailReportDialog::fillAfterLoad()
{
    m_filling = true;
    m_forbidden->setVisible(!m_form.canSend());
    // The first entry has a null value, which stands for no chosen language; the change handler
    // maps it back to an empty m_form.locale.
    QList<SelectItem> languages{mailItem(QVariant(), Strings::of(u"mailrep.language_auto"_s))};
    for (const QString& code : m_form.locales())
        languages.append(mailItem(code, mailreport::languageName(code)));
    m_language->setItems(languages);
    m_language->setValue(QVariant());
    // The field exists only while a VAT template's parameters are shown; fillParams sets the
    // pointer to null for the others.
    if (m_paymentRef)
        m_paymentRef->setText(m_form.paymentReference);
    fillTemplateCards();
    fillParams();
    fillRecipientList();
    fillChips();
    m_filling = false;
}

// ---- the form ------------------------------------------------------------------------------------

QWidget* MailReportDialog::buildFormColumn()
{
    // Builds the fixed skeleton once, with empty holders for what depends on the loaded data:
    // cards, parameters, chips and recipient rows. The fill methods cast the holders' layouts to
    // the kinds made here, so a holder's layout type has to change in both places.
    auto* form = new MailGround(PaletteRole::surface);
    form->setObjectName(u"mailReportForm"_s);
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(Spacing::gap() + 4);

    m_forbidden = new ToneLabel([] { return Palette::current().warning(); });
    m_forbidden->setObjectName(u"mailReportForbidden"_s);
    m_forbidden->setText(Strings::of(u"mailrep.forbidden"_s));
    m_forbidden->hide();
    column->addWidget(m_forbidden);

    m_cards = new QWidget;
    m_cards->setObjectName(u"mailReportTemplates"_s);
    new QGridLayout(m_cards);
    m_cards->layout()->setContentsMargins(0, 0, 0, 0);
    static_cast<QGridLayout*>(m_cards->layout())->setSpacing(kCardGap);
    column->addWidget(section(u"mailrep.template"_s, m_cards));

    m_params = new QWidget;
    m_params->setObjectName(u"mailReportParams"_s);
    bareColumn(m_params, 8); // fillParams lays the parameters in it
    column->addWidget(section(u"mailrep.params"_s, m_params));

    auto* recipients = new QWidget;
    auto* recipientsColumn = bareColumn(recipients, 8);
    m_chips = new QWidget;
    m_chips->setObjectName(u"mailReportChips"_s);
    new FlowLayout(6, m_chips);
    m_chips->layout()->setContentsMargins(0, 0, 0, 0);
    m_chips->hide();
    recipientsColumn->addWidget(m_chips);
    m_search = new QLineEdit;
    m_search->setObjectName(u"mailReportSearch"_s);
    m_search->setPlaceholderText(Strings::of(u"mailrep.search_recipients"_s));
    m_search->addAction(makeIcon(u"search", PaletteRole::inkMuted), QLineEdit::LeadingPosition);
    // The search only hides rows. A ticked recipient that no longer matches stays selected and
    // keeps its chip.
    connect(m_search, &QLineEdit::textChanged, this, [this] { applySearch(); });
    recipientsColumn->addWidget(m_search);
    auto* listScroll = new QScrollArea;
    listScroll->setObjectName(u"mailReportRecipientList"_s);
    listScroll->setWidgetResizable(true);
    listScroll->setMaximumHeight(kRecipientListMax);
    listScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* listBody = new QWidget;
    auto* listColumn = new QVBoxLayout(listBody);
    listColumn->setContentsMargins(4, 4, 4, 4);
    listColumn->setSpacing(0);
    m_recipientRows = new QWidget;
    bareColumn(m_recipientRows, 2); // fillRecipientList lays the rows in it
    listColumn->addWidget(m_recipientRows);
    m_noRecipients = styledLabel(Strings::of(u"mailrep.no_recipients_found"_s), TextStyle::bodySmall,
                                 {.wrap = true, .tone = TextTone::muted});
    m_noRecipients->setObjectName(u"mailReportNoRecipients"_s);
    m_noRecipients->setAlignment(Qt::AlignCenter);
    m_noRecipients->hide();
    listColumn->addWidget(m_noRecipients);
    listColumn->addStretch();
    listScroll->setWidget(listBody);
    recipientsColumn->addWidget(listScroll);

    auto* addRow = new QHBoxLayout;
    addRow->setSpacing(6);
    m_typedField = new FormField(u"mailReportTyped"_s);
    m_typedField->setLabel(Strings::of(u"mailrep.add_address"_s));
    m_typedField->edit()->setPlaceholderText(Strings::of(u"mailrep.add_address_hint"_s));
    m_typedField->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    connect(m_typedField->edit(), &QLineEdit::returnPressed, this, [this] { addTyped(); });
    // textEdited fires for the user's typing only, so the clear() after an accepted address does
    // not pass through here. The error goes with the first change, and is judged again on the next
    // attempt to add.
    connect(m_typedField->edit(), &QLineEdit::textEdited, this, [this] {
        if (!m_typedError.isEmpty()) {
            m_typedError.clear();
            m_typedField->setError(QString());
        }
    });
    addRow->addWidget(m_typedField, 1);
    QToolButton* add =
        iconButton(u"mailReportAddTyped"_s, u"add_circle_outline", Strings::of(u"mailrep.add_address"_s));
    add->setIcon(makeIcon(u"add_circle_outline", PaletteRole::accent));
    connect(add, &QToolButton::clicked, this, [this] { addTyped(); });
    addRow->addWidget(add, 0, Qt::AlignVCenter);
    recipientsColumn->addLayout(addRow);
    column->addWidget(section(u"mailrep.recipients"_s, recipients));

    auto* message = new QWidget;
    auto* messageColumn = bareColumn(message, 4);
    m_message = longText(u"mailReportMessage"_s, 3, 6, &mailreport::MailReportForm::message);
    messageColumn->addWidget(m_message);
    messageColumn->addWidget(styledLabel(Strings::of(u"mailrep.message_hint"_s), TextStyle::bodySmall,
                                         {.wrap = true, .tone = TextTone::muted}));
    column->addWidget(section(u"mailrep.message"_s, message));

    auto* language = new QWidget;
    auto* languageColumn = bareColumn(language, 8);
    m_language = new SelectField;
    m_language->setObjectName(u"mailReportLanguage"_s);
    connect(m_language, &SelectField::changeRequested, this, [this](const QVariant& value) {
        // The empty entry has a null value and turns into nullopt, while a chosen code is stored
        // as it is. The handler then sets the control's value itself, since the control only
        // requests changes.
        m_form.locale = value.isNull() ? std::nullopt : std::optional<QString>(value.toString());
        m_language->setValue(value);
        schedulePreview(true);
    });
    languageColumn->addWidget(m_language);
    m_ccMe = new SwitchTile(Strings::of(u"mailrep.cc_me"_s), Strings::of(u"mailrep.cc_me_hint"_s));
    m_ccMe->setObjectName(u"mailReportCcMe"_s);
    connect(m_ccMe, &SwitchTile::toggleRequested, this, [this](bool wanted) {
        // No preview is asked for; only the footer is drawn again.
        m_form.ccMe = wanted;
        m_ccMe->setValue(wanted);
        showFooter();
    });
    languageColumn->addWidget(m_ccMe);
    column->addWidget(section(u"mailrep.language"_s, language));
    column->addStretch();
    return form;
}

// Made again on each choice, as a card's frame is fixed when it is built. Cards fill two columns
// row by row: the fifth has at = 4 and lands in row 2, column 0.
void MailReportDialog::fillTemplateCards()
{
    clearLayout(m_cards);
    auto* grid = static_cast<QGridLayout*>(m_cards->layout());
    int at = 0;
    for (const Json& def : m_form.templates()) {
        const QString key = mailWord(def, "key");
        const Json* available = json::at(def, "available");
        const bool offered = !(available && available->is_boolean() && !available->get<bool>());
        QPointer<MailReportDialog> self(this);
        // The closure has its own copy of the key. chooseTemplate takes it by reference and
        // rebuilds the cards while the click is still being handled, and the string outlives that
        // because the old card is deleted later.
        auto* card = new MailTemplateCard(def, key == m_form.templateKey(), offered && !m_sending, [self, key] {
            if (self && !self->m_sending)
                self->chooseTemplate(key);
        });
        grid->addWidget(card, at / 2, at % 2);
        ++at;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    m_cards->setVisible(at > 0);
}

void MailReportDialog::chooseTemplate(const QString& key) { selectTemplate(key, false); }

// The form takes the new template first, since the cards and parameters are then drawn from its
// state. Filling runs under m_filling, so the switch causes one preview, however many fields are
// set.
void MailReportDialog::selectTemplate(const QString& key, bool initial)
{
    m_form.selectTemplate(key, initial);
    m_filling = true;
    fillTemplateCards();
    fillParams();
    m_filling = false;
    schedulePreview(true);
}

// Ties a line edit to one string of the form, named by a pointer to member. The text is set before
// the connection is made, so the first fill neither writes back nor schedules a preview. Later
// changes always reach the form; m_filling withholds only the preview.
QLineEdit* MailReportDialog::keepTyping(FormField* field, QString mailreport::MailReportForm::*kept, int max)
{
    field->edit()->setMaxLength(max);
    field->edit()->setText(m_form.*kept);
    connect(field->edit(), &QLineEdit::textChanged, this, [this, kept](const QString& text) {
        m_form.*kept = text;
        if (!m_filling)
            schedulePreview(false);
    });
    return field->edit();
}

// The multi-line counterpart of keepTyping. The box's height stays between minLines and maxLines
// of text plus 16 pixels: with a line spacing of 16, the message's 3 to 6 lines give 64 to 112.
QPlainTextEdit* MailReportDialog::longText(const QString& name, int minLines, int maxLines,
                                           QString mailreport::MailReportForm::*kept)
{
    auto* edit = new QPlainTextEdit;
    edit->setObjectName(name);
    // Tab goes on to the next control instead of being typed into the text, so the keyboard is not
    // caught in the box.
    edit->setTabChangesFocus(true);
    const int line = QFontMetrics(edit->font()).lineSpacing();
    edit->setMinimumHeight(line * minLines + 16);
    edit->setMaximumHeight(line * maxLines + 16);
    edit->setPlainText(m_form.*kept);
    auto* limit = new PlainTextLimit(edit, kTextMax);
    connect(edit, &QPlainTextEdit::textChanged, this, [this, edit, kept, limit] {
        if (limit->cut())
            return;
        const QString text = edit->toPlainText();
        m_form.*kept = text;
        if (!m_filling)
            schedulePreview(false);
    });
    return edit;
}

// A two- or three-way choice stored under one parameter. When the form holds no value the fallback
// is only displayed: with "side" unset, "both" appears chosen but the form's parameters stay as
// they were until the user picks something.
SegmentedControl* MailReportDialog::paramChoice(const QString& name, const std::string& param, const QString& fallback,
                                                QList<Segment> segments)
{
    auto* choice = new SegmentedControl;
    choice->setObjectName(name);
    choice->setSegments(std::move(segments));
    const QString stored = mailWord(m_form.params(), param);
    choice->setValue(stored.isEmpty() ? fallback : stored);
    connect(choice, &SegmentedControl::changeRequested, this, [this, choice, param](const QVariant& value) {
        m_form.setParam(param, json::toUtf8(value.toString()));
        choice->setValue(value);
        schedulePreview(true);
    });
    return choice;
}

void MailReportDialog::fillParams()
{
    // Made again for every template and every day chosen: the keyboard stays on the control it
    // was on (the day's button once its picker closes), rather than going to the dialog.
    const FocusKeep keep(m_focus, this, {m_params});
    // The old fields live on until the event loop deletes them, but the pointers to them are
    // dropped at once below and set again only by the branch that makes such a field.
    clearLayout(m_params);
    m_paymentRef = nullptr;
    m_subject = nullptr;
    m_body = nullptr;
    auto* column = static_cast<QVBoxLayout*>(m_params->layout());
    const QString key = m_form.templateKey();
    const Json& params = m_form.params();
    QPointer<MailReportDialog> self(this);

    const auto fieldLabel = [](const QString& textKey) {
        QLabel* label = textLabel(Strings::of(textKey));
        label->setFont(TextStyles::labelMedium());
        return label;
    };
    const auto addSwitch = [&](bool on) {
        auto* tile = new SwitchTile(Strings::of(u"mailrep.attach_pdf"_s));
        tile->setObjectName(u"mailReportAttachPdf"_s);
        tile->setValue(on);
        connect(tile, &SwitchTile::toggleRequested, this, [this, tile](bool wanted) {
            m_form.setParam("attach_pdf", wanted);
            tile->setValue(wanted);
            schedulePreview(true);
        });
        column->addWidget(tile);
    };
    const auto addPeriod = [&] {
        column->addWidget(fieldLabel(u"mailrep.period"_s));
        auto* periods = new SelectField;
        periods->setObjectName(u"mailReportPeriod"_s);
        QList<SelectItem> items;
        for (const Json& period : m_form.vatPeriods())
            items.append(mailItem(mailreport::periodValue(period), mailreport::periodLabel(period)));
        periods->setItems(items);
        const QString chosen = m_form.periodChoice();
        // A stored period that the service no longer lists leaves the field without a value, so it
        // does not display one that cannot be picked.
        const bool listed =
            std::any_of(items.begin(), items.end(), [&](const SelectItem& i) { return i.value == chosen; });
        periods->setValue(listed ? QVariant(chosen) : QVariant());
        connect(periods, &SelectField::changeRequested, this, [this, periods](const QVariant& value) {
            m_form.setPeriod(value.toString());
            periods->setValue(value);
            schedulePreview(true);
        });
        column->addWidget(periods);
    };
    const auto addReference = [&] {
        auto* field = new FormField(u"mailReportPaymentRef"_s);
        field->setLabel(Strings::of(u"mailrep.payment_reference"_s));
        field->setNote(Strings::of(u"mailrep.payment_reference_hint"_s));
        m_paymentRef = keepTyping(field, &mailreport::MailReportForm::paymentReference, kReferenceMax);
        column->addWidget(field);
    };

    // The key decides which controls are laid out. An unknown key adds none, and the holder is
    // then hidden at the end. The controls show the form's stored values, so a rebuild loses
    // nothing already chosen.
    if (key == u"vat_summary"_s) {
        addPeriod();
        const Json* attach = json::at(params, "attach_pdf");
        // Here the PDF is attached only on an explicit true, while annual_accounts below starts
        // attached and needs an explicit false to turn it off. With "attach_pdf" missing, the
        // switch shows off for this template and on for that one.
        addSwitch(attach && attach->is_boolean() && attach->get<bool>());
        addReference();
    } else if (key == u"vat_reminder"_s) {
        addPeriod();
        addReference();
    } else if (key == u"annual_accounts"_s) {
        column->addWidget(fieldLabel(u"mailrep.fiscal_year"_s));
        auto* years = new SelectField;
        years->setObjectName(u"mailReportFiscalYear"_s);
        QList<SelectItem> items;
        for (const Json& year : m_form.fiscalYears())
            items.append(mailItem(qlonglong(json::int_(json::at(year, "id"))), mailreport::fiscalYearLabel(year)));
        years->setItems(items);
        const Json* stored = json::at(params, "fiscal_year_id");
        // The stored id is wrapped as qlonglong like the items' values above, so the field can
        // match it to its entry. No stored id leaves the field empty.
        years->setValue(json::absent(stored) ? QVariant() : QVariant(qlonglong(json::int_(stored))));
        connect(years, &SelectField::changeRequested, this, [this, years](const QVariant& value) {
            m_form.setParam("fiscal_year_id", std::int64_t(value.toLongLong()));
            years->setValue(value);
            schedulePreview(true);
        });
        column->addWidget(years);
        const Json* attach = json::at(params, "attach_pdf");
        addSwitch(!(attach && attach->is_boolean() && !attach->get<bool>()));
    } else if (key == u"documents"_s) {
        const Json* ids = json::at(params, "document_ids");
        // A missing value, or one that is not an array, counts as no documents and gives the muted
        // line.
        const std::size_t count = ids && ids->is_array() ? ids->size() : 0;
        QLabel* line = count == 0 ? styledLabel(Strings::of(u"mailrep.documents_none"_s), TextStyle::bodySmall,
                                                {.wrap = true, .tone = TextTone::muted})
                                  : textLabel(Strings::plural(u"mailrep.documents_selected"_s, count,
                                                              {{u"count"_s, QString::number(count)}}));
        line->setObjectName(u"mailReportDocuments"_s);
        column->addWidget(line);
        column->addWidget(paramChoice(
            u"mailReportDelivery"_s, "delivery", u"attachments"_s,
            {mailSegment(u"attachments"_s, Strings::of(u"mailrep.delivery_attachments"_s),
                         makeIcon(u"attach_file", PaletteRole::ink)),
             mailSegment(u"link"_s, Strings::of(u"mailrep.delivery_link"_s), makeIcon(u"link", PaletteRole::ink))}));
    } else if (key == u"unpaid"_s) {
        column->addWidget(paramChoice(u"mailReportSide"_s, "side", u"both"_s,
                                      {mailSegment(u"both"_s, Strings::of(u"mailrep.side_both"_s)),
                                       mailSegment(u"receivables"_s, Strings::of(u"mailrep.side_receivables"_s)),
                                       mailSegment(u"payables"_s, Strings::of(u"mailrep.side_payables"_s))}));
        // The user's day, not the machine's: the shell's session says their zone.
        const QDate today = mailreport::todayOf(Session::zoneOf(AppShell::sessionOf(this)), nowFrom(m_timing.now));
        QPushButton* date = makeButton(u"mailReportAsOf"_s, ButtonVariant::Outlined);
        date->setIcon(makeIcon(u"calendar_today", PaletteRole::accent));
        // The button shows the day as dd/MM/yyyy, while the parameter is stored as yyyy-MM-dd: 5
        // March 2024 reads 05/03/2024 here and goes into "as_of" as 2024-03-05.
        date->setText(Strings::of(u"mailrep.as_of"_s) + u' ' + m_form.asOf(today).toString(u"dd/MM/yyyy"_s));
        connect(date, &QPushButton::clicked, this, [self, today] {
            if (!self)
                return;
            launch(
                [self, today]() -> QCoro::Task<void> {
                    DatePickerOptions options;
                    options.firstDate = QDate(2000, 1, 1);
                    options.lastDate = today.addDays(366);
                    const QDate shown = self->m_form.asOf(today);
                    const std::optional<QDate> picked = co_await showDatePicker(self, shown, options);
                    // The picker may outlive the dialog, and closing it without a choice gives no
                    // date; in either case nothing changes.
                    if (!self || !picked)
                        co_return;
                    self->m_form.setParam("as_of", json::toUtf8(picked->toString(u"yyyy-MM-dd"_s)));
                    // The button's text is set when it is made, so the parameters are rebuilt to
                    // show the new day. The flag keeps the rebuild from scheduling previews of its
                    // own ahead of the one asked for below.
                    self->m_filling = true;
                    self->fillParams();
                    self->m_filling = false;
                    self->schedulePreview(true);
                },
                u"mail report date"_s);
        });
        column->addWidget(date, 0, Qt::AlignLeft);
    } else if (key == u"custom"_s) {
        auto* subject = new FormField(u"mailReportSubject"_s);
        subject->setLabel(Strings::of(u"mailrep.subject"_s));
        m_subject = keepTyping(subject, &mailreport::MailReportForm::subject, kSubjectMax);
        column->addWidget(subject);
        column->addWidget(fieldLabel(u"mailrep.body"_s));
        m_body = longText(u"mailReportBody"_s, 5, 12, &mailreport::MailReportForm::body);
        column->addWidget(m_body);
    }
    // The new controls have to be visible before `keep` goes out of scope at the end of the
    // method, since a widget still hidden cannot take the keyboard.
    showAddedNow(column);
    m_params->setVisible(column->count() > 0);
}

// One row per recipient, with a tick box tied to the form's selection. The id is kept twice: as
// the row's property, by which applySearch finds the recipient, and in the box's object name, from
// which tickRecipient and addTyped work.
void MailReportDialog::fillRecipientList()
{
    clearLayout(m_recipientRows);
    auto* column = static_cast<QVBoxLayout*>(m_recipientRows->layout());
    for (const Json& recipient : m_form.recipients()) {
        const QString id = mailWord(recipient, "id");
        auto* row = new QWidget;
        row->setObjectName(u"mailRecipientRow"_s);
        row->setProperty("recipientId", id);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(8);
        auto* box = new QCheckBox;
        box->setObjectName(u"mailRecipient_"_s + id);
        box->setChecked(m_form.isSelected(id));
        // Connected after the box has its first state, so filling the list does not count as
        // ticking. The flag covers later changes made by code.
        connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
            if (!m_filling)
                tickRecipient(id, on);
        });
        line->addWidget(box);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new ElidedLabel(QString());
        name->setTextFormat(Qt::PlainText);
        name->setFullText(mailWord(recipient, "name"));
        texts->addWidget(name);
        auto* email = new ElidedLabel(QString());
        email->setTextFormat(Qt::PlainText);
        email->setFullText(mailWord(recipient, "email"));
        email->setFont(TextStyles::bodySmall());
        setTextTone(email, TextTone::muted);
        texts->addWidget(email);
        line->addLayout(texts, 1);
        const Json* group = json::at(recipient, "group");
        const QString pill = Strings::of(mailreport::groupLabelKey(group ? *group : Json())) + u" · "_s
                             + mailWord(recipient, "role_label");
        line->addWidget(new StatusBadge(pill, PaletteRole::inkMuted));
        column->addWidget(row);
    }
    applySearch();
}

// Runs on each change of the search text and after the rows are made. The line saying nobody was
// found appears when no recipient matches, which includes an empty list.
void MailReportDialog::applySearch()
{
    int shown = 0;
    const QString search = m_search->text();
    const std::vector<Json>& recipients = m_form.recipients();
    const QList<QWidget*> rows = m_recipientRows->findChildren<QWidget*>(u"mailRecipientRow"_s);
    for (QWidget* row : rows) {
        const QString id = row->property("recipientId").toString();
        // A row carries only its id, so the recipient is looked up again in the form. An id the
        // form does not know counts as no match.
        const auto found =
            std::find_if(recipients.begin(), recipients.end(), [&](const Json& r) { return mailWord(r, "id") == id; });
        const bool match = found != recipients.end() && mailreport::recipientMatches(search, *found);
        row->setVisible(match && !row->property("leaving").toBool());
        shown += match ? 1 : 0;
    }
    m_noRecipients->setVisible(shown == 0);
}

// Reached both from a tick box and from the cross of a chip, so it brings everything that shows
// the selection in line: the box, the chips and the footer. The preview waits for the typing
// delay, which lets several ticks in a row end in one request.
void MailReportDialog::tickRecipient(const QString& id, bool on)
{
    m_form.setSelected(id, on);
    // Setting the box fires toggled, which would call this method again; the flag stops that.
    m_filling = true;
    if (auto* box = m_recipientRows->findChild<QCheckBox*>(u"mailRecipient_"_s + id))
        box->setChecked(on);
    m_filling = false;
    fillChips();
    showFooter();
    schedulePreview(false);
}

void MailReportDialog::fillChips()
{
    // A chip taken away from the keyboard hands it to the cross of the chip now in its place, of
    // the chip now last, or to the search below once none is left: the chips made again left
    // it on the dialog.
    int crossAt = -1;
    // Notes the position of the chip that has the keyboard before the chips are discarded. It
    // stays at -1 when the keyboard is elsewhere, and the method then ends without moving it.
    if (QWidget* focused = QApplication::focusWidget(); focused && m_chips->isAncestorOf(focused)) {
        for (int i = 0; i < m_chips->layout()->count(); ++i)
            if (QWidget* chip = m_chips->layout()->itemAt(i)->widget(); chip && chip->isAncestorOf(focused))
                crossAt = i;
        focused->clearFocus();
    }
    clearLayout(m_chips);
    QPointer<MailReportDialog> self(this);
    int count = 0;
    // Listed recipients come first, in the service's order and not the order of ticking, followed
    // by the typed addresses.
    for (const Json& recipient : m_form.recipients()) {
        const QString id = mailWord(recipient, "id");
        if (!m_form.isSelected(id))
            continue;
        m_chips->layout()->addWidget(
            recipientChip(u"mailChip_"_s + id, u"person", mailWord(recipient, "name"), [self, id] {
                if (self)
                    self->tickRecipient(id, false);
            }));
        ++count;
    }
    for (const QString& address : m_form.typed()) {
        m_chips->layout()->addWidget(recipientChip(u"mailTypedChip"_s, u"alternate_email", address, [self, address] {
            if (!self)
                return;
            self->m_form.removeTyped(address);
            self->fillChips();
            self->showFooter();
        }));
        ++count;
    }
    m_chips->setVisible(count > 0);
    if (crossAt < 0 || QApplication::focusWidget())
        return;
    showAddedNow(m_chips->layout());
    // The old position is capped at the last chip: removing the third of three gives crossAt 2 and
    // count 2, so the keyboard goes to position 1. The cross is the chip's only tool button, which
    // is why the search below needs no name.
    QWidget* chip = count > 0 ? m_chips->layout()->itemAt(std::min(crossAt, count - 1))->widget() : nullptr;
    QToolButton* cross = chip ? chip->findChild<QToolButton*>() : nullptr;
    if (cross)
        cross->setFocus(Qt::OtherFocusReason);
    else
        m_search->setFocus(Qt::OtherFocusReason);
}

// The form decides whether the address is acceptable. A refusal without a text changes nothing on
// screen: the typed words stay, and so does any error already shown.
void MailReportDialog::addTyped()
{
    const mailreport::TypedOutcome outcome = m_form.addTyped(m_typedField->edit()->text());
    if (outcome.accepted) {
        m_typedField->edit()->clear();
        m_typedError.clear();
        m_typedField->setError(QString());
        m_filling = true;
        // All boxes are read again from the form, in case taking the address changed the
        // selection. The id is what follows the prefix in the box's name: "mailRecipient_42" gives
        // "42".
        for (QCheckBox* box : m_recipientRows->findChildren<QCheckBox*>())
            box->setChecked(m_form.isSelected(box->objectName().mid(QStringLiteral("mailRecipient_").size())));
        m_filling = false;
        fillChips();
        showFooter();
    } else if (!outcome.errorText.isEmpty()) {
        m_typedError = outcome.errorText;
        m_typedField->setError(m_typedError);
    }
}

// ---- preview -------------------------------------------------------------------------------------

QWidget* MailReportDialog::buildPreviewPane()
{
    // Builds the pane with its widgets for all states at once; showPreview then hides and shows
    // them. The state line and the text box have the same stretch, as one takes the other's place.
    auto* pane = new MailGround(PaletteRole::surfaceAlt);
    pane->setObjectName(u"mailReportPreview"_s);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    auto* header = new QHBoxLayout;
    QLabel* title = textLabel(Strings::of(u"mailrep.preview"_s));
    title->setFont(TextStyles::titleSmall());
    header->addWidget(title);
    m_previewSpinner = new Spinner(14);
    m_previewSpinner->setObjectName(u"mailReportPreviewSpinner"_s);
    m_previewSpinner->hide();
    header->addWidget(m_previewSpinner);
    header->addStretch();
    m_refresh = iconButton(u"mailReportRefresh"_s, u"refresh", Strings::of(u"mailrep.refresh"_s));
    connect(m_refresh, &QToolButton::clicked, this, [this] { schedulePreview(true); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_previewSubject = textLabel(QString());
    m_previewSubject->setObjectName(u"mailReportPreviewSubject"_s);
    m_previewSubject->setFont(TextStyles::titleSmall());
    m_previewSubject->setWordWrap(true);
    // Two lines at most, so a long subject cannot push the text out of the pane.
    m_previewSubject->setMaximumHeight(QFontMetrics(m_previewSubject->font()).lineSpacing() * 2);
    column->addWidget(m_previewSubject);
    m_previewExtras = new QWidget;
    m_previewExtras->setObjectName(u"mailReportPreviewExtras"_s);
    bareColumn(m_previewExtras, 4); // showPreview lays the attachments and warnings in it
    column->addWidget(m_previewExtras);
    m_previewState = textLabel(QString());
    m_previewState->setObjectName(u"mailReportPreviewState"_s);
    m_previewState->setWordWrap(true);
    column->addWidget(m_previewState, 1);
    m_previewNote = styledLabel(Strings::of(u"mailrep.preview_text_only"_s), TextStyle::bodySmall,
                                {.wrap = true, .tone = TextTone::muted});
    m_previewNote->setObjectName(u"mailReportPreviewNote"_s);
    column->addWidget(m_previewNote);
    m_previewText = new QPlainTextEdit;
    m_previewText->setObjectName(u"mailReportPreviewText"_s);
    m_previewText->setReadOnly(true);
    m_previewText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_previewText->setFont(TextStyles::mono(0));
    m_previewText->setFrameShape(QFrame::NoFrame);
    column->addWidget(m_previewText, 1);
    // Comes last because it touches nearly all the widgets made above.
    showPreview();
    return pane;
}

// The common entry for anything that changes the mail's content. Each call cancels the one still
// waiting, so a burst of typing ends in a single request after the last key. An immediate call
// goes through the timer too, only with the delay meant for choices.
void MailReportDialog::schedulePreview(bool immediate)
{
    if (m_loading || m_loadError)
        return;
    m_previewTimer->cancel();
    // With a required parameter missing there is nothing to ask the service: the earlier preview
    // is dropped, and the pane says what is needed.
    if (!m_form.paramsReady()) {
        m_previewData.reset();
        m_previewError.reset();
        m_previewLoading = false;
        showPreview();
        return;
    }
    QPointer<MailReportDialog> self(this);
    m_previewTimer->start(
        std::chrono::milliseconds(immediate ? mailreport::kChoiceDelayMs : mailreport::kTypingDelayMs), [self] {
            if (self)
                self->runStep(&MailReportDialog::refreshPreview, u"mail report preview"_s);
        });
}

QCoro::Task<void> MailReportDialog::refreshPreview()
{
    // No template means nothing to preview; leaving here also keeps the sequence number and the
    // spinner untouched.
    if (m_form.templateKey().isEmpty())
        co_return;
    QPointer<MailReportDialog> self(this);
    // Numbers the request so that a late answer can be recognised. If request 3 is still out when
    // 4 starts, m_previewSeq is 4 and the answer to 3 is dropped, whether it arrives before or
    // after that of 4.
    const int seq = ++m_previewSeq;
    m_previewLoading = true;
    // Only the error is cleared. Earlier preview data stays on view beside the spinner until the
    // new answer replaces it, so the pane does not go blank at each change.
    m_previewError.reset();
    showPreview();
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    Json body = m_form.requestBody(false);
    QCoro::Task<MailFetch> asked = settled(api.mailReports().mailReportPreview(token, std::move(body)));
    MailFetch fetched = co_await std::move(asked);
    if (!self)
        co_return;
    if (seq != m_previewSeq) {
        // A later request is on its way: only its answer shows.
        ++m_overtaken;
        qCDebug(lcUi).noquote() << "mail report preview overtaken" << seq;
        co_return;
    }
    // Lowered only for the latest request; an overtaken one has left above, so the spinner keeps
    // turning for the one still awaited.
    m_previewLoading = false;
    if (fetched.refused)
        m_previewError = mailreport::previewRefusalText(*fetched.refused);
    else if (fetched.failure)
        m_previewError = *fetched.failure;
    else
        m_previewData = std::move(fetched.answer);
    qCDebug(lcUi).noquote() << "mail report preview" << (m_previewError ? "failed" : "shown") << seq;
    showPreview();
}

// Draws the pane from m_previewData, m_previewError and m_previewLoading, and can be called at any
// time. An error takes the place of the text even when older data is held; without either, the
// state line says what is awaited.
void MailReportDialog::showPreview()
{
    m_previewSpinner->setVisible(m_previewLoading);
    // Turned off while the preview comes: pressed from the keyboard, it keeps the keyboard.
    setEnabledKeepingFocus(m_refresh, !m_previewLoading);
    clearLayout(m_previewExtras);
    if (m_previewData) {
        m_previewSubject->setText(mailWord(*m_previewData, "subject"));
        m_previewSubject->show();
        // Attachments and warnings are each capped at kMaxChips.
        const QStringList attachments =
            mailreport::textsOf(json::at(*m_previewData, "attachments"), mailreport::kMaxChips);
        if (!attachments.isEmpty()) {
            auto* chips = new QWidget;
            chips->setObjectName(u"mailReportAttachments"_s);
            auto* flow = new FlowLayout(6, chips);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const QString& name : attachments)
                flow->addWidget(
                    new StatusBadge(name, PaletteRole::accent, makeIcon(u"attach_file", PaletteRole::accent)));
            m_previewExtras->layout()->addWidget(chips);
        }
        for (const QString& warning :
             mailreport::textsOf(json::at(*m_previewData, "warnings"), mailreport::kMaxChips)) {
            auto* line = new ToneLabel([] { return Palette::current().warning(); });
            line->setObjectName(u"mailReportWarning"_s);
            line->setText(warning);
            m_previewExtras->layout()->addWidget(line);
        }
    } else {
        m_previewSubject->hide();
    }
    m_previewExtras->setVisible(m_previewExtras->layout()->count() > 0);

    if (m_previewError) {
        m_previewState->setText(Strings::of(u"mailrep.preview_error"_s, {{u"error"_s, *m_previewError}}));
        m_previewState->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextTone(m_previewState, TextTone::error);
        m_previewState->show();
        m_previewNote->hide();
        m_previewText->hide();
    } else if (!m_previewData) {
        // While the dialog itself is loading no template is chosen yet, so readiness alone would
        // wrongly ask the user for required fields; m_loading keeps the loading text instead.
        m_previewState->setText(
            Strings::of(m_form.paramsReady() || m_loading ? u"mailrep.preview_loading"_s : u"mailrep.required"_s));
        m_previewState->setAlignment(Qt::AlignCenter);
        setTextTone(m_previewState, TextTone::muted);
        m_previewState->show();
        m_previewNote->hide();
        m_previewText->hide();
    } else {
        m_previewState->hide();
        m_previewNote->show();
        m_previewText->setPlainText(mailWord(*m_previewData, "text"));
        m_previewText->show();
    }
}

// ---- footer and sending ----------------------------------------------------------------------------

void MailReportDialog::showFooter()
{
    // A send error takes the place of the recipient count, and stays until setSending(true) clears
    // it at the start of the next send.
    if (m_sendError) {
        m_footerText->setText(*m_sendError);
        // Three lines at most of the service's messages.
        m_footerText->setMaximumHeight(QFontMetrics(m_footerText->font()).lineSpacing() * 3);
        setTextTone(m_footerText, TextTone::error);
    } else {
        m_footerText->setText(Strings::plural(u"mailrep.recipients_count"_s, m_form.recipientCount(),
                                              {{u"count"_s, QString::number(m_form.recipientCount())}}));
        setTextTone(m_footerText, TextTone::muted);
    }
    // Turned off while the mail leaves: a send refused gives the keyboard back to it.
    setEnabledKeepingFocus(m_send, !m_sending && !m_loading && m_form.canSend());
}

void MailReportDialog::confirmAndSend() { runStep(&MailReportDialog::runConfirmAndSend, u"mail report send"_s); }

QCoro::Task<void> MailReportDialog::runConfirmAndSend()
{
    // m_confirming covers the time the confirmation is open and m_sending the time the mail is
    // leaving, so a second press cannot open another confirmation or send twice.
    if (m_sending || m_confirming)
        co_return;
    if (m_form.selected().isEmpty() && m_form.typed().isEmpty()) {
        m_sendError = Strings::of(u"mailrep.choose_recipient"_s);
        showFooter();
        co_return;
    }
    if (!m_form.paramsReady()) {
        m_sendError = Strings::of(u"mailrep.required"_s);
        showFooter();
        co_return;
    }
    // The confirmation is shown by the navigator the dialog sits in; without one nothing is sent.
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    QPointer<MailReportDialog> self(this);
    const QString count = QString::number(m_form.recipientCount());
    auto* confirm = new AlertDialog;
    confirm->setObjectName(u"mailReportConfirm"_s);
    confirm->setTone(DialogTone::neutral);
    confirm->setIcon(makeIcon(u"outgoing_mail", PaletteRole::accent));
    confirm->setTitle(Strings::plural(u"mailrep.confirm_title"_s, m_form.recipientCount(), {{u"count"_s, count}}));
    auto* body = new QWidget;
    body->setFixedWidth(kConfirmWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    QLabel* sentence = textLabel(Strings::of(u"mailrep.confirm_body"_s, {{u"template"_s, m_form.templateLabel()}}));
    sentence->setWordWrap(true);
    column->addWidget(sentence);
    auto* lines = new QWidget;
    auto* linesColumn = bareColumn(lines, 2);
    // The copy to the user is a line of its own, as it is a switch of the form and is added here
    // to the form's confirmation lines.
    QStringList shown = m_form.confirmationLines();
    if (m_form.ccMe)
        shown.append(Strings::of(u"mailrep.cc_me"_s));
    for (const QString& line : shown) {
        QLabel* label = textLabel(line);
        label->setObjectName(u"mailReportConfirmLine"_s);
        label->setFont(TextStyles::bodySmall());
        linesColumn->addWidget(label);
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMaximumHeight(kRecipientListMax);
    scroll->setWidget(lines);
    column->addWidget(scroll);
    confirm->setContent(body);
    confirm->addAnswer(Strings::of(u"common.cancel"_s), u"mailReportConfirmCancel"_s, false, QVariant(false));
    QPushButton* go =
        confirm->addAnswer(Strings::of(u"mailrep.confirm_send"_s), u"mailReportConfirmSend"_s, true, QVariant(true));
    go->setIcon(makeIcon(u"send", PaletteRole::onAccent));
    DialogOptions options;
    options.name = u"mailReportConfirm"_s;
    // Raised only once all the early returns are passed, so none of them can leave it set and
    // block later sends.
    m_confirming = true;
    const std::optional<QVariant> answer = co_await nav->showDialog(confirm, options);
    // The confirmation may end because the dialog beneath it went away, so the check comes before
    // the flag is lowered.
    if (!self)
        co_return;
    m_confirming = false;
    // A confirmation closed without an answer gives no value and counts as a refusal. Nothing
    // follows send() here because it may have closed the dialog.
    if (answer && answer->toBool())
        co_await send();
}

QCoro::Task<void> MailReportDialog::send()
{
    // Called only after a yes to the confirmation. The body is built before the wait, so the
    // request carries the form as it stood at that moment.
    QPointer<MailReportDialog> self(this);
    setSending(true);
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    Json body = m_form.requestBody(true);
    QCoro::Task<MailFetch> asked = settled(api.mailReports().mailReportSend(token, std::move(body)));
    MailFetch fetched = co_await std::move(asked);
    if (!self)
        co_return;
    if (!fetched.refused && !fetched.failure) {
        // Stored before closeWith(true), which puts it in the route's result. m_sending stays
        // raised on this path, so nothing more can be sent from a dialog that is closing.
        m_outcome = mailreport::sendOutcome(fetched.answer);
        qCDebug(lcUi).noquote() << "mail report sent" << (m_outcome.partial ? "partly" : "");
        closeWith(true);
        co_return;
    }
    // Unlocks the dialog first, then sets the error and draws the footer again, so the user can
    // correct the form and retry with everything still in place.
    setSending(false);
    m_sendError = fetched.refused ? mailreport::sendRefusalText(*fetched.refused) : fetched.failure.value_or(QString());
    qCDebug(lcUi).noquote() << "mail report refused";
    showFooter();
}

// Locks or unlocks the ways out of the dialog and the send button around a send. Starting also
// clears the previous error; ending does not, and leaves it to send() to set a new one.
void MailReportDialog::setSending(bool on)
{
    m_sending = on;
    if (on)
        m_sendError.reset();
    setEnabledKeepingFocus(m_close, !on);
    setEnabledKeepingFocus(m_cancel, !on);
    m_send->setText(Strings::of(on ? u"mailrep.sending"_s : u"mailrep.send"_s));
    m_send->setIcon(on ? QIcon() : makeIcon(u"send", PaletteRole::onAccent));
    m_sendSpinner->setVisible(on);
    for (QWidget* card : m_cards->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        card->setEnabled(!on);
    showFooter();
}

void MailReportDialog::closeWith(bool sent)
{
    // Stops a waiting preview even when there is no route to close, so no request goes out for a
    // dialog on its way out.
    m_previewTimer->cancel();
    if (!m_route)
        return;
    if (!sent) {
        m_route->close(QVariant(false));
        return;
    }
    // The type of the result tells the two endings apart: a map means sent, a plain false means
    // given up. showMailReport tests for the map and reads these two keys.
    QVariantMap value;
    value[u"text"_s] = m_outcome.text;
    value[u"partial"_s] = m_outcome.partial;
    m_route->close(QVariant(value));
}

// ---- history -------------------------------------------------------------------------------------

QCoro::Task<void> MailReportDialog::loadHistory()
{
    QPointer<MailReportDialog> self(this);
    // Has to precede showHistory(), which discards the error box together with the retry button
    // that may have the keyboard.
    const bool retried = letRetryGo(m_historyPage);
    m_historyError.reset();
    m_historyLoading = true;
    showHistory();
    ApiClient& api = m_api;
    const DossierToken token = m_company.token();
    QCoro::Task<MailFetch> asked = settled(api.mailReports().mailReportHistory(token));
    MailFetch fetched = co_await std::move(asked);
    if (!self)
        co_return;
    // Lowered in both endings. After a failure m_history is still unset, and that is what lets
    // showTab load again when the tab is next opened.
    m_historyLoading = false;
    if (fetched.refused || fetched.failure)
        m_historyError = loadFailureOf(fetched);
    else
        m_history = mailreport::historyEntries(fetched.answer);
    showHistory();
    if (retried)
        handRetryOn(m_historyPage);
}

// Rebuilds the whole page from the state, in this order: the error, the spinner while m_history is
// unset, the note for an empty history, then the list. An unset m_history means not loaded, while
// an empty one means the service had no entries.
void MailReportDialog::showHistory()
{
    clearLayout(m_historyPage);
    QLayout* page = m_historyPage->layout();
    if (m_historyError) {
        QPointer<MailReportDialog> self(this);
        page->addWidget(errorBox(Strings::of(u"mailrep.loading_error"_s, {{u"error"_s, *m_historyError}}), [self] {
            if (self)
                self->runStep(&MailReportDialog::loadHistory, u"mail report history"_s);
        }));
        return;
    }
    if (!m_history) {
        auto* holder = new QWidget;
        auto* column = new QVBoxLayout(holder);
        auto* spinner = new Spinner(28);
        spinner->setObjectName(u"mailReportHistoryLoading"_s);
        column->addWidget(spinner, 0, Qt::AlignCenter);
        page->addWidget(holder);
        return;
    }
    if (m_history->empty()) {
        QLabel* empty = styledLabel(Strings::of(u"mailrep.history_empty"_s), TextStyle::bodySmall,
                                    {.wrap = true, .tone = TextTone::muted});
        empty->setObjectName(u"mailReportHistoryEmpty"_s);
        empty->setAlignment(Qt::AlignCenter);
        page->addWidget(empty);
        return;
    }
    auto* list = new QWidget;
    list->setObjectName(u"mailReportHistoryList"_s);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(8);
    // The dialog opens over the window: its times are those of the shell's user.
    const QString zone = Session::zoneOf(AppShell::sessionOf(this));
    for (const Json& entry : *m_history) {
        // The form's templates are passed in along with the entry and the user's zone; the line
        // comes back with its texts, icon and tone ready to show.
        const mailreport::HistoryLine line = mailreport::historyLine(entry, m_form.templates(), zone);
        auto* card = new MailHistoryCard;
        card->setObjectName(u"mailReportHistoryCard"_s);
        auto* inside = new QVBoxLayout(card);
        inside->setContentsMargins(14, 12, 14, 12);
        inside->setSpacing(6);
        auto* top = new QHBoxLayout;
        top->setSpacing(8);
        auto* icon = new QLabel;
        setIconPixmap(icon, line.icon, PaletteRole::accent, IconSizes::menu);
        top->addWidget(icon);
        auto* title = new ElidedLabel(QString());
        title->setObjectName(u"mailReportHistoryTitle"_s);
        title->setTextFormat(Qt::PlainText);
        title->setFont(TextStyles::titleSmall());
        title->setFullText(line.title);
        top->addWidget(title, 1);
        // A muted status takes the grey ink whatever its tone says.
        const BadgeInk tone =
            line.statusMuted ? BadgeInk(PaletteRole::inkMuted) : BadgeInk(toneColour(line.statusTone));
        auto* status = new StatusBadge(line.statusText, tone);
        status->setObjectName(u"mailReportHistoryStatus"_s);
        top->addWidget(status);
        inside->addLayout(top);
        QLabel* meta = styledLabel(line.meta, TextStyle::bodySmall, {.wrap = true, .tone = TextTone::muted});
        meta->setObjectName(u"mailReportHistoryMeta"_s);
        inside->addWidget(meta);
        const std::vector<Json> recipients =
            mailreport::objectsOf(json::at(entry, "recipients"), mailreport::kMaxChips);
        if (!recipients.empty()) {
            auto* chips = new QWidget;
            auto* flow = new FlowLayout(6, chips);
            flow->setContentsMargins(0, 0, 0, 0);
            for (const Json& recipient : recipients) {
                // Only the word "failed" gives the error look; any other status, a missing one
                // included, is drawn as success.
                const bool failed = mailWord(recipient, "status") == u"failed"_s;
                flow->addWidget(new StatusBadge(
                    mailWord(recipient, "email"), failed ? PaletteRole::error : PaletteRole::success,
                    makeIcon(failed ? u"error" : u"check_circle", failed ? PaletteRole::error : PaletteRole::success)));
            }
            inside->addWidget(chips);
        }
        column->addWidget(card);
    }
    // Keeps a short history at the top instead of spreading its cards over the height.
    column->addStretch();
    qCDebug(lcUi).noquote() << "mail report history shown" << m_history->size();
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"mailReportHistoryScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Uses the name the list was given above, so the list must be named before this call for the
    // style rule to reach it.
    clearScrollGround(scroll, list->objectName());
    scroll->setWidget(list);
    page->addWidget(scroll);
}

// ---- the door ------------------------------------------------------------------------------------

QCoro::Task<bool> showMailReport(QWidget* context, ApiClient& api, Company company, mailreport::Opening opening,
                                 MailReportTiming timing)
{
    // The calling widget may be destroyed while the dialog is open; the pointer then turns null
    // and the message bar is skipped.
    QPointer<QWidget> host(context);
    Navigator* nav = context ? Navigator::of(context) : nullptr;
    // Without a context or a navigator no dialog opens, and the caller gets the same false as for
    // one that was cancelled.
    if (!nav)
        co_return false;
    auto* dialog = new MailReportDialog(api, std::move(company), std::move(opening), std::move(timing));
    DialogOptions options;
    // A click beside the dialog does not close it, so a half-written mail is not lost to a stray
    // click.
    options.barrierDismissible = false;
    options.name = u"MailReportDialog"_s;
    Route* route = nav->open(RouteKind::dialog, dialog, options);
    // The dialog closes itself through this route; until it is set, closeWith has nothing to close
    // and returns.
    dialog->setRoute(route);
    RouteAwaiter closed(route);
    const std::optional<QVariant> result = co_await closed;
    // Covers both a route that ended without a value and the plain false of a cancelled dialog.
    // Only a sent mail passes a map.
    if (!result || result->typeId() != QMetaType::QVariantMap)
        co_return false;
    const QVariantMap sent = result->toMap();
    // A send that reached only part of its recipients is announced in the warning colour, yet the
    // function still returns true, as some mail has gone out.
    if (host)
        MessageBar::show(host, sent.value(u"text"_s).toString(),
                         sent.value(u"partial"_s).toBool() ? kWarningBarColour : kSavedBarColour, kMailReportBarTime);
    co_return true;
}

} // namespace kv
