/*
 * Shows one company's tax preparation for one fiscal year as a page whose body is thrown away and
 * built again from the view's members. reload() puts up a spinner and starts load(), which stores
 * either an answer or a failure text; rebuild() then picks spinner, failure panel or full body
 * from those members. The controls in the body change a member or a mark and go through rebuild()
 * again, so no widget holds state of its own. Work that waits (loading, saving, printing, the
 * reset question) runs in coroutines that check through a QPointer that the view still exists
 * before they touch it again.
 */
#include "features/vat/ui/biztax_view.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDate>
#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

#include "features/vat/logic/biztax_pdf.h"
#include "features/vat/ui/vat_text_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kv_switch.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "kit/platform/print_pdf.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/tax_files.h"
#include "services/endpoints/vat.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/preferences.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kBiztaxMaxWidth = 1100;
// Compared with the width of the whole window, not of this view: 759 pixels gives the stacked
// rows, 760 the one-line rows.
constexpr int kBiztaxWideFrom = 760;
constexpr int kBiztaxCodeColumn = 56;
// Shared by the column headings in sectionCard() and the cells in valueCell(); the two line up in
// the wide layout because both take their width from here.
constexpr int kBiztaxValueColumn = 190;
// Also the blank space left at the end of the heading line, so a change here moves headings and
// tick boxes together.
constexpr int kBiztaxCheckColumn = 40;
constexpr int kBiztaxProgressHeight = 6;
constexpr std::chrono::seconds kBiztaxCopiedTime{2};
constexpr std::chrono::seconds kBiztaxErrorTime{8};

QColor biztaxMuted() { return roleColour(Palette::current(), PaletteRole::inkMuted); }

// The colour comes in by value, so setting its alpha leaves the caller's colour as it was. An
// alpha of 0.12 gives a fill that lets 88 percent of the background through.
QColor biztaxTint(QColor colour, double alpha)
{
    colour.setAlphaF(alpha);
    return colour;
}

// The switch has no default, which lets a compiler warn when a tone is added and not handled. The
// return after it gives a value outside the four cases the accent colour.
QColor biztaxToneColour(BiztaxStatusTone tone)
{
    const Palette& palette = Palette::current();
    switch (tone) {
    case BiztaxStatusTone::accent:
        return palette.accent();
    case BiztaxStatusTone::warning:
        return palette.warning();
    case BiztaxStatusTone::muted:
        return biztaxMuted();
    case BiztaxStatusTone::success:
        return palette.success();
    }
    return palette.accent();
}

// A small rounded chip: the text in its colour on the same colour, lightly tinted.
QLabel* biztaxChip(const QString& text, const QColor& colour, const QString& name)
{
    auto* chip = styledLabel(text, TextStyle::labelSmall);
    chip->setObjectName(name);
    applyStyle(chip, {StyleRule()
                          .color(colour)
                          .background(biztaxTint(colour, 0.12))
                          .radius(10)
                          .padding(u"2px 8px"_s)
                          .fontWeight(600)});
    // Maximum makes the size hint the upper limit, so a row with spare width leaves the chip as
    // wide as its text instead of stretching the tinted background.
    chip->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    return chip;
}

// The share of ticked items: a thin rounded bar.
class BiztaxProgressLine : public QWidget {
public:
    // The clamp keeps the painted bar inside the widget: 1.2 is stored as 1.0 and a negative share
    // as 0.
    explicit BiztaxProgressLine(double ratio) : m_ratio(std::clamp(ratio, 0.0, 1.0))
    {
        setObjectName(u"bzProgressBar"_s);
        setFixedHeight(kBiztaxProgressHeight);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    double ratio() const { return m_ratio; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // Half the height gives fully round ends: 6 pixels high means a radius of 3.
        const double r = height() / 2.0;
        p.setBrush(Palette::current().border());
        p.drawRoundedRect(QRectF(rect()), r, r);
        // At zero the green part is skipped and just the track shows. Otherwise it covers that
        // share of the width: 0.25 of a 200 pixel bar is 50 pixels.
        if (m_ratio > 0) {
            p.setBrush(Palette::current().success());
            p.drawRoundedRect(QRectF(0, 0, width() * m_ratio, height()), r, r);
        }
    }

private:
    double m_ratio;
};

// The colour is read from the palette when the line is made, so a theme change reaches it through
// the rebuild of the page.
QWidget* biztaxRule()
{
    auto* rule = new QWidget;
    rule->setFixedHeight(1);
    applyStyle(rule, {StyleRule().background(Palette::current().border())});
    return rule;
}

} // namespace

// m_marks is built from the members m_company and m_fiscalYear, because the parameters have
// already been moved from by then. This relies on the header declaring both members before
// m_marks; members are initialised in declaration order. The references to the client and the
// preferences are not owned and have to outlive the view.
BiztaxView::BiztaxView(ApiClient& api, Company company, FiscalYear fiscalYear, Preferences& store, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(company)), m_fiscalYear(std::move(fiscalYear)),
      m_marks(store, m_company.token(), m_fiscalYear.id)
{
    setObjectName(u"biztaxView"_s);
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    auto* back = makeButton(u"bzBack"_s, ButtonVariant::Text);
    back->setIcon(makeIcon(icon::arrowBack, PaletteRole::ink));
    connect(back, &QPushButton::clicked, this, [this] { leave(); });
    header->addWidget(back);
    m_title = weightedLabel(styledLabel(QString(), TextStyle::titleLarge), QFont::DemiBold);
    m_title->setObjectName(u"bzTitle"_s);
    header->addWidget(m_title, 1);
    auto* refresh = new QToolButton;
    refresh->setObjectName(u"bzRefresh"_s);
    refresh->setAutoRaise(true);
    refresh->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    connect(refresh, &QToolButton::clicked, this, [this] { reload(); });
    header->addWidget(refresh);
    column->addLayout(header);

    // Holds one body at a time. rebuild() takes the old one out and adds the new one here, while
    // the header above stays the same widgets for the life of the view.
    m_bodyArea = new QVBoxLayout;
    m_bodyArea->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_bodyArea, 1);
    // A language change words the header again and makes the page again from what it holds
    // (the filter and the marks are the view's, nothing typed is lost).
    AppLocale::instance().code.listen(this, [this, back, refresh](const QString&) {
        back->setToolTip(Strings::of(u"common.close"_s));
        back->setAccessibleName(Strings::of(u"common.close"_s));
        m_title->setText(Strings::of(u"bz.title"_s, {{u"fy"_s, m_fiscalYear.code}}));
        refresh->setToolTip(Strings::of(u"bz.reload"_s));
        // m_body is null until reload() at the end of the constructor has run the first rebuild().
        // A call before that point sets the header words and leaves the body alone.
        if (m_body)
            rebuild();
    });

    // The rows, notes and chips take their colours in style sheets: a theme chosen while the
    // page is open makes it again from what it holds (queued: the theme installs its fonts after
    // its palette).
    connect(
        &ThemeHub::instance(), &ThemeHub::changed, this,
        [this] {
            if (m_body)
                rebuild();
        },
        Qt::QueuedConnection);

    // Set before the first rebuild(), because the rows are laid out by it. The view may not be
    // inside its window yet, and window() is then the view itself; resizeEvent() corrects the
    // value once the real width is known.
    m_wide = wideWindow();
    reload();
}

// Without a navigator the coroutine ends before a page is created. Company and fiscal year come by
// value, so they live in the coroutine's frame and can be moved into the view; the client is
// passed on as a reference and must outlive the page.
QCoro::Task<void> BiztaxView::open(QWidget* context, ApiClient& api, Company company, FiscalYear fiscalYear)
{
    Navigator* nav = Navigator::of(context);
    if (!nav)
        co_return;
    auto* page = new BiztaxView(api, std::move(company), std::move(fiscalYear), Preferences::shared());
    (void)co_await nav->pushPage(page, u"biztax"_s);
}

// The members are set and the page is rebuilt before the request starts, so the spinner is up
// while it runs. Calling this again during a request is allowed: load() drops the answer of the
// earlier one. Filter, hide-zero choice and ticks are not touched.
void BiztaxView::reload()
{
    m_loading = true;
    m_failure.clear();
    rebuild();
    launch(load(), u"biztax preparation"_s);
}

// The answer or the failure is first kept in local variables. Members are written after the wait,
// once it is clear that the view still exists and that no later request has started.
QCoro::Task<void> BiztaxView::load()
{
    QPointer<BiztaxView> self(this);
    // Example: a first request takes number 1, a second reload takes 2. If the first answers late,
    // 1 differs from 2 and it returns without clearing m_loading, so the spinner stays until
    // request 2 is done.
    const std::int64_t generation = ++m_generation;
    std::optional<QString> failure;
    Json answer;
    try {
        answer = co_await m_api.vat().biztaxPreparation(m_company.token(), m_fiscalYear.id);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    // A newer request overtakes this one.
    if (!self || generation != m_generation)
        co_return;
    m_loading = false;
    if (failure) {
        // An earlier preparation and m_answered stay as they were when a reload fails. The failure
        // panel is shown in place of the figures, because rebuild() tests m_failure before it
        // builds the body.
        m_failure = *failure;
    } else {
        m_preparation = BiztaxPreparation::fromJson(answer);
        m_answered = true;
    }
    rebuild();
}

// Rebuilds even when the filter is the current one. The chips are checkable, so a click on the
// active chip unchecks it in Qt; the rebuild makes the chips again with the state taken from
// m_filter.
void BiztaxView::setFilter(BiztaxFilter filter)
{
    m_filter = filter;
    rebuild();
}

void BiztaxView::setHideZero(bool hide)
{
    m_hideZero = hide;
    rebuild();
}

// A tick changes the progress count, the row's fading, the reset button and possibly which rows
// pass the filter. One rebuild() brings them all in step, which is why the row is not patched in
// place.
void BiztaxView::toggle(const QString& key, std::optional<bool> value)
{
    m_marks.toggle(key, value);
    rebuild();
}

// When a copy button calls this, both arguments refer to values held by that button's click
// handler. The tick below rebuilds the page and retires the button, and the text is still needed
// for the message afterwards; that works because rebuild() deletes the old page later and not at
// once.
void BiztaxView::copy(const QString& text, const std::optional<QString>& doneKey)
{
    QGuiApplication::clipboard()->setText(text);
    // Passes true rather than flipping, so copying the same value twice leaves the item ticked.
    if (doneKey)
        toggle(*doneKey, true);
    // The message on show is dismissed first, so after several quick copies the bar names the
    // value that is on the clipboard now.
    MessageBar::hideCurrent(this);
    MessageBar::show(this, Strings::of(u"bz.copied"_s, {{u"value"_s, text}}), kNeutralBarColour, kBiztaxCopiedTime);
}

// Clears the ticks after a confirmation. Without a navigator there is nowhere to ask the question,
// so nothing is cleared.
QCoro::Task<void> BiztaxView::resetMarks()
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return;
    QPointer<BiztaxView> self(this);
    auto* dialog = new AlertDialog;
    dialog->setObjectName(u"bzResetConfirm"_s);
    dialog->setTone(DialogTone::neutral);
    dialog->setContentText(Strings::of(u"bz.reset_confirm"_s));
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(Strings::of(u"bz.reset"_s), u"confirm"_s, true, true);
    DialogOptions options;
    options.name = u"bzResetConfirm"_s;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    // Cancel answers false, confirm answers true, and a dialog closed without an answer gives an
    // empty optional. Just a real boolean true counts as consent; an answer of another type is
    // taken as no.
    const bool yes = answer && answer->typeId() == QMetaType::Bool && answer->toBool();
    // The view can be closed while the question is open, so its members are not touched before
    // self has been checked.
    if (!yes || !self)
        co_return;
    m_marks.reset();
    rebuild();
}

// The rebuild is what greys out or frees the file buttons, since progressCard() reads m_busy when
// it makes them. Ticks and filters stay usable while a file is being made.
void BiztaxView::setBusy(bool busy)
{
    m_busy = busy;
    rebuild();
}

// Takes an exception_ptr so that a catch-all handler can pass on whatever was thrown. The bar
// stays for 8 seconds, against 2 for the copied message, as there is more to read.
void BiztaxView::showFailure(std::exception_ptr failure)
{
    MessageBar::show(this, failureText(failure), kErrorBarColour, kBiztaxErrorTime);
}

// Runs one file job at a time together with savePdf(): both test and set m_busy. The check is
// needed although the buttons are disabled while busy, because the method is public and can be
// called without them.
QCoro::Task<void> BiztaxView::saveCsv()
{
    if (m_busy)
        co_return;
    QPointer<BiztaxView> self(this);
    setBusy(true);
    try {
        DownloadedFile file = co_await m_api.taxFiles().biztaxPreparationCsv(m_company.token(), m_fiscalYear.id);
        // If the page was closed during the download, the file is dropped and no save is started.
        if (self)
            co_await saveFileWithFeedback(self, file.fileName, file.bytes);
    } catch (...) {
        if (self)
            self->showFailure(std::current_exception());
    }
    // Reached after success and after a failure alike, since the handler above swallows the
    // exception. Leaving early on an error would keep the file buttons disabled.
    if (self)
        setBusy(false);
}

// Builds the PDF on this device from m_preparation, so unlike the CSV it needs an answer to have
// arrived at least once. The flag picks between the print path and the save path; the document is
// the same for both.
QCoro::Task<void> BiztaxView::savePdf(bool print)
{
    if (m_busy || !m_answered)
        co_return;
    QPointer<BiztaxView> self(this);
    setBusy(true);
    try {
        // Language, number style and date are read at the moment of the click, so the document
        // follows the preferences in force then.
        const BiztaxPdfSettings settings{.language = AppLocale::instance().code.value(),
                                         .numberStyle = AppPreferences::instance().current().numberFormat,
                                         .today = QDate::currentDate()};
        // Made before the first wait, so figures and ticks belong to the same moment. The filter
        // and the hide-zero choice are not passed: they affect the page and not the document.
        QByteArray bytes = buildBiztaxPdf(m_preparation, m_marks.keys(), settings);
        const QString name = biztaxPdfFileName(m_company.token(), m_fiscalYear.code);
        if (print)
            co_await printPdfNatively(this, name, bytes);
        else
            co_await saveFileWithFeedback(this, name, bytes);
    } catch (...) {
        if (self)
            self->showFailure(std::current_exception());
    }
    if (self)
        setBusy(false);
}

// Escape takes the same way out as the back button. Other keys go to the base class, which lets
// the parent widgets have them.
void BiztaxView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    QWidget::keyPressEvent(event);
}

void BiztaxView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Rebuilding is limited to crossing the threshold: going from 900 to 800 pixels changes
    // nothing here, going from 770 to 750 rebuilds. m_wide is updated before rebuild(), so a
    // resize caused by the new layout finds the values equal and does not start another round.
    if (wideWindow() != m_wide) {
        m_wide = wideWindow();
        rebuild();
    }
}

bool BiztaxView::wideWindow() const { return window()->width() >= kBiztaxWideFrom; }

// Closes the route that holds this view, provided it is a page. A view used outside a navigator,
// or within another kind of route, stays open.
void BiztaxView::leave()
{
    if (Navigator* nav = Navigator::of(this))
        if (Route* route = nav->routeOf(this); route && route->kind() == RouteKind::page)
            route->close();
}

// The one place where the body is replaced. Methods that change what is shown set their members
// first and call this last, because the build methods read those members directly.
void BiztaxView::rebuild()
{
    // Read before the old page goes, as the scroll bar belongs to it. Without a scroll area, as on
    // the first build, the position is 0 and nothing is restored.
    const int scrolled = m_scroll ? m_scroll->verticalScrollBar()->value() : 0;
    // The old page may hold the control being clicked: it leaves the page now and goes later.
    if (m_body) {
        m_body->hide();
        m_body->setParent(nullptr);
        m_body->deleteLater();
    }
    QWidget* body = nullptr;
    // The order matters: loading wins over a failure, and a failure wins over figures kept from an
    // earlier answer.
    if (m_loading) {
        body = centredSpinner();
        body->setObjectName(u"bzLoading"_s);
    } else if (!m_failure.isEmpty()) {
        body = buildFailure();
    } else {
        body = buildBody();
    }
    m_body = body;
    m_bodyArea->addWidget(body);
    // The new page gets its height only once laid out: the position comes back when the range
    // first holds it (a tick far down the list keeps the list where it was).
    if (m_scroll && scrolled > 0) {
        QScrollBar* bar = m_scroll->verticalScrollBar();
        // connect() returns its handle after the lambda has already been made, so the lambda
        // shares a holder that is filled in afterwards and uses it to end its own connection.
        auto once = std::make_shared<QMetaObject::Connection>();
        *once = connect(bar, &QScrollBar::rangeChanged, bar, [bar, scrolled, once](int, int max) {
            // Example with a position of 600: a range ending at 0 is passed over, since the bar
            // would cut the value down to 0. A range ending at 1400 holds it, so 600 is set and
            // the listener goes away, leaving later scrolling to the user.
            if (max < scrolled)
                return;
            bar->setValue(scrolled);
            QObject::disconnect(*once);
        });
    }
    const QString state = m_loading ? u"loading"_s : !m_failure.isEmpty() ? u"failed"_s : u"ready"_s;
    const BiztaxProgress progress = biztaxProgress(m_preparation, [this](const QString& key) { return isDone(key); });
    qCDebug(lcUi).noquote() << "biztax shown" << m_fiscalYear.code << state << "done" << progress.done << "of"
                            << progress.total << (m_busy ? "busy" : "idle");
    // Sent last, so a listener finds the new body in place and the getters in agreement with it.
    Q_EMIT stateChanged();
}

// Stands in for the whole body, so the filters and file buttons are absent while it shows. Its
// button and the refresh button in the header both go through reload(), which clears the text and
// removes this panel.
QWidget* BiztaxView::buildFailure()
{
    auto* holder = new QWidget;
    holder->setObjectName(u"bzFailure"_s);
    auto* column = new QVBoxLayout(holder);
    column->addStretch(1);
    auto* mark = new QLabel;
    setIconPixmap(mark, icon::errorOutline, PaletteRole::error, 40);
    mark->setAlignment(Qt::AlignHCenter);
    column->addWidget(mark);
    auto* message = styledLabel(m_failure, TextStyle::bodyMedium);
    message->setObjectName(u"bzFailureText"_s);
    message->setAlignment(Qt::AlignHCenter);
    message->setWordWrap(true);
    column->addWidget(message);
    auto* again = makeButton(u"bzRetry"_s, ButtonVariant::Outlined);
    again->setText(Strings::of(u"bz.reload"_s));
    connect(again, &QPushButton::clicked, this, [this] { reload(); });
    column->addWidget(again, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return holder;
}

QWidget* BiztaxView::buildBody()
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"bzScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // rebuild() reads the scroll position through this pointer on the next round. It is a QPointer
    // and turns null by itself when the area is deleted.
    m_scroll = scroll;
    auto* outer = new QWidget;
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(0, 0, 0, 0);
    auto* page = new QWidget;
    page->setObjectName(u"bzPage"_s);
    // The page stops growing at this width and sits in the middle of a wider area: with 1300
    // pixels available, about 100 stay free on either side.
    page->setMaximumWidth(kBiztaxMaxWidth);
    centring->addWidget(page, 1);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    auto* subtitle = styledLabel(Strings::of(u"bz.subtitle"_s), TextStyle::bodyMedium, {.colour = biztaxMuted()});
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    column->addWidget(noticeBox());
    column->addWidget(progressCard());

    const auto done = [this](const QString& key) { return isDone(key); };
    const std::vector<BiztaxSection> shown = biztaxVisibleSections(m_preparation, m_filter, m_hideZero, done);
    // Filter and hide-zero together can leave nothing to show. The progress card with its filter
    // chips has been added above by then, so the choice can still be changed from here.
    if (shown.empty()) {
        auto* empty = styledLabel(Strings::of(u"bz.empty_filter"_s), TextStyle::bodyMedium, {.colour = biztaxMuted()});
        empty->setObjectName(u"bzEmpty"_s);
        empty->setAlignment(Qt::AlignHCenter);
        column->addSpacing(Spacing::gap());
        column->addWidget(empty);
    }
    for (const BiztaxSection& section : shown)
        column->addWidget(sectionCard(section));
    // Takes up the spare height, so a short list stays at the top instead of having its cards
    // spread over the window.
    column->addStretch(1);
    scroll->setWidget(outer);
    return scroll;
}

QWidget* BiztaxView::noticeBox()
{
    const QColor warning = Palette::current().warning();
    auto* box = new QWidget;
    box->setObjectName(u"bzNotice"_s);
    box->setAttribute(Qt::WA_StyledBackground);
    // The rule names this one widget. Without the selector the style sheet would cascade to the
    // labels inside, and they would get a border and fill of their own.
    applyStyle(box, {StyleRule(u"QWidget#bzNotice"_s)
                         .background(biztaxTint(warning, 0.08))
                         .border(biztaxTint(warning, 0.40), 1)
                         .radius(8)});
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 12, 12, 12);
    auto* mark = new QLabel;
    mark->setPixmap(makeIcon(icon::infoOutline, warning).pixmap(20, 20));
    row->addWidget(mark, 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    column->addWidget(
        weightedLabel(styledLabel(Strings::of(u"bz.disclaimer_title"_s), TextStyle::bodyMedium), QFont::Bold));
    // Returns the label so that a caller can go on to change it, as the form-year line does to
    // make itself heavier.
    const auto line = [&](const QString& text, const QString& name) {
        auto* label = styledLabel(text, TextStyle::bodySmall);
        label->setObjectName(name);
        label->setWordWrap(true);
        column->addWidget(label);
        return label;
    };
    line(m_preparation.disclaimer, u"bzDisclaimer"_s);
    if (m_preparation.formYearMismatch)
        weightedLabel(
            line(Strings::of(u"bz.form_year"_s, {{u"year"_s, m_preparation.assessmentYear}}), u"bzFormYear"_s),
            QFont::DemiBold);
    for (const QString& warningText : m_preparation.warnings)
        line(warningText, u"bzWarning"_s);
    row->addLayout(column, 1);
    return box;
}

QWidget* BiztaxView::progressCard()
{
    auto* card = new FormCard;
    card->setObjectName(u"bzProgressCard"_s);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(10);
    // Counted over the whole preparation and not over the filtered rows, so the numbers stay the
    // same when a filter is chosen.
    const BiztaxProgress progress = biztaxProgress(m_preparation, [this](const QString& key) { return isDone(key); });

    auto* top = new QHBoxLayout;
    auto* count =
        weightedLabel(styledLabel(Strings::of(u"bz.progress"_s, {{u"done"_s, QString::number(progress.done)},
                                                                 {u"total"_s, QString::number(progress.total)}}),
                                  TextStyle::bodyMedium),
                      QFont::Bold);
    count->setObjectName(u"bzProgress"_s);
    top->addWidget(count, 1);
    // The coroutine comes as a function because its task must not exist before the click. The
    // click handler copies run and name: both are parameters of this lambda and are gone by the
    // time the button is used.
    const auto fileButton = [&](const QString& name, const QString& key, QStringView iconName,
                                std::function<QCoro::Task<void>()> run) {
        auto* button = makeButton(name, ButtonVariant::Outlined);
        button->setText(Strings::of(key));
        button->setIcon(makeIcon(iconName, PaletteRole::accent));
        // Evaluated when the button is made. It is right later on because changes of m_busy and
        // m_answered are followed by a rebuild.
        button->setEnabled(!m_busy && m_answered);
        connect(button, &QPushButton::clicked, this, [run, name] { launch(run(), name); });
        top->addWidget(button);
    };
    fileButton(u"bzCsv"_s, u"bz.csv"_s, icon::download, [this] { return saveCsv(); });
    fileButton(u"bzPdf"_s, u"bz.pdf"_s, icon::pictureAsPdf, [this] { return savePdf(false); });
    fileButton(u"bzPrint"_s, u"bz.print"_s, icon::print, [this] { return savePdf(true); });
    auto* reset = makeButton(u"bzReset"_s, ButtonVariant::Text);
    reset->setText(Strings::of(u"bz.reset"_s));
    reset->setEnabled(!m_marks.isEmpty());
    connect(reset, &QPushButton::clicked, this, [this] { launch(resetMarks(), u"biztax reset"_s); });
    top->addWidget(reset);
    column->addLayout(top);

    column->addWidget(new BiztaxProgressLine(progress.ratio()));

    auto* chips = new QWidget;
    chips->setObjectName(u"bzChips"_s);
    auto* flow = new FlowLayout(6, chips);
    const Palette& palette = Palette::current();
    flow->addWidget(
        biztaxChip(Strings::of(u"bz.count.computed"_s, {{u"n"_s, QString::number(m_preparation.computedCount)}}),
                   palette.accent(), u"bzCountComputed"_s));
    flow->addWidget(
        biztaxChip(Strings::of(u"bz.count.manual"_s, {{u"n"_s, QString::number(m_preparation.manualCount)}}),
                   palette.warning(), u"bzCountManual"_s));
    flow->addWidget(biztaxChip(Strings::of(u"bz.count.zero"_s, {{u"n"_s, QString::number(m_preparation.zeroCount)}}),
                               biztaxMuted(), u"bzCountZero"_s));
    for (const BiztaxFilter filter : kBiztaxFilters) {
        const QString name = biztaxFilterName(filter);
        // The active filter is marked twice, by the tonal look and by the checked state, and both
        // come from the same comparison with m_filter.
        auto* chip =
            makeButton(u"bzFilter_"_s + name, filter == m_filter ? ButtonVariant::Tonal : ButtonVariant::Outlined);
        chip->setText(Strings::of(u"bz.filter."_s + name));
        chip->setCheckable(true);
        chip->setChecked(filter == m_filter);
        connect(chip, &QPushButton::clicked, this, [this, filter] { setFilter(filter); });
        flow->addWidget(chip);
    }
    auto* hide = new QWidget;
    hide->setObjectName(u"bzHideZeroChip"_s);
    auto* hideRow = new QHBoxLayout(hide);
    hideRow->setContentsMargins(6, 0, 0, 0);
    auto* toggleSwitch = new KvSwitch;
    toggleSwitch->setObjectName(u"bzHideZero"_s);
    toggleSwitch->setValue(m_hideZero);
    toggleSwitch->setAccessibleName(Strings::of(u"bz.hide_zero"_s));
    // The switch reports the wanted value; setHideZero() stores it, and the rebuild makes a new
    // switch that shows it.
    connect(toggleSwitch, &KvSwitch::toggleRequested, this, [this](bool on) { setHideZero(on); });
    hideRow->addWidget(toggleSwitch);
    hideRow->addWidget(styledLabel(Strings::of(u"bz.hide_zero"_s), TextStyle::bodySmall));
    flow->addWidget(hide);
    column->addWidget(chips);

    column->addWidget(
        styledLabel(Strings::of(u"bz.copy_format_hint"_s), TextStyle::bodySmall, {.colour = biztaxMuted()}));
    return card;
}

// One card with a title and its fields in the order the preparation gives them. Two value headings
// are added for sections with a start and an end, provided the window is wide; in the narrow
// layout the values sit below the labels, where headings would not line up.
QWidget* BiztaxView::sectionCard(const BiztaxSection& section)
{
    auto* card = new FormCard;
    card->setObjectName(u"bzSection_"_s + section.key);
    auto* column = new QVBoxLayout(card);
    column->setSpacing(0);
    auto* title = weightedLabel(styledLabel(section.title, TextStyle::titleSmall), QFont::Bold);
    column->addWidget(title);
    column->addSpacing(8);
    if (section.startEnd && m_wide) {
        auto* heading = new QHBoxLayout;
        heading->setContentsMargins(0, 0, 0, 4);
        heading->addStretch(1);
        // Start before end, the same order in which fieldRow() collects its two cells.
        for (const QString& key : {u"bz.col.start"_s, u"bz.col.end"_s}) {
            auto* label = styledLabel(Strings::of(key), TextStyle::labelSmall, {.colour = biztaxMuted()});
            label->setFixedWidth(kBiztaxValueColumn);
            label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            heading->addWidget(label);
        }
        heading->addSpacing(kBiztaxCheckColumn);
        column->addLayout(heading);
    }
    bool first = true;
    for (const BiztaxField& field : section.fields) {
        // Puts the line between fields and not above the first: three fields get two lines.
        if (!first)
            column->addWidget(biztaxRule());
        first = false;
        column->addWidget(fieldRow(section, field));
    }
    return card;
}

// The parts are made first and arranged last, so the wide and narrow layouts differ just in where
// they put the same widgets. The key built from section and field names the row and identifies its
// tick.
QWidget* BiztaxView::fieldRow(const BiztaxSection& section, const BiztaxField& field)
{
    const QString key = biztaxFieldKey(section, field);
    // An item without a code cannot be ticked: it gets no box below, and a mark stored under its
    // key would not fade the row.
    const bool ticked = field.code && isDone(key);
    auto* row = new QWidget;
    row->setObjectName(u"bzRow:"_s + key);
    if (field.isTotal) {
        // The tint goes through the palette of the row, not through a style sheet, and needs the
        // background fill switched on to be seen.
        QPalette tinted = row->palette();
        tinted.setColor(QPalette::Window, biztaxTint(Palette::current().accent(), 0.04));
        row->setPalette(tinted);
        row->setAutoFillBackground(true);
    }
    if (ticked) {
        // The effect covers the row with everything in it, text, chip and buttons, at 60 percent.
        // The row owns the effect.
        auto* fade = new QGraphicsOpacityEffect(row);
        fade->setOpacity(0.6);
        row->setGraphicsEffect(fade);
    }

    // The label is made even when there is no code: empty and of fixed width, it keeps the texts
    // of neighbouring rows in line.
    auto* code =
        styledLabel(field.code.value_or(QString()), TextStyle::bodyMedium, {.colour = Palette::current().accent()});
    QFont codeFont = TextStyles::font(TextStyle::amount);
    codeFont.setBold(true);
    code->setFont(codeFont);
    code->setFixedWidth(kBiztaxCodeColumn);
    code->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto* labels = new QVBoxLayout;
    labels->setSpacing(2);
    auto* label = styledLabel(field.label, TextStyle::bodyMedium);
    label->setWordWrap(true);
    if (field.isTotal)
        weightedLabel(label, QFont::Bold);
    labels->addWidget(label);
    if (!field.note.isEmpty()) {
        auto* note = styledLabel(field.note, TextStyle::bodySmall, {.colour = biztaxMuted()});
        note->setWordWrap(true);
        labels->addWidget(note);
    }

    auto* chip =
        biztaxChip(Strings::of(biztaxStatusKey(field)), biztaxToneColour(biztaxStatusTone(field)), u"bzStatus"_s);
    std::vector<QWidget*> cells;
    // In a section with start and end, an amount shows its own start figure first; another type
    // has no separate start and shows its value there. The main value follows as the last cell, so
    // such a row has two cells and others have one.
    if (section.startEnd)
        cells.push_back(valueCell(field, field.type == u"amount" ? field.amountStart : field.value, true, key));
    cells.push_back(valueCell(field, biztaxMainValue(field), false, key));

    QCheckBox* check = nullptr;
    if (field.code) {
        check = new QCheckBox;
        check->setObjectName(u"bzDone"_s);
        check->setChecked(ticked);
        if (m_wide)
            check->setToolTip(Strings::of(ticked ? u"bz.mark_undone"_s : u"bz.mark_done"_s));
        // Connected after setChecked() on purpose. The other way round, building a ticked row
        // would fire the signal, call toggle() and rebuild the page while it is being built.
        connect(check, &QCheckBox::toggled, this, [this, key](bool on) { toggle(key, on); });
    }
    // The holder takes its 40 pixels even without a box inside, so the value columns of rows with
    // and without a code stay aligned. It is called once, in whichever layout branch runs.
    const auto checkHolder = [&] {
        auto* holder = new QWidget;
        holder->setFixedWidth(kBiztaxCheckColumn);
        auto* l = new QHBoxLayout(holder);
        l->setContentsMargins(0, 0, 0, 0);
        if (check)
            l->addWidget(check, 0, Qt::AlignCenter);
        return holder;
    };

    if (m_wide) {
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 8, 0, 8);
        line->addWidget(code);
        line->addLayout(labels, 1);
        line->addWidget(chip, 0, Qt::AlignVCenter);
        for (QWidget* cell : cells)
            line->addWidget(cell);
        line->addWidget(checkHolder());
    } else {
        auto* column = new QVBoxLayout(row);
        column->setContentsMargins(4, 8, 0, 8);
        auto* line = new QHBoxLayout;
        line->addWidget(code);
        line->addLayout(labels, 1);
        line->addWidget(checkHolder());
        column->addLayout(line);
        auto* under = new QHBoxLayout;
        under->addStretch(1);
        under->addWidget(chip, 0, Qt::AlignVCenter);
        for (QWidget* cell : cells)
            under->addWidget(cell);
        column->addLayout(under);
    }
    return row;
}

// Shows one value with its copy button. The start flag picks the object name and tooltip, and
// decides whether copying also ticks the item.
QWidget* BiztaxView::valueCell(const BiztaxField& field, const Json& value, bool start, const QString& key)
{
    auto* cell = new QWidget;
    cell->setObjectName(start ? u"bzStartCell"_s : u"bzCell"_s);
    if (m_wide)
        cell->setFixedWidth(kBiztaxValueColumn);
    auto* line = new QHBoxLayout(cell);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(2);
    // The result has two texts: the one shown, following language and number style, and the one
    // that goes to the clipboard. The two can differ, so the copy button must not read the label.
    const std::optional<BiztaxCellText> text =
        biztaxCell(field, value, AppLocale::instance().code.value(), AppPreferences::instance().current().numberFormat);
    // No text means there is nothing to copy, so the cell ends here without a button. A yes-or-no
    // item says that a decision is needed; other types show a dash.
    if (!text) {
        auto* none = styledLabel(field.type == u"flag" ? Strings::of(u"bz.to_decide"_s) : u"-"_s, TextStyle::bodyMedium,
                                 {.colour = biztaxMuted()});
        none->setObjectName(u"bzValue"_s);
        none->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(none, 1);
        return cell;
    }
    auto* shown = new ElidedLabel(text->shown);
    shown->setObjectName(u"bzValue"_s);
    shown->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont font = TextStyles::font(TextStyle::amount);
    font.setWeight(field.isTotal ? QFont::Bold : QFont::Medium);
    shown->setFont(font);
    line->addWidget(shown, 1);
    auto* copyButton = new QToolButton;
    copyButton->setObjectName(u"bzCopy"_s);
    copyButton->setAutoRaise(true);
    copyButton->setIcon(makeIcon(icon::contentCopy, PaletteRole::inkMuted));
    copyButton->setIconSize(QSize(16, 16));
    copyButton->setToolTip(Strings::of(start ? u"bz.copy_start"_s : u"bz.copy"_s));
    const QString copied = text->copy;
    // Copying the main value ticks the item; copying the start value does not, since the main
    // value still has to be entered. A field without a code passes no key either, as it cannot be
    // ticked.
    const std::optional<QString> doneKey = !start && field.code ? std::optional<QString>(key) : std::nullopt;
    connect(copyButton, &QToolButton::clicked, this, [this, copied, doneKey] { copy(copied, doneKey); });
    line->addWidget(copyButton);
    return cell;
}

} // namespace kv
