/*
 * Shows a company's VAT year: a card per period, the detail of the selected one, and the yearly
 * client listing. Two live queries read the year and the listing for m_year; the year's answer
 * goes through buildContent(), which makes the page again only when its written-out look changed.
 * A button leads to act(), which asks what it must, then hands a step to run(); run() marks the
 * period busy, and reads the year again afterwards. applyState() brings chips, buttons, spinners,
 * borders and shortcuts in line with the members, so it follows each change of them. Coroutines
 * check a QPointer to the view after each wait before touching it.
 */
#include "features/vat/ui/vat_view.h"

#include <QApplication>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "features/dossiers/logic/dossier_list_rules.h"
#include "features/vat/logic/vat_filing_entry.h"
#include "features/vat/ui/vat_movements_dialog.h"
#include "features/vat/ui/vat_text_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/live_results.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/narrow_form_watch.h"
#include "kit/controls/official_notices.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/alert_dialog.h"
#include "kit/exports/export_parts.h"
#include "kit/exports/export_request.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/dossier_records.h"
#include "services/endpoints/fidu.h"
#include "services/endpoints/vat.h"
#include "session/session.h"
#include "shell/export_actions.h"
#include "shell/feature_registry.h"
#include "shell/mail_report_door.h"
#include "shell/shortcut_dispatcher.h"
#include "shell/shortcut_table.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/palette_role.h"
#include "theme/style_sheet.h"
#include "theme/theme.h"
#include "theme/theme_catalogue.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Each grid row of the detail is a widget with a layout of its own, so fixed widths are what makes
// the numbers and the amounts line up from one row to the next.
constexpr int kVatGridNumberColumn = 36;
constexpr int kVatGridAmountColumn = 130;
// The detail's grid table takes two columns above this width, with the page margins added on both
// sides; detailCard() does the comparison.
constexpr int kVatTwoColumnWidth = 900;
constexpr int kVatListingHeight = 260;
constexpr int kVatXmlModeRowHeight = 48; // a way of filing: its title and the line under it

QColor vatBorder() { return roleColour(ThemeHub::instance().palette(), PaletteRole::border); }

// A tone's shade that reads as body text on both grounds of the tab: the page and its cards.
QColor vatReadable(const QColor& colour)
{
    const Palette& palette = Palette::current();
    // The shade corrected for the page is corrected again for the card, in that order, so the
    // card's ground has the last word.
    return readableOn(readableOn(colour, palette.background()), palette.surface());
}

// One way of filing in the XML menu, a two-line menu row: its title and, for the automatic way, the line
// that says what it chooses. The menu keeps the pointer and the keys (the row lets the mouse
// through to it), so the row paints the menu's highlight itself.
class VatXmlModeRow : public QWidget {
public:
    // An empty subtitle leaves the hint out, and the stretches above and below then centre the
    // title alone in the row's minimum height.
    VatXmlModeRow(QMenu* menu, QAction* action, const QString& title, const QString& subtitle)
        : m_menu(menu), m_action(action)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setMinimumHeight(kVatXmlModeRowHeight);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(Insets::menuItemPadding, Spacing::tight, Insets::menuItemPadding, Spacing::tight);
        column->setSpacing(0);
        column->addStretch(1);
        auto* name = styledLabel(title, TextStyle::bodyMedium);
        name->setObjectName(u"vatXmlModeTitle"_s);
        column->addWidget(name);
        if (!subtitle.isEmpty()) {
            auto* hint = styledLabel(subtitle, TextStyle::bodySmall);
            hint->setObjectName(u"vatXmlModeHint"_s);
            setTextTone(hint, TextTone::muted);
            column->addWidget(hint);
        }
        column->addStretch(1);
        // Whether a row is highlighted depends on the menu's active action, which changes without
        // any event reaching the row. Each row therefore repaints on every hover signal: the one
        // entered gains the fill and the one left loses it.
        QObject::connect(menu, &QMenu::hovered, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The action's pointer is compared and not followed, so it need not be guarded as the
        // menu's is.
        if (!m_menu || m_menu->activeAction() != m_action)
            return;
        const Palette& palette = Palette::current();
        QColor fill = palette.accentSoft();
        // The style sheet's hover of menu entries.
        fill.setAlphaF(palette.roles.dark ? 0.45f : 0.70f);
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(fill);
        p.drawRoundedRect(QRectF(rect()), Radii::control, Radii::control);
    }

private:
    QPointer<QMenu> m_menu;
    QAction* m_action;
};

// The text colour is worked out against the tint as it will look on a card, so the 0.12 given to
// readableOnTint must stay equal to the tint's alpha. Changing one alone would choose the ink for
// a ground that is not there.
QLabel* vatChip(const QString& text, Tone tone)
{
    auto* chip = styledLabel(text, TextStyle::labelSmall);
    const QColor colour = toneColour(tone);
    QColor tint = colour;
    tint.setAlphaF(0.12);
    applyStyle(chip, {StyleRule()
                          .color(readableOnTint(colour, 0.12, Palette::current().surface()))
                          .background(tint)
                          .radius(6)
                          .padding(u"2px 8px"_s)
                          .fontWeight(600)});
    return chip;
}

// A dash stands for no entry, so messages and written-out looks still have a text in that place.
QString vatEntryRef(const std::optional<JournalEntry>& entry)
{
    return entry ? entry->journal.code + u' ' + entry->formattedNumber() : u"-"_s;
}

// What a return or a period shows, written out so that two re-reads compare.
void writeGrids(ShownLook& look, const VatGrids& grids)
{
    // The count goes first, so that lists of different lengths cannot run into the fields written
    // after them and compare equal.
    look << std::int64_t(grids.entries.size());
    for (const auto& [grid, amount] : grids.entries)
        look << grid << amount.toJson();
}

QString instantText(const std::optional<QDateTime>& instant)
{
    // Milliseconds are kept so that two changes within the same second still give different texts.
    return instant ? instant->toString(Qt::ISODateWithMs) : u"-"_s;
}

// These fields decide whether a re-read changes the page. A field newly shown by the cards or the
// detail has to be written here as well, otherwise a change in it alone would leave the old
// widgets standing. A missing return writes a dash, which sets it apart from one with empty
// fields.
void writeDeclaration(ShownLook& look, const std::optional<VatDeclaration>& d)
{
    if (!d) {
        look << u"-"_s;
        return;
    }
    look << d->id << d->period << d->status;
    writeGrids(look, d->grids);
    // The separator is a control character that warnings are unlikely to hold, so the two warnings
    // "a" and "b" do not compare equal to the single warning "ab".
    look << d->amountDue.toJson() << d->amountRefund.toJson() << d->warnings.join(u'\x1e') << instantText(d->validatedAt)
         << instantText(d->submittedAt) << d->submissionReference;
    if (d->journalEntry)
        look << d->journalEntry->id << vatEntryRef(d->journalEntry) << d->journalEntry->status;
    else
        look << u"-"_s;
}

// The preview is written beside the return: a period without a return shows figures too, and they
// move as entries are booked.
void writePeriod(ShownLook& look, const VatPeriodCard& c)
{
    look << c.period << c.label << instantText(c.startsOn) << instantText(c.endsOn);
    writeDeclaration(look, c.declaration);
    if (c.preview) {
        writeGrids(look, c.preview->grids);
        look << c.preview->amountDue.toJson() << c.preview->amountRefund.toJson() << c.preview->warnings.join(u'\x1e');
    } else {
        look << u"-"_s;
    }
}

// Lays the period cards out as the width allows, rows as high as their tallest card.
class VatPeriodGrid : public QWidget {
public:
    // The cards become children of this widget without a layout, so their places come from
    // arrange() alone. The raw pointers stay good as long as the cards are not deleted apart from
    // the grid.
    VatPeriodGrid(QString periodType, std::vector<QWidget*> cards)
        : m_type(std::move(periodType)), m_cards(std::move(cards))
    {
        setObjectName(u"vatPeriodGrid"_s);
        for (QWidget* card : m_cards)
            card->setParent(this);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        // Without this flag the page's layout would not ask for a height that depends on the
        // width, and cards wrapped onto a second row could be cut off.
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(width, false); }
    QSize sizeHint() const override { return {640, arrange(640, false)}; }
    // Uses the same inputs as arrange(), so the number told here is the number laid out at the
    // current width.
    int columns() const { return vatPeriodGridLayout(m_type, int(m_cards.size()), width(), widestCard()).columns; }

protected:
    void resizeEvent(QResizeEvent*) override { arrange(width(), true); }

private:
    // What the widest card needs for its buttons and chip, in the language shown.
    int widestCard() const
    {
        int widest = 0;
        for (const QWidget* card : m_cards)
            widest = std::max(widest, card->minimumSizeHint().width());
        return widest;
    }

    // One calculation serves both measuring (place false) and placing (place true), so the height
    // promised to the layout is the height used. With four cards in three columns, the first row
    // at 120, 150 and 130 high becomes 150 for all three; a fourth card of 110 starts at 150 plus
    // the gap, and the total is 260 plus one gap. The loop moves on by layout.columns, which must
    // therefore be at least 1.
    int arrange(int width, bool place) const
    {
        const VatPeriodGridLayout layout = vatPeriodGridLayout(m_type, int(m_cards.size()), width, widestCard());
        int y = 0;
        for (std::size_t first = 0; first < m_cards.size(); first += std::size_t(layout.columns)) {
            const std::size_t end = std::min(m_cards.size(), first + std::size_t(layout.columns));
            int height = 0;
            // A widget whose height does not depend on its width answers -1 to heightForWidth(),
            // and its size hint is used instead.
            for (std::size_t i = first; i < end; ++i)
                height = std::max(height, m_cards[i]->heightForWidth(layout.cardWidth) > 0
                                              ? m_cards[i]->heightForWidth(layout.cardWidth)
                                              : m_cards[i]->sizeHint().height());
            if (place)
                for (std::size_t i = first; i < end; ++i)
                    m_cards[i]->setGeometry(int(i - first) * (layout.cardWidth + kVatCardGap), y, layout.cardWidth,
                                            height);
            y += height + kVatCardGap;
        }
        // The last row has added a gap with nothing under it, which is taken off again. Without
        // cards that would give a negative height, hence the floor at zero.
        return std::max(0, y - kVatCardGap);
    }

    QString m_type;
    std::vector<QWidget*> m_cards;
};

// A card that opens its period when clicked.
class VatCardFrame : public FormCard {
public:
    // An empty function makes a card that does not react: no hand cursor and no call. periodCard()
    // passes one for a period that cannot be acted on yet.
    explicit VatCardFrame(std::function<void()> onClick) : m_onClick(std::move(onClick))
    {
        if (m_onClick)
            setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        FormCard::mouseReleaseEvent(event);
        // Letting go outside the card drops the click, as a button does.
        if (m_onClick && rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

// A grid row of the detail: opens the grid's movements.
class VatGridRow : public QWidget {
public:
    // The function must hold something to call: a click runs it without the test VatCardFrame
    // makes, and an empty std::function throws when called.
    explicit VatGridRow(std::function<void()> onClick) : m_onClick(std::move(onClick))
    {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves it.
        setAttribute(Qt::WA_Hover);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        QWidget::mouseReleaseEvent(event);
        if (rect().contains(event->position().toPoint()))
            m_onClick();
    }

private:
    std::function<void()> m_onClick;
};

QString vatActionLabel(VatAction action)
{
    // There is no default branch, so a compiler that warns about unhandled enum values points here
    // when VatAction gains one. The same goes for the two switches that follow.
    switch (action) {
    case VatAction::createDraft:
        return Strings::of(u"vat.create_draft"_s);
    case VatAction::recompute:
        return Strings::of(u"vat.recompute"_s);
    case VatAction::validate:
        return Strings::of(u"vat.validate"_s);
    case VatAction::xml:
        return Strings::of(u"vat.xml"_s) + u" ("_s + Strings::of(u"fd.beta.badge"_s) + u')';
    case VatAction::pdf:
        return exportFormatLabel(u"pdf"_s, true);
    case VatAction::markSubmitted:
        return Strings::of(u"vat.mark_submitted"_s);
    case VatAction::reopen:
        return Strings::of(u"fd.vat.reopen"_s);
    case VatAction::replace:
        return Strings::of(u"fd.vat.replace"_s);
    case VatAction::options:
        return Strings::of(u"fd.vat.options"_s);
    case VatAction::mail:
        return Strings::of(u"mailrep.entry_vat"_s);
    }
    return {};
}

// Object names do not follow the language, unlike the labels, so a button keeps its name whatever
// language is shown.
QString vatActionName(VatAction action)
{
    switch (action) {
    case VatAction::createDraft:
        return u"vatCreateDraft"_s;
    case VatAction::recompute:
        return u"vatRecompute"_s;
    case VatAction::validate:
        return u"vatValidate"_s;
    case VatAction::xml:
        return u"vatXml"_s;
    case VatAction::pdf:
        return u"vatPdf"_s;
    case VatAction::markSubmitted:
        return u"vatSubmit"_s;
    case VatAction::reopen:
        return u"vatReopen"_s;
    case VatAction::replace:
        return u"vatReplace"_s;
    case VatAction::options:
        return u"vatOptions"_s;
    case VatAction::mail:
        return u"vatMail"_s;
    }
    return {};
}

QStringView vatActionIcon(VatAction action)
{
    switch (action) {
    case VatAction::createDraft:
        return icon::add;
    case VatAction::recompute:
        return icon::refresh;
    case VatAction::validate:
        return icon::check;
    case VatAction::xml:
        return icon::download;
    case VatAction::pdf:
        return icon::pictureAsPdf;
    case VatAction::markSubmitted:
        return icon::send;
    case VatAction::reopen:
        return icon::lockOpen;
    case VatAction::replace:
        return icon::findReplace;
    case VatAction::options:
        return icon::tune;
    case VatAction::mail:
        return icon::outgoingMail;
    }
    return icon::add;
}

// Decides which buttons actions() puts inside a RequiresConnection box. The XML and PDF buttons
// stand in the row directly.
bool vatNeedsService(VatAction action) { return action != VatAction::xml && action != VatAction::pdf; }

} // namespace

VatView::VatView(ApiClient& api, DossierScope scope, std::function<void()> onEntriesChanged, QWidget* parent)
    : QWidget(parent), m_api(api), m_company(std::move(scope.company)), m_onEntriesChanged(std::move(onEntriesChanged)),
      m_hub(scope.offline), m_session(scope.session)
{
    setObjectName(u"vatView"_s);
    // Without a fiscal year in the scope the view opens on today's calendar year.
    m_year = scope.fiscalYear ? initialVatYear(*scope.fiscalYear) : QDate::currentDate().year();
    const DossierToken token = m_company.token();
    // The fetch reads m_year at the moment it runs, so changing the year takes no new query: set
    // m_year, then call run(). The company's token, by contrast, is fixed when the view is made.
    m_query = new LiveQuery<VatYear>([this, token]() { return m_api.vat().vatYear(token, m_year); }, {}, this);
    m_listing =
        new LiveQuery<ClientListing>([this, token]() { return m_api.vat().clientListing(token, m_year); }, {}, this);

    auto* column = new QVBoxLayout(this);
    const int margin = Spacing::page();
    column->setContentsMargins(margin, margin, margin, margin);
    column->setSpacing(Spacing::gap());

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* title = weightedLabel(styledLabel(QString(), TextStyle::titleLarge), QFont::DemiBold);
    title->setObjectName(u"vatTitle"_s);
    header->addWidget(title);
    m_regime = styledLabel(QString(), TextStyle::bodySmall, {.colour = vatReadable(vatMutedInk())});
    m_regime->setObjectName(u"vatRegime"_s);
    header->addWidget(m_regime);
    // On a phone the regime takes what the title and the button leave, cut when it is longer.
    m_regimeNarrow = styledLabel(QString(), TextStyle::bodySmall, {.colour = vatReadable(vatMutedInk())});
    m_regimeNarrow->setObjectName(u"vatRegimeNarrow"_s);
    elideToWidth(m_regimeNarrow);
    m_regimeNarrow->hide();
    header->addWidget(m_regimeNarrow, 1);
    // The years have two homes: this wrapping row on a wide view and the sideways scrolling strip
    // made below for a narrow one. applyState() fills the one in use.
    m_chipRow = new QWidget;
    m_chipRow->setObjectName(u"vatYears"_s);
    new FlowLayout(6, m_chipRow);
    header->addWidget(m_chipRow, 1);
    m_refresh = new QToolButton;
    m_refresh->setObjectName(u"vatRefresh"_s);
    m_refresh->setAutoRaise(true);
    m_refresh->setIcon(makeIcon(icon::refresh, PaletteRole::inkMuted));
    connect(m_refresh, &QToolButton::clicked, this, [this] { reload(); });
    header->addWidget(m_refresh);
    column->addLayout(header);
    m_chipStrip = new QWidget;
    m_chipStrip->setObjectName(u"vatYearsStrip"_s);
    auto* strip = new QHBoxLayout(m_chipStrip);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(6);
    strip->addStretch(1);
    m_chipScroll = new QScrollArea;
    m_chipScroll->setObjectName(u"vatYearsScroll"_s);
    m_chipScroll->setFrameShape(QFrame::NoFrame);
    m_chipScroll->setWidgetResizable(true);
    m_chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_chipScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_chipScroll->viewport()->setAutoFillBackground(false);
    m_chipStrip->setAutoFillBackground(false);
    m_chipScroll->setWidget(m_chipStrip);
    m_chipScroll->hide();
    column->addWidget(m_chipScroll);
    // The header stays while the content is made again: it follows the language itself.
    AppLocale::instance().code.listen(this, [this, title](const QString&) {
        title->setText(Strings::of(u"vat.title"_s));
        setHeaderTexts();
    });

    // The results widget calls buildContent() with each year read and offers reload() as its way
    // to try again.
    auto* results = new LiveResults<VatYear>(
        m_query, [this](const VatYear& year) { return buildContent(year); }, [this] { reload(); });
    results->setObjectName(u"vatResults"_s);
    m_results = results;
    column->addWidget(results, 1);

    // Built wide; before it is shown the view has no window of its own size yet, so only the
    // show and the resizes after it choose the form.
    m_form = new NarrowFormWatch(
        this, &Responsive::isPhone, [this](bool narrow) { applyNarrow(narrow); }, {.start = false, .whileHidden = false});
    installShortcuts();
    // Applied once before the queries start, so the year chips stand while the first answer is
    // still awaited.
    applyState();
    m_query->run();
    m_listing->run();
}

VatView::~VatView()
{
    // The queries are children of the view, so Qt would delete them only after the view's own
    // members are gone. Their fetches read m_year and m_company, hence the disposal here, while
    // both still exist.
    m_query->dispose();
    m_listing->dispose();
}

// Runs when the language changes and when the form does, because the tooltip depends on both.
void VatView::setHeaderTexts()
{
    const QString regime = dossiers::vatRegimeLabel(m_company.vatRegime);
    m_regime->setText(regime);
    setElidedText(m_regimeNarrow, regime);
    // A phone has no keyboard to name a shortcut of.
    const QString refresh = Strings::of(u"common.refresh"_s);
    m_refresh->setToolTip(m_narrow ? refresh : Shortcuts::tip(refresh, u"refresh"_s));
}

void VatView::applyNarrow(bool narrow)
{
    // Set before anything else, since setHeaderTexts() and applyState() read it. The page is not
    // made again here: m_narrow is part of what buildContent() and refillDetail() compare, so the
    // next answer or selection makes it in the new form.
    m_narrow = narrow;
    m_regime->setVisible(!m_narrow);
    m_regimeNarrow->setVisible(m_narrow);
    m_chipRow->setVisible(!m_narrow);
    m_chipScroll->setVisible(m_narrow);
    setHeaderTexts();
    applyState();
    // The listing's head is rebuilt with the content; the one shown follows now.
    if (m_listingHint)
        m_listingHint->setVisible(!m_narrow);
}

// The whole set of handlers is replaced each time, so a key with nothing to act on has no handler
// at all: no next or previous without periods, no open without a period under the cursor, no grid
// prompt without an active period. It has to run again after any change to the periods, the cursor
// or the selection, which applyState() sees to.
void VatView::installShortcuts()
{
    ShortcutHandlers handlers{{u"refresh"_s, [this] { reload(); }}};
    if (!m_periods.empty()) {
        handlers[u"next"_s] = [this] { move(1); };
        handlers[u"previous"_s] = [this] { move(-1); };
    }
    if (const VatPeriodCard* under = cursorPeriod(m_periods, m_cursor)) {
        // The handler keeps the period's number and not the pointer, which would dangle once
        // buildContent() replaces m_periods.
        const std::int64_t period = under->period;
        handlers[u"open"_s] = [this, period] { select(period); };
    }
    if (activePeriod())
        handlers[u"vat_grid"_s] = [this] { launch(promptGrid(), u"vat grid prompt"_s); };
    if (m_shortcuts)
        m_shortcuts->setHandlers(std::move(handlers));
    else
        m_shortcuts = new ShortcutScope(this, std::move(handlers));
}

void VatView::applyState()
{
    // Year chips follow the year shown, in the row of the form shown; the other row is emptied.
    const auto clear = [](QLayout* chips) {
        // The chip being clicked may be among them: they go later.
        for (int i = chips->count() - 1; i >= 0; --i) {
            QWidget* old = chips->itemAt(i)->widget();
            // The strip's stretch is a layout item without a widget. Skipping it keeps it in
            // place, and the new chips are inserted before it.
            if (!old)
                continue;
            // Deleting the layout item leaves its widget alive. The chip is then hidden and
            // unparented at once, so the row is empty before the new chips arrive.
            delete chips->takeAt(i);
            old->hide();
            old->setParent(nullptr);
            old->deleteLater();
        }
    };
    if (m_chipRow && m_chipStrip) {
        QLayout* flow = m_chipRow->layout();
        // The cast holds because the constructor gives the strip a QHBoxLayout; another layout
        // there would need a change here.
        auto* strip = static_cast<QHBoxLayout*>(m_chipStrip->layout());
        clear(flow);
        clear(strip);
        int at = 0;
        int chipHeight = 0;
        for (const int year : offeredVatYears(m_company.fiscalYears, QDate::currentDate().year(), m_year)) {
            auto* chip = makeButton(u"vatYear"_s + QString::number(year), ButtonVariant::Outlined);
            chip->setText(QString::number(year));
            chip->setCheckable(true);
            chip->setChecked(year == m_year);
            if (year == m_year)
                setButtonVariant(chip, ButtonVariant::Tonal);
            // The year stays while a return's action runs: its answer belongs to this year.
            chip->setEnabled(!m_busyPeriod);
            connect(chip, &QPushButton::clicked, this, [this, year] { changeYear(year); });
            if (m_narrow) {
                strip->insertWidget(at++, chip); // before the stretch that keeps them to the left
                // A style sheet's padding and font count in the size hint only once the widget is
                // polished, and a new chip has not been. Measured earlier, the row could come out
                // too low.
                chip->ensurePolished();
                chipHeight = std::max(chipHeight, chip->sizeHint().height());
            } else {
                flow->addWidget(chip);
            }
        }
        // The row is as high as its chips and the scroll bar under them, whichever shows.
        if (m_narrow)
            m_chipScroll->setFixedHeight(chipHeight + m_chipScroll->horizontalScrollBar()->sizeHint().height());
    }
    // The lists hold guarded pointers, because a page made again deletes its widgets while an
    // entry may still be listed.
    for (const auto& button : m_actionButtons)
        if (button)
            button->setEnabled(!m_busyPeriod);
    // In each card the spinner takes the status chip's place. With period 3 busy, card 3 shows its
    // spinner and hides its chip, and the others do the reverse; with no period busy the empty
    // optional equals no number, so all the chips show.
    for (const auto& [period, spinner] : m_cardSpinners)
        if (spinner)
            spinner->setVisible(m_busyPeriod == period);
    for (const auto& [period, chip] : m_cardChips)
        if (chip)
            chip->setVisible(m_busyPeriod != period);
    for (const auto& [period, frame] : m_cards)
        if (frame)
            applyStyle(frame, {StyleRule(u"VatCardFrame, QWidget#vatPeriodCard"_s)
                                   .border(m_selected == period ? toneColour(Tone::violet) : vatBorder(),
                                           m_selected == period ? 2 : 1)
                                   .radius(12)});
    if (m_listingButton)
        m_listingButton->setVisible(!m_listingBusy);
    if (m_listingSpinner)
        m_listingSpinner->setVisible(m_listingBusy);
    // The order matters from here on: the buttons have been enabled above, and
    // giveActionPlaceBack() gives the keyboard to no disabled button. Called before that loop, it
    // would leave the focus unplaced when an action ends.
    installShortcuts();
    giveActionPlaceBack();
    traceState();
    Q_EMIT stateChanged();
}

void VatView::traceState() const
{
    // The texts below are put together for the debug log alone, so nothing is built while that log
    // is off.
    if (!lcUi().isDebugEnabled())
        return;
    // "vat shown <year> <period>=<status>,... cursor <period> selected <period> detail <return id>
    // busy <period>": a period without a return says "none", one still to come "future".
    QStringList states;
    for (const VatPeriodCard& c : m_periods)
        states << QString::number(c.period) + u'='
                      + (c.declaration     ? c.declaration->status
                         : isActionable(c) ? u"none"_s
                                           : u"future"_s);
    const auto period = [](const std::optional<std::int64_t>& p) { return p ? QString::number(*p) : u"none"_s; };
    const VatPeriodCard* under = cursorPeriod(m_periods, m_cursor);
    qCDebug(lcUi).noquote() << "vat shown" << m_year << (states.isEmpty() ? u"-"_s : states.join(u',')) << "cursor"
                            << period(under ? std::optional(under->period) : std::nullopt) << "selected"
                            << period(m_selected) << "detail" << (m_detail ? QString::number(m_detail->id) : u"none"_s)
                            << "busy" << period(m_busyPeriod);
}

// The pointer leads into m_periods and lasts until buildContent() replaces that list. Code that
// waits in between must keep the period's number and look it up again, as promptGrid() does.
const VatPeriodCard* VatView::card(std::int64_t period) const
{
    for (const VatPeriodCard& c : m_periods)
        if (c.period == period)
            return &c;
    return nullptr;
}

const VatPeriodCard* VatView::activePeriod() const
{
    // A selection wins over the keyboard's cursor. A selected number that the year read does not
    // contain is passed over, and the cursor decides.
    if (m_selected)
        if (const VatPeriodCard* selected = card(*m_selected))
            return selected;
    return cursorPeriod(m_periods, m_cursor);
}

void VatView::changeYear(int year)
{
    // While a period is busy the year stays, whatever asks for the change. Choosing the year
    // already shown does not read it again.
    if (m_busyPeriod || year == m_year)
        return;
    m_year = year;
    // Period numbers start again in each year, so a selection kept from period 1 of one year would
    // open period 1 of the next. The detail belongs to a return of the year left, and both go
    // before the new year is asked for.
    m_selected.reset();
    m_detail.reset();
    applyState();
    m_query->run();
    m_listing->run();
}

void VatView::reload()
{
    m_query->run();
    m_listing->run();
    // The detail is read apart from the year, so reading the year alone would leave an older copy
    // of the return in m_detail.
    if (m_detail)
        launch(loadDetail(m_detail->id), u"vat detail"_s);
}

void VatView::select(std::int64_t period)
{
    const VatPeriodCard* chosen = card(period);
    if (!chosen || !isActionable(*chosen))
        return;
    // Selecting the selected period closes it: with 2 selected, 2 leads to none and 3 leads to 3.
    m_selected = m_selected == period ? std::nullopt : std::optional<std::int64_t>(period);
    // Dropped before the refill, so the return of the period left does not appear under the new
    // one. Until loadDetail() answers, the detail works from what the card itself carries.
    m_detail.reset();
    refillDetail();
    applyState();
    if (m_selected && chosen->declaration)
        launch(loadDetail(chosen->declaration->id), u"vat detail"_s);
}

void VatView::move(int step)
{
    // The cursor's range is the number of periods that can be acted on, not the number of cards: a
    // year of four quarters with two still to come gives 2.
    const int count = int(actionablePeriods(m_periods).size());
    if (count == 0)
        return;
    m_cursor = movedVatCursor(m_cursor, step, count);
    applyState();
}

QCoro::Task<void> VatView::loadDetail(std::int64_t declarationId)
{
    // The view can be closed, or moved to another year, while the service answers. The guarded
    // pointer covers the first case and the year noted before the wait covers the second.
    QPointer<VatView> self(this);
    const int year = m_year;
    try {
        VatDeclaration loaded = co_await m_api.vat().vatDeclaration(m_company.token(), declarationId);
        // Overtaken by a change of year: the return read belongs to the year left.
        if (!self || self->m_year != year)
            co_return;
        m_detail = std::move(loaded);
        refillDetail();
        applyState();
    } catch (const std::exception&) {
        // The detail then shows the return as the year's answer embeds it.
    }
}

void VatView::setBusy(std::optional<std::int64_t> period)
{
    // Before applyState(), because that call disables the buttons, and the focused one would lose
    // the keyboard before its place was noted.
    if (period)
        holdActionPlace();
    m_busyPeriod = period;
    applyState();
}

namespace {

// The actions of a row, in their order (some stand in a box that waits for the service).
QList<QAbstractButton*> rowActions(QWidget* row)
{
    return row ? row->findChildren<QAbstractButton*>() : QList<QAbstractButton*>();
}

} // namespace

// Remembers where the keyboard stands among the action buttons, as a period, a kind of row and an
// index, so that the place outlasts the buttons themselves. It climbs from the focused widget to
// the first ancestor named as an action row, and does nothing when the focus is elsewhere.
void VatView::holdActionPlace()
{
    QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused))
        return;
    for (QWidget* row = focused->parentWidget(); row && row != this; row = row->parentWidget()) {
        const bool detail = row->objectName() == u"vatDetailActions"_s;
        if (!detail && row->objectName() != u"vatCardActions"_s)
            continue;
        const int index = int(rowActions(row).indexOf(focused));
        // The focus is in the row but on something that is not one of its buttons, so there is no
        // place to note.
        if (index < 0)
            return;
        // The detail shows the selected period, so its row needs no mark of its own. A card's row
        // takes the number from the "period" property that periodCard() sets on the frame.
        std::int64_t period = m_selected.value_or(0);
        if (!detail) {
            QWidget* frame = row->parentWidget();
            while (frame && frame->objectName() != u"vatPeriodCard"_s)
                frame = frame->parentWidget();
            if (!frame)
                return;
            period = frame->property("period").toLongLong();
        }
        m_actionPlace = ActionPlace{.period = period, .detail = detail, .index = index};
        // Nothing has been given back for this new place yet.
        m_placedOn = nullptr;
        // Qt moves the focus on to the next widget when the focused one is disabled. Clearing it
        // first leaves no focus at all, which giveActionPlaceBack() takes as a place still to
        // fill.
        focused->clearFocus();
        return;
    }
}

// Gives the keyboard back to the place noted by holdActionPlace(). It may be called at any time
// and any number of times: until the row exists and its button is enabled and visible, it returns
// and leaves the place noted for the next call.
void VatView::giveActionPlaceBack()
{
    if (!m_actionPlace)
        return;
    QWidget* focused = QApplication::focusWidget();
    QWidget* body = m_results ? m_results->bodyWidget() : nullptr;
    // Kept on what was made last, or on rows going out: the place is still to give.
    const bool lost = !focused
                      || (m_results && m_results->isAncestorOf(focused) && body && !body->isAncestorOf(focused))
                      || (focused == m_placedOn && !focused->isVisibleTo(this));
    // Lost means one of three things: nothing has the focus, the focus is on result rows that are
    // no longer the current body, or it is on the button given last and that button is now hidden.
    // Otherwise the user has it, and the place is dropped unless the focus is still where this
    // method put it.
    if (!lost) {
        // The keyboard went elsewhere since: the place no longer stands.
        if (focused != m_placedOn)
            m_actionPlace.reset();
        return;
    }
    QWidget* row = nullptr;
    if (m_actionPlace->detail) {
        // The detail of the rows shown now, not that of rows still fading out.
        QWidget* within = body ? body : this;
        // If another period has been selected meanwhile, the detail's row belongs to that one, and
        // the keyboard is not put there.
        if (QWidget* detail =
                m_selected == m_actionPlace->period ? within->findChild<QWidget*>(u"vatDetail"_s) : nullptr)
            row = detail->findChild<QWidget*>(u"vatDetailActions"_s);
    } else {
        for (const auto& [period, frame] : m_cards)
            if (period == m_actionPlace->period && frame)
                row = frame->findChild<QWidget*>(u"vatCardActions"_s);
    }
    const QList<QAbstractButton*> actions = rowActions(row);
    // With no button there is no place to give yet. Otherwise the index is capped at the last
    // button: index 3 in a row that now has two gives index 1.
    if (actions.isEmpty())
        return;
    // The action at the same place: the one acted on, or what it became ("Créer" becoming
    // "Recalculer").
    QAbstractButton* target = actions.at(std::min(m_actionPlace->index, int(actions.size()) - 1));
    // The action is still running. The place stays noted, and applyState() comes back here when
    // the busy period ends and the buttons are enabled.
    if (!target->isEnabled())
        return;
    // The flag keeps a single call waiting, however often this is reached in the same turn. The
    // timer is bound to the view, so the call is dropped if the view goes first.
    if (!target->isVisibleTo(this)) {
        // A row just added shows once the event loop turns.
        if (!m_placeQueued) {
            m_placeQueued = true;
            QTimer::singleShot(0, this, [this] {
                m_placeQueued = false;
                giveActionPlaceBack();
            });
        }
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
    // The place is kept after it is given: the detail may be refilled first and the whole page
    // made again after the year's answer, and the keyboard then has to be given once more.
    m_placedOn = target;
}

// The common end of a step that succeeded: tell the user, show the return the service sent back,
// and report changed entries to the owner. Without a return the detail falls back on what the card
// carries, until the year read by run() arrives. The selection must be set beforehand, since the
// detail is refilled here.
void VatView::applied(const QString& message, std::optional<VatDeclaration> shown, bool entriesChanged)
{
    snack(message);
    m_detail = std::move(shown);
    refillDetail();
    if (entriesChanged && m_onEntriesChanged)
        m_onEntriesChanged();
}

void VatView::snack(const QString& text, bool error)
{
    MessageBar::show(this, text, error ? kErrorBarColour : kSavedBarColour, kSaveMessageTime);
}

// The one way a period's action reaches the service: the step runs with the period marked busy,
// and the year is read again when it succeeds. A step shows its own success, while failures that
// leave it are told here, so a step should let them through unless it has something better to say.
QCoro::Task<void> VatView::run(std::int64_t period, Step step)
{
    QPointer<VatView> self(this);
    BusySwitch busy = [this, period](bool on) { setBusy(on ? std::optional(period) : std::nullopt); };
    const ActionResult outcome = co_await runAction(this, std::move(busy), std::move(step));
    if (!self)
        co_return;
    if (!outcome.done()) {
        qCDebug(lcUi).noquote() << "vat step" << period << "failed";
        const std::optional<ApiException> refusal = outcome.failureAs<ApiException>();
        // A refusal tied to the return's status says why the action was turned down, so its first
        // message is preferred to the general one.
        const QStringList status = refusal ? refusal->fieldMessages(u"status"_s) : QStringList();
        snack(status.isEmpty() ? outcome.message : status.front(), true);
        // The return may have moved on though the answer could not be read: the year is read again.
        if (outcome.unsure())
            m_query->run();
        co_return;
    }
    qCDebug(lcUi).noquote() << "vat step" << period << "done";
    // The step has refreshed at most the detail. The cards, with their status, amounts and
    // buttons, come from the year's answer.
    m_query->run();
}

// Yes comes from the confirming button alone. A cancelled dialog, one closed without an answer and
// a view without a navigator all count as no, and the type test keeps an answer of another kind
// from being read as yes.
QCoro::Task<bool> VatView::confirm(QString name, QString title, QString body, QString yes)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return false;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setTitle(title);
    dialog->setContentText(body);
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, false);
    dialog->addAnswer(yes, u"confirm"_s, true, true);
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    co_return answer && answer->typeId() == QMetaType::Bool && answer->toBool();
}

// An empty text and no text are different answers: confirming an empty field gives "", and the
// caller goes on; cancelling gives no value, and the caller stops. This lets a filing be marked
// without a reference.
QCoro::Task<std::optional<QString>> VatView::askText(QString name, QString title, QString body, QString label,
                                                     QString prefill, QString yes, QString hint, bool enterAnswers)
{
    Navigator* navigator = Navigator::of(this);
    if (!navigator)
        co_return std::nullopt;
    auto* dialog = new AlertDialog;
    dialog->setObjectName(name);
    dialog->setTone(DialogTone::neutral);
    dialog->setTitle(title);
    auto* content = new QWidget;
    content->setMinimumWidth(380);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    if (!body.isEmpty()) {
        auto* text = styledLabel(body, TextStyle::bodyMedium);
        text->setWordWrap(true);
        column->addWidget(text);
    }
    column->addWidget(styledLabel(label, TextStyle::labelMedium));
    auto* field = new QLineEdit(prefill);
    field->setObjectName(u"vatTextField"_s);
    field->setPlaceholderText(hint);
    column->addWidget(field);
    dialog->setContent(content);
    // Cancel answers with an invalid variant, which fails the string test below and comes out as
    // no value.
    dialog->addAnswer(Strings::of(u"common.cancel"_s), u"cancel"_s, false, QVariant());
    // The answer is the field's text, read when the button is pressed.
    auto* ok = new QPushButton(yes);
    ok->setObjectName(u"confirm"_s);
    setButtonVariant(ok, ButtonVariant::Filled);
    QPointer<QLineEdit> kept(field);
    connect(ok, &QPushButton::clicked, dialog, [dialog, kept] { dialog->finish(kept ? kept->text() : QString()); });
    // promptGrid() turns this on, so that typing a grid number and pressing Enter opens it.
    if (enterAnswers)
        connect(field, &QLineEdit::returnPressed, dialog,
                [dialog, kept] { dialog->finish(kept ? kept->text() : QString()); });
    dialog->addAction(ok);
    field->setFocus();
    DialogOptions options;
    options.name = name;
    const std::optional<QVariant> answer = co_await navigator->showDialog(dialog, options);
    if (!answer || answer->typeId() != QMetaType::QString)
        co_return std::nullopt;
    co_return answer->toString();
}

// The card is taken by value because the list it came from may be replaced while a dialog or the
// service is awaited. Questions are asked before run(), so the period is not busy while the user
// thinks, and the view is checked again after each of them.
QCoro::Task<void> VatView::act(VatAction action, VatPeriodCard card)
{
    QPointer<VatView> self(this);
    const DossierToken token = m_company.token();
    const QString label = card.label;
    // Steps hold this pointer, the token and the ids as copies and not the view, so a call under
    // way does not depend on the view staying open. What follows it in the view is skipped once
    // the view is gone.
    ApiClient* api = &m_api;
    switch (action) {
    case VatAction::createDraft:
    case VatAction::recompute: {
        // Creating and computing again are the same call to the service; whether a return existed
        // decides only the message shown.
        const bool had = card.declaration.has_value();
        const int year = m_year;
        Step step = [self, api, token, year, card, had, label]() -> QCoro::Task<void> {
            VatDeclaration made = co_await api->dossierRecords().createVatDeclaration(token, year, int(card.period));
            // The year is compared as well, because the same period number in another year is
            // another period and must not be selected with this return.
            if (!self || self->m_year != year)
                co_return;
            // Selected before applied() refills the detail, so a draft made from a card that was
            // not open is shown straight away.
            self->m_selected = card.period;
            self->applied(Strings::of(had ? u"vat.recomputed"_s : u"vat.draft_created"_s, {{u"label"_s, label}}),
                          std::move(made), false);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::validate: {
        if (!card.declaration)
            co_return;
        // The amounts the user confirms are those of the card as it stood when the button was
        // made.
        const QString title = Strings::of(u"vat.validate_title"_s, {{u"label"_s, label}});
        const QString body = Strings::of(u"vat.validate_body"_s,
                                         {{u"due"_s, vatAmountText(card.declaration->amountDue.toDecimal())},
                                          {u"refund"_s, vatAmountText(card.declaration->amountRefund.toDecimal())}});
        const bool yes = co_await confirm(u"vatValidateConfirm"_s, title, body, Strings::of(u"vat.validate"_s));
        if (!yes || !self)
            co_return;
        const std::int64_t id = card.declaration->id;
        Step step = [self, api, token, id, label]() -> QCoro::Task<void> {
            VatDeclaration done = co_await api->vat().validateVatDeclaration(token, id);
            if (!self)
                co_return;
            // Read before the return is moved into applied(): arguments have no fixed order of
            // evaluation, so reading it inside the call could find it already moved from. The last
            // argument reports changed entries, as validating concerns the return's journal entry.
            const QString ref = vatEntryRef(done.journalEntry);
            self->applied(Strings::of(u"vat.validated_done"_s, {{u"label"_s, label}, {u"ref"_s, ref}}), std::move(done),
                          true);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::markSubmitted: {
        if (!card.declaration)
            co_return;
        const QString title = Strings::of(u"vat.submit_title"_s, {{u"label"_s, label}});
        const std::optional<QString> reference =
            co_await askText(u"vatSubmitDialog"_s, title, Strings::of(u"vat.submit_body"_s),
                             Strings::of(u"vat.submit_reference"_s), QString(), Strings::of(u"vat.mark_submitted"_s));
        if (!reference || !self)
            co_return;
        const std::int64_t id = card.declaration->id;
        // Spaces around the reference are dropped. A field left empty gives an empty text, which
        // is sent as it is.
        const QString typed = reference->trimmed();
        Step step = [self, api, token, id, typed, label]() -> QCoro::Task<void> {
            VatDeclaration filed = co_await api->vat().submitVatDeclaration(token, id, typed);
            if (!self)
                co_return;
            self->applied(Strings::of(u"vat.submitted_done"_s, {{u"label"_s, label}}), std::move(filed), false);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::reopen: {
        if (!card.declaration)
            co_return;
        // Reopening, replacing and options rely on a VatFilingEntry found in the registry. When it
        // is absent or lacks the function needed, the user is told that the action is not
        // available, and nothing is sent.
        const VatFilingEntry* filing = FeatureRegistry::find<VatFilingEntry>(this);
        if (!filing || !filing->confirm) {
            snack(Strings::of(u"vat.not_available"_s), true);
            co_return;
        }
        const QString title = Strings::of(u"fd.vat.reopen_title"_s, {{u"label"_s, label}});
        const QString actionLabel = Strings::of(u"fd.vat.reopen"_s);
        const QString body = Strings::of(u"fd.vat.reopen_body"_s);
        const bool yes = co_await filing->confirm(this, actionLabel, body, title);
        if (!yes || !self)
            co_return;
        const std::int64_t id = card.declaration->id;
        Step step = [self, api, token, id, label]() -> QCoro::Task<void> {
            co_await api->fidu().fdVatReopen(token, id);
            if (!self)
                co_return;
            // No return is passed on, so the one held in the detail is dropped: it still shows the
            // state before the reopening.
            self->applied(Strings::of(u"fd.vat.reopened"_s, {{u"label"_s, label}}), std::nullopt, true);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::replace: {
        if (!card.declaration)
            co_return;
        const VatFilingEntry* filing = FeatureRegistry::find<VatFilingEntry>(this);
        if (!filing || !filing->askReplacementReference) {
            snack(Strings::of(u"vat.not_available"_s), true);
            co_return;
        }
        const std::optional<QString> reference =
            co_await filing->askReplacementReference(this, label, card.declaration->submissionReference);
        if (!reference || !self)
            co_return;
        const std::int64_t id = card.declaration->id;
        const QString typed = reference->trimmed();
        Step step = [self, api, token, id, typed, label]() -> QCoro::Task<void> {
            // An empty reference is sent as no reference, unlike in markSubmitted: three spaces
            // are trimmed to nothing and become an empty optional.
            const std::optional<QString> sent = typed.isEmpty() ? std::nullopt : std::optional(typed);
            co_await api->fidu().fdVatReplace(token, id, sent);
            if (!self)
                co_return;
            self->applied(Strings::of(u"fd.vat.replacing"_s, {{u"label"_s, label}}), std::nullopt, true);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::xml:
        // Does what the automatic entry of the XML menu does, since no choice of representative is
        // given.
        co_await downloadXml(std::move(card), std::nullopt);
        co_return;
    case VatAction::mail: {
        // The period's summary, mailed from the dialog the reports feature provides.
        MailReportRequest request{.company = m_company, .reportTemplate = u"vat_summary"_s};
        // The summary is asked for by year and period and not by return, so a period without one
        // can be named too.
        request.params = Json{{"year", m_year}, {"period", card.period}};
        co_await showMailReportDialog(this, m_api, std::move(request));
        co_return;
    }
    case VatAction::pdf: {
        if (!card.declaration)
            co_return;
        ExportRequest request{.company = token, .code = u"vat-declaration"_s, .label = label};
        request.params.append({u"declaration_id"_s, QString::number(card.declaration->id)});
        // Copied out for the step, which would otherwise have to read it through the view.
        OfflineHub* hub = m_hub;
        Step step = [self, api, hub, request]() -> QCoro::Task<void> {
            // It tells the user itself how the file came out.
            const QString format = u"pdf"_s;
            co_await downloadExportFile(self, *api, hub, request, format);
        };
        co_await run(card.period, std::move(step));
        co_return;
    }
    case VatAction::options: {
        if (!card.declaration)
            co_return;
        const VatFilingEntry* filing = FeatureRegistry::find<VatFilingEntry>(this);
        if (!filing || !filing->showOptions) {
            snack(Strings::of(u"vat.not_available"_s), true);
            co_return;
        }
        // No period turns busy: the dialog saves by itself.
        const std::int64_t id = card.declaration->id;
        const std::optional<bool> saved = co_await filing->showOptions(this, m_api, m_company, id, label);
        // Goes on only for a plain yes: a dialog closed without an answer gives no value, one that
        // saved nothing gives false, and both differ from true.
        if (!self || saved != true)
            co_return;
        // This path does not go through run(), so the year and the detail are both read again
        // here.
        m_query->run();
        co_await loadDetail(id);
        co_return;
    }
    }
}

// The last argument has three states: no value leaves the choice to the service, false files in
// the company's own name and true files as its representative.
QCoro::Task<void> VatView::downloadXml(VatPeriodCard card, std::optional<bool> representative)
{
    if (!card.declaration)
        co_return;
    QPointer<VatView> self(this);
    // The window is kept apart from the view because it can outlast it, and a failed save can then
    // still be told there.
    QPointer<QWidget> host(window());
    ApiClient* api = &m_api;
    const DossierToken token = m_company.token();
    const std::int64_t id = card.declaration->id;
    Step step = [self, host, api, token, id, representative]() -> QCoro::Task<void> {
        DownloadedFile file = co_await api->fidu().fdVatXml(token, id, representative);
        if (!self)
            co_return;
        // The download stands outside this block, so its failure reaches run() and is told like
        // that of any other action. A failure to save is told here, and the step then counts as
        // done.
        try {
            co_await saveOfficialFile(self, file.fileName, file.bytes);
        } catch (...) {
            if (host)
                showSaveError(host, std::current_exception());
        }
    };
    co_await run(card.period, std::move(step));
}

QCoro::Task<void> VatView::downloadListing()
{
    QPointer<VatView> self(this);
    QPointer<QWidget> host(window());
    // The listing belongs to the year and not to a period, so it has a busy state of its own.
    // applyState() swaps the button for the spinner, and the period actions stay usable meanwhile.
    m_listingBusy = true;
    applyState();
    try {
        DownloadedFile file = co_await m_api.fidu().fdClientListingXml(m_company.token(), m_year);
        if (self)
            co_await saveOfficialFile(self, file.fileName, file.bytes);
    } catch (...) {
        if (host)
            showSaveError(host, std::current_exception());
    }
    // Reached after a failure too, since the block above catches everything, so the button comes
    // back either way.
    if (!self)
        co_return;
    m_listingBusy = false;
    applyState();
}

QCoro::Task<void> VatView::promptGrid()
{
    const VatPeriodCard* active = activePeriod();
    if (!active)
        co_return;
    // The number is kept across the prompt, as a re-read in the meantime can replace the cards and
    // leave the pointer dangling. The card is looked up again below, and nothing opens if the
    // period is gone.
    const std::int64_t period = active->period;
    QPointer<VatView> self(this);
    const std::optional<QString> typed = co_await askText(
        u"vatGridPrompt"_s, Strings::of(u"vat.grid_prompt_title"_s), Strings::of(u"vat.grid_prompt_period"_s),
        Strings::of(u"vat.grid_prompt_label"_s), QString(), Strings::of(u"common.open"_s), u"81"_s, true);
    if (!typed || !self)
        co_return;
    const std::optional<QString> grid = promptedVatGrid(*typed);
    if (!grid) {
        snack(Strings::of(u"vat.grid_unknown"_s, {{u"grid"_s, typed->trimmed()}}), true);
        co_return;
    }
    if (const VatPeriodCard* still = card(period))
        co_await openGrid(*still, *grid);
}

// An existing return is named by its id, and a period without one by its year and number. The
// declared amount comes from the same function as the figure in the detail's row, so the dialog
// compares the movements with what the user sees.
QCoro::Task<void> VatView::openGrid(VatPeriodCard card, QString grid)
{
    const std::optional<VatDeclaration> shown = shownDeclaration(card, m_detail);
    VatMovementsRequest request;
    request.company = m_company;
    request.grid = grid;
    request.label = card.label;
    request.declaredAmount = cardGridAmount(card, m_detail, grid);
    if (shown) {
        request.declarationId = shown->id;
    } else {
        request.year = m_year;
        request.period = int(card.period);
    }
    co_await showVatGridMovements(this, m_api, std::move(request));
}

QWidget* VatView::buildContent(const VatYear& year)
{
    // A re-read that brings nothing new leaves the page as it stands, and its detail unless
    // the detail's own return changed: made again, they would swallow the press in progress on
    // one of their buttons.
    ShownLook look;
    // Whatever the page shows that can change has to be written into this look; a part left out
    // would not be refreshed when it alone changes.
    look << std::int64_t(m_year) << year.periodType << std::int64_t(year.periods.size());
    for (const VatPeriodCard& c : year.periods)
        writePeriod(look, c);
    look << std::int64_t(m_narrow ? 1 : 0) << std::int64_t(m_listingBusy ? 1 : 0) << shownSettings();
    // An equal look is not enough to keep the page: the results must still be showing rows, and
    // the detail's holder must be inside the body on display. Otherwise the page is made anew.
    QWidget* standing = m_results ? m_results->bodyWidget() : nullptr;
    const bool kept = look.isShownIn(m_pageShown) && m_results && m_results->body() == LiveResultsBase::Body::rows
                      && m_detailArea && standing && standing->isAncestorOf(m_detailArea->parentWidget());
    if (kept) {
        // The year may be the same while m_detail has changed, so the detail makes its own
        // comparison.
        refillDetail();
        // The state follows every answer, as it does a page made again.
        QMetaObject::invokeMethod(
            this, [this] { applyState(); }, Qt::QueuedConnection);
        return nullptr;
    }
    // From here on, pointers into the old list are invalid. The lists of tracked widgets are
    // emptied before the cards are built, because periodCard() and actions() add to them as they
    // go.
    m_periods = year.periods;
    m_actionButtons.clear();
    m_cards.clear();
    m_cardSpinners.clear();
    m_cardChips.clear();

    auto* scroll = new QScrollArea;
    scroll->setObjectName(u"vatScroll"_s);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::gap());

    column->addWidget(new BetaOfficialBanner(Strings::of(u"fd.vat.beta"_s)));

    std::vector<QWidget*> cards;
    for (const VatPeriodCard& c : year.periods)
        cards.push_back(periodCard(c));
    column->addWidget(new VatPeriodGrid(year.periodType, std::move(cards)));

    auto* detailHolder = new QWidget;
    detailHolder->setObjectName(u"vatDetailArea"_s);
    m_detailArea = new QVBoxLayout(detailHolder);
    m_detailArea->setContentsMargins(0, 0, 0, 0);
    column->addWidget(detailHolder);
    // The holder is new, so the detail is filled even when its look is the same as before.
    refillDetail();

    column->addWidget(listingCard());
    // The firm's cards, made anew with the year: they start again from nothing.
    if (const auto* filing = FeatureRegistry::find<VatFilingEntry>(this); filing && filing->cards)
        column->addWidget(filing->cards(m_api, m_company, m_year, year.periodType));
    column->addStretch(1);
    scroll->setWidget(page);
    // Queued because the page has not been handed over yet: the keyboard's place is looked for in
    // the body on display, which becomes this page only after the return.
    QMetaObject::invokeMethod(
        this, [this] { applyState(); }, Qt::QueuedConnection);
    return scroll;
}

QWidget* VatView::periodCard(const VatPeriodCard& c)
{
    const bool actionable = isActionable(c);
    const std::int64_t period = c.period;
    auto* frame = new VatCardFrame(actionable ? std::function<void()>([this, period] { select(period); })
                                              : std::function<void()>());
    frame->setObjectName(u"vatPeriodCard"_s);
    // Read back by holdActionPlace(), which finds the card from a focused button.
    frame->setProperty("period", qlonglong(period));
    m_cards.emplace_back(period, frame);
    auto* column = new QVBoxLayout(frame);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(6);

    auto* top = new QHBoxLayout;
    auto* label = weightedLabel(styledLabel(c.label, TextStyle::titleMedium), QFont::ExtraBold);
    top->addWidget(label, 1);
    // Its title, the one part of the card that is no button.
    tracePlace(label, u"vat card "_s + QString::number(period));
    const VatPeriodStatus status = vatPeriodStatus(c);
    auto* chip = vatChip(Strings::of(vatPeriodStatusKey(status)), vatPeriodStatusTone(status));
    chip->setObjectName(u"vatStatus"_s);
    top->addWidget(chip);
    auto* spinner = new Spinner(14);
    spinner->setObjectName(u"vatCardSpinner"_s);
    spinner->hide();
    top->addWidget(spinner);
    // Registered for cards still to come as well, before the early return below, so applyState()
    // treats all the cards alike.
    m_cardChips.emplace_back(period, chip);
    m_cardSpinners.emplace_back(period, spinner);
    column->addLayout(top);

    const DateFormat dates = dateFormat();
    column->addWidget(styledLabel(dates.format(c.startsOn) + u" → "_s + dates.format(c.endsOn), TextStyle::bodySmall,
                                  {.colour = vatReadable(vatMutedInk())}));
    // A period still to come ends here, with a hint in place of figures, warnings and buttons.
    if (!actionable) {
        column->addWidget(styledLabel(Strings::of(u"vat.future_hint"_s), TextStyle::bodySmall,
                                      {.colour = vatReadable(vatMutedInk())}));
        column->addStretch(1);
        return frame;
    }
    auto* figures = new QHBoxLayout;
    const auto mini = [&](const QString& caption, const Decimal& value, Tone tone) {
        auto* box = new QVBoxLayout;
        box->setSpacing(2);
        // A caption longer than its third of the card is cut, whole in its tooltip.
        auto* captionLabel = new ElidedLabel(caption);
        captionLabel->setFont(TextStyles::font(TextStyle::bodySmall));
        setTextColour(captionLabel, vatMutedInk());
        box->addWidget(captionLabel);
        auto* amount = weightedLabel(styledLabel(vatAmountText(value), TextStyle::amount), QFont::DemiBold);
        // Colour is kept for an amount above zero: with 250 due and nothing to refund, the 250 is
        // red and the zero keeps the plain ink.
        if (value > Decimal())
            setTextColour(amount, vatReadable(toneColour(tone)));
        box->addWidget(amount);
        figures->addLayout(box, 1);
    };
    mini(Strings::of(u"vat.grid_short.71"_s), cardAmountDue(c), Tone::red);
    mini(Strings::of(u"vat.grid_short.72"_s), cardAmountRefund(c), Tone::green);
    column->addLayout(figures);
    const QStringList warnings = cardWarnings(c);
    if (!warnings.isEmpty())
        column->addWidget(styledLabel(
            Strings::plural(u"vat.warnings_count"_s, warnings.size(), {{u"n"_s, QString::number(warnings.size())}}),
            TextStyle::bodySmall, {.colour = vatReadable(toneColour(Tone::amber))}));
    column->addStretch(1);
    column->addWidget(actions(c, true));
    return frame;
}

QWidget* VatView::actions(const VatPeriodCard& c, bool compact)
{
    auto* holder = new QWidget;
    // These names are what holdActionPlace() and giveActionPlaceBack() search for, and they tell a
    // card's row from the detail's. Renaming one means changing it there too.
    holder->setObjectName(compact ? u"vatCardActions"_s : u"vatDetailActions"_s);
    auto* flow = new FlowLayout(6, holder);
    for (const VatAction action : vatActions(c, compact)) {
        const bool filled =
            action == VatAction::createDraft || action == VatAction::validate || action == VatAction::markSubmitted;
        auto* button = makeButton(vatActionName(action), filled ? ButtonVariant::Tonal : ButtonVariant::Outlined);
        button->setText(vatActionLabel(action));
        button->setIcon(makeIcon(vatActionIcon(action), PaletteRole::accent));
        if (action == VatAction::xml) {
            button->setToolTip(Strings::of(u"fd.vat.xml_tooltip"_s));
            auto* menu = new QMenu(button);
            menu->setObjectName(u"vatXmlMenu"_s);
            connect(menu, &QMenu::aboutToShow, this, [] { qCDebug(lcUi).noquote() << "vat xml menu shown"; });
            // Each entry holds its own copy of the card: the list may be replaced while the menu
            // is open.
            const VatPeriodCard kept = c;
            menu->setToolTipsVisible(true);
            const auto entry = [&](const QString& key, std::optional<bool> representative, const QString& hint = {}) {
                auto* item = new QWidgetAction(menu);
                item->setObjectName(key);
                item->setText(Strings::of(key));
                item->setDefaultWidget(
                    new VatXmlModeRow(menu, item, Strings::of(key), hint.isEmpty() ? QString() : Strings::of(hint)));
                menu->addAction(item);
                connect(item, &QAction::triggered, this,
                        [this, kept, representative] { launch(downloadXml(kept, representative), u"vat xml"_s); });
            };
            // Automatic files as the firm's representative only where an active VAT mandate exists.
            entry(u"fd.vat.xml_auto"_s, std::nullopt, u"fd.vat.xml_auto_hint"_s);
            entry(u"fd.vat.xml_own"_s, false);
            entry(u"fd.vat.xml_rep"_s, true);
            button->setMenu(menu);
        } else {
            const VatPeriodCard kept = c;
            connect(button, &QPushButton::clicked, this,
                    [this, action, kept] { launch(act(action, kept), u"vat action"_s); });
        }
        // Listed so that applyState() can disable the buttons while a period is busy.
        // refillDetail() takes the detail's buttons out of the list again.
        m_actionButtons.emplace_back(button);
        // The box puts a button one level deeper in the row, which is why rowActions() searches
        // all descendants and not the direct children.
        if (vatNeedsService(action))
            flow->addWidget(new RequiresConnection(button));
        else
            flow->addWidget(button);
    }
    return holder;
}

// A fixed day whose year, month and day all differ serves as a sample: written day first or month
// first it gives two texts, so a new date format changes the look and the page is made again.
QString VatView::shownSettings() const
{
    // The language, the zone the times are told in and the way dates are written.
    return AppLocale::instance().code.value() + u'|' + Session::zoneOf(m_session) + u'|'
           + dateFormat().format(QDate(2001, 2, 3));
}

void VatView::refillDetail()
{
    // Before the first answer there is no place for a detail, and buildContent() calls again once
    // it has made one.
    if (!m_detailArea)
        return;
    // The detail is made again only when what it shows changed: a re-read of the return that
    // brings nothing new leaves its buttons, and the press in progress on one of them.
    const VatPeriodCard* shownCard = m_selected ? card(*m_selected) : nullptr;
    ShownLook look;
    look << std::int64_t(shownCard ? 1 : 0);
    if (shownCard)
        writePeriod(look, *shownCard);
    writeDeclaration(look, m_detail);
    look << std::int64_t(m_narrow ? 1 : 0) << shownSettings();
    // An equal look counts only for the same holder: a page made again brings an empty one that
    // still has to be filled.
    if (look.isShownIn(m_detailShown) && m_detailShownIn == m_detailArea)
        return;
    m_detailShownIn = m_detailArea;
    // The focused button is about to go, so its place is noted first. A place already noted, as by
    // an action under way, is left alone.
    if (QWidget* focused = QApplication::focusWidget();
        !m_actionPlace && focused && m_detailArea->parentWidget()->isAncestorOf(focused))
        holdActionPlace();
    // The buttons live on for a while after the layout is cleared, so their guarded pointers would
    // not be null yet and applyState() would go on handling them. Only those of the detail are
    // taken out; the cards' buttons stay listed.
    for (int i = 0; i < m_detailArea->count(); ++i)
        if (QWidget* w = m_detailArea->itemAt(i)->widget())
            for (QAbstractButton* b : w->findChildren<QAbstractButton*>())
                std::erase_if(m_actionButtons, [b](const QPointer<QAbstractButton>& p) { return p == b; });
    // Out at once, deleted later: one of its buttons may be the one whose click is being handled.
    clearLayout(m_detailArea);
    if (shownCard)
        m_detailArea->addWidget(detailCard(*shownCard));
    // The keyboard may be waiting for a button of the row just built.
    giveActionPlaceBack();
}

QWidget* VatView::detailCard(const VatPeriodCard& c)
{
    auto* frame = new FormCard;
    frame->setObjectName(u"vatDetail"_s);
    auto* column = new QVBoxLayout(frame);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    column->setSpacing(10);
    // Goes by the card together with the return read on its own, as the amounts and warnings below
    // do, so the parts of the detail speak of the same return.
    const std::optional<VatDeclaration> shown = shownDeclaration(c, m_detail);

    auto* head = new QHBoxLayout;
    head->setSpacing(10);
    auto* title = weightedLabel(
        styledLabel(Strings::of(u"vat.detail_title"_s, {{u"label"_s, c.label}}), TextStyle::titleMedium), QFont::Bold);
    title->setObjectName(u"vatDetailTitle"_s);
    head->addWidget(title);
    const VatPeriodStatus status = vatPeriodStatus(c);
    head->addWidget(vatChip(Strings::of(vatPeriodStatusKey(status)), vatPeriodStatusTone(status)));
    head->addWidget(actions(c, false), 1);
    column->addLayout(head);

    if (shown && (shown->validatedAt || shown->submittedAt || shown->journalEntry)) {
        auto* factsHolder = new QWidget;
        factsHolder->setObjectName(u"vatFacts"_s);
        auto* facts = new FlowLayout(16, factsHolder);
        const DateFormat dates = dateFormat();
        const QString zone = Session::zoneOf(m_session);
        // The instant is turned into the user's local time before its day is taken: 22:30 UTC on
        // 31 March is already 1 April in a zone two hours ahead.
        const auto day = [&](const QDateTime& instant) { return dates.format(UserTime::wallIn(zone, instant)); };
        if (shown->validatedAt)
            facts->addWidget(styledLabel(Strings::of(u"vat.validated_at"_s, {{u"date"_s, day(*shown->validatedAt)}}),
                                         TextStyle::bodySmall));
        if (shown->journalEntry) {
            auto* ref = weightedLabel(
                styledLabel(Strings::of(u"vat.centralisation"_s, {{u"ref"_s, vatEntryRef(shown->journalEntry)}}),
                            TextStyle::bodySmall, {.colour = vatReadable(toneColour(Tone::violet))}),
                QFont::DemiBold);
            ref->setObjectName(u"vatCentralisation"_s);
            facts->addWidget(ref);
        }
        if (shown->submittedAt) {
            // A return filed without a reference, or with an empty one, shows a dash in its place.
            const QString reference = shown->submissionReference.value_or(QString());
            facts->addWidget(
                styledLabel(Strings::of(u"vat.submitted_at"_s, {{u"date"_s, day(*shown->submittedAt)},
                                                                {u"ref"_s, reference.isEmpty() ? u"-"_s : reference}}),
                            TextStyle::bodySmall));
        }
        column->addWidget(factsHolder);
    }

    const QStringList warnings = cardWarnings(c, m_detail);
    if (!warnings.isEmpty()) {
        auto* box = new QWidget;
        box->setObjectName(u"vatWarnings"_s);
        QColor tint = toneColour(Tone::amber);
        tint.setAlphaF(0.1);
        applyStyle(box, {StyleRule(u"QWidget#vatWarnings"_s).background(tint).radius(8)});
        auto* lines = new QVBoxLayout(box);
        for (const QString& warning : warnings) {
            auto* text =
                styledLabel(u"⚠ "_s + warning, TextStyle::bodySmall, {.colour = vatReadable(toneColour(Tone::amber))});
            text->setWordWrap(true);
            lines->addWidget(text);
        }
        column->addWidget(box);
    }

    // The grid table: frames II and III left, IV to VI right when wide enough.
    auto* table = new QWidget;
    table->setObjectName(u"vatGridTable"_s);
    auto* sides = new QHBoxLayout(table);
    sides->setContentsMargins(0, 0, 0, 0);
    sides->setSpacing(24);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    sides->addLayout(left, 1);
    sides->addLayout(right, 1);
    // The view's own width is used, margins included: with a page margin of 24, two columns need
    // more than 900 + 48 = 948. It is read when the detail is built, so resizing alone does not
    // move the frames.
    const bool wide = width() > kVatTwoColumnWidth + 2 * Spacing::page();
    const std::vector<VatFrame>& frames = vatFrames();
    for (std::size_t f = 0; f < frames.size(); ++f) {
        // Frames 0 and 1 go left and the rest right; in one column they all go left, in their
        // order.
        QVBoxLayout* target = !wide || f < 2 ? left : right;
        target->addWidget(
            weightedLabel(styledLabel(Strings::of(frames[f].titleKey), TextStyle::titleSmall), QFont::Bold));
        for (const QString& grid : frames[f].grids) {
            const Decimal amount = cardGridAmount(c, m_detail, grid);
            // A copy for the click, which may come after the year's cards have been replaced.
            const VatPeriodCard kept = c;
            auto* row = new VatGridRow([this, kept, grid] { launch(openGrid(kept, grid), u"vat grid"_s); });
            row->setObjectName(u"vatGridRow"_s + grid);
            row->setToolTip(Strings::of(u"vat.grid_tooltip"_s, {{u"grid"_s, grid}}));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(4, 3, 4, 3);
            auto* number = weightedLabel(
                styledLabel(grid, TextStyle::amount, {.colour = vatReadable(toneColour(Tone::violet))}), QFont::Bold);
            number->setFixedWidth(kVatGridNumberColumn);
            line->addWidget(number);
            auto* name = amount.isZero() ? styledLabel(Strings::of(u"vat.grid."_s + grid), TextStyle::bodySmall,
                                                       {.colour = vatReadable(vatMutedInk())})
                                         : styledLabel(Strings::of(u"vat.grid."_s + grid), TextStyle::bodySmall);
            elideToWidth(name);
            line->addWidget(name, 1);
            const bool balance = isVatBalanceGrid(grid);
            // An ordinary grid at zero is left blank so that the filled ones stand out, while a
            // balance grid writes its zero, since a zero balance is a result in itself.
            auto* value = styledLabel(vatAmountText(amount, !balance), TextStyle::amount);
            value->setObjectName(u"vatGridAmount"_s);
            if (balance) {
                weightedLabel(value, QFont::Bold);
                QColor faint = roleColour(ThemeHub::instance().palette(), PaletteRole::surfaceAlt);
                // A subclass of QWidget does not paint a style sheet background by itself; without
                // this attribute the tint would not show.
                row->setAttribute(Qt::WA_StyledBackground);
                applyStyle(row, {StyleRule().background(faint).radius(6)});
            }
            value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            value->setFixedWidth(kVatGridAmountColumn);
            line->addWidget(value);
            auto* chevron = new QLabel;
            setIconPixmap(chevron, icon::chevronRight, PaletteRole::inkMuted, 14);
            line->addWidget(chevron);
            target->addWidget(row);
        }
        target->addSpacing(8);
    }
    left->addStretch(1);
    right->addStretch(1);
    column->addWidget(table);
    return frame;
}

QWidget* VatView::listingCard()
{
    auto* frame = new FormCard;
    frame->setObjectName(u"vatListing"_s);
    auto* column = new QVBoxLayout(frame);
    const int pad = Spacing::card();
    column->setContentsMargins(pad, pad, pad, pad);
    auto* head = new QHBoxLayout;
    head->addWidget(weightedLabel(
        styledLabel(Strings::of(u"vat.listing_title"_s, {{u"year"_s, QString::number(m_year)}}), TextStyle::titleSmall),
        QFont::Bold));
    auto* hint =
        styledLabel(Strings::of(u"vat.listing_hint"_s), TextStyle::bodySmall, {.colour = vatReadable(vatMutedInk())});
    hint->setObjectName(u"vatListingHint"_s);
    elideToWidth(hint);
    // A phone has no room for it: the title and the button keep the line, the button still at
    // its end, which the hint's place, empty then, keeps.
    auto* hintPlace = new QWidget;
    hintPlace->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* hintRow = new QHBoxLayout(hintPlace);
    hintRow->setContentsMargins(0, 0, 0, 0);
    hintRow->addWidget(hint);
    head->addWidget(hintPlace, 1);
    hint->setVisible(!m_narrow);
    // Kept so that applyNarrow() can show or hide the hint without making the page again.
    m_listingHint = hint;
    auto* button = makeButton(u"vatListingXml"_s, ButtonVariant::Outlined);
    button->setText(Strings::of(u"vat.listing_xml"_s));
    button->setIcon(makeIcon(icon::download, PaletteRole::accent));
    connect(button, &QPushButton::clicked, this, [this] { launch(downloadListing(), u"vat listing"_s); });
    m_listingButton = button;
    auto* spinner = new Spinner(14);
    // Starts hidden even when a download is running; the applyState() queued by buildContent()
    // then sets the button and the spinner right.
    spinner->hide();
    m_listingSpinner = spinner;
    head->addWidget(button);
    head->addWidget(spinner);
    column->addLayout(head);
    // The listing has its own query, owned by the view, so it can fail and be tried again without
    // touching the periods, and its answer outlasts a page made again.
    auto* results = new LiveResults<ClientListing>(
        m_listing, [this](const ClientListing& listing) { return listingTable(listing); },
        [this] { m_listing->run(); });
    results->setObjectName(u"vatListingResults"_s);
    // The height is fixed whatever the number of clients, and the table scrolls inside it, so the
    // cards below do not move when the answer arrives.
    results->setFixedHeight(kVatListingHeight);
    column->addWidget(results);
    return frame;
}

QWidget* VatView::listingTable(const ClientListing& listing)
{
    if (listing.clients.empty()) {
        auto* empty = styledLabel(Strings::of(u"vat.listing_empty"_s), TextStyle::bodyMedium,
                                  {.colour = vatReadable(vatMutedInk())});
        empty->setAlignment(Qt::AlignCenter);
        return empty;
    }
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* table = new QWidget;
    auto* grid = new QGridLayout(table);
    grid->setHorizontalSpacing(18);
    // The client's name takes the spare width; the other columns keep to their contents.
    grid->setColumnStretch(1, 1);
    const QStringList headings{Strings::of(u"vat.col_vat_number"_s), Strings::of(u"vat.col_client"_s),
                               Strings::of(u"vat.col_turnover"_s), Strings::of(u"vat.col_vat"_s),
                               Strings::of(u"vat.col_declare"_s)};
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    for (int c = 0; c < headings.size(); ++c)
        grid->addWidget(weightedLabel(styledLabel(headings[c], TextStyle::labelMedium), QFont::DemiBold), 0, c,
                        c == 2 ? right : Qt::Alignment());
    // Row 0 holds the headings.
    int row = 1;
    for (const ClientListingRow& client : listing.clients) {
        grid->addWidget(styledLabel(client.vatNumber, TextStyle::amount), row, 0);
        grid->addWidget(styledLabel(client.name, TextStyle::bodySmall), row, 1);
        grid->addWidget(styledLabel(vatAmountText(client.turnover.toDecimal()), TextStyle::amount), row, 2, right);
        grid->addWidget(styledLabel(vatAmountText(client.vat.toDecimal()), TextStyle::amount), row, 3, right);
        // The service decides whether a client is to be declared; no threshold is compared here.
        grid->addWidget(client.declare ? styledLabel(u"✓"_s, TextStyle::bodyMedium,
                                                     {.colour = vatReadable(toneColour(Tone::green))})
                                       : styledLabel(Strings::of(u"vat.below_threshold"_s), TextStyle::bodySmall),
                        row, 4);
        ++row;
    }
    // row now stands one past the last client: with three clients in rows 1 to 3, the total goes
    // in row 4 and the stretch in row 5. Both totals are the service's own figures and are not
    // added up from the rows.
    grid->addWidget(weightedLabel(styledLabel(Strings::of(u"vat.listing_total"_s), TextStyle::bodyMedium), QFont::Bold),
                    row, 1);
    grid->addWidget(
        weightedLabel(styledLabel(vatAmountText(listing.totalTurnover.toDecimal()), TextStyle::amount), QFont::Bold),
        row, 2, right);
    grid->addWidget(
        weightedLabel(styledLabel(vatAmountText(listing.totalVat.toDecimal()), TextStyle::amount), QFont::Bold), row, 3,
        right);
    // The empty row under the total takes the spare height, so a short list stays together at the
    // top.
    grid->setRowStretch(row + 1, 1);
    scroll->setWidget(table);
    return scroll;
}

} // namespace kv
