// The card-statements card: the fiscal year's payment-card statements by year, a filter by card,
// each statement's chips and actions, and its lines with their justification once expanded.
#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTableWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "features/bank/ui/bank_card_parts.h"
#include "features/bank/ui/bank_cards.h"
#include "features/bank/ui/bank_chip.h"
#include "features/bank/ui/bank_row_check.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/endpoints/bank.h"
#include "theme/palette.h"
#include "theme/tones.h"
#include "util/app_preferences.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/file_saver.h"
#include "util/formats.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

// Draws the card statements as a collapsible card whose content is thrown away and built again
// from CardStatementsState each time that state reports a change. Input travels the other way:
// header, filter and row handlers call the state or the host's selection, and the card redraws
// when the changed signal arrives. The two PDF actions run as coroutines that mark their statement
// busy in the state, fetch the bytes through the host's API client and then remove the mark.
// Everything sits in an unnamed namespace except the factory function at the end.
constexpr int kCardsListMaxHeight = 380;
constexpr int kCardsPeriodWidth = 190;
constexpr int kCardsChipSlot = 150;
constexpr int kCardsCardChipMax = 120;
constexpr int kCardsLabelWidth = 380;
constexpr int kCardsHeadingRow = 34;
// Height of a line without details; one with a second text line gets half as much again, 40 + 20 =
// 60.
constexpr int kCardsDataRow = 40;
constexpr int kCardsThinBar = 2;

// Read at each call and not kept, so a later rebuild uses the language then in force.
QString cardsLanguage() { return AppLocale::instance().code.value(); }

// The header widgets are made once in the constructor and only updated afterwards, while the
// body's children are replaced on each rebuild. The base class supplies scheduleRebuild(), and
// this class fills in rebuild().
class CardStatementsCard : public BankCardFrame {
public:
    // Builds the lasting shell, connects it to the state and the theme, then fills it once.
    CardStatementsCard(CardStatementsState& state, BankCardsHost& host, QWidget* parent)
        : BankCardFrame(parent), m_state(state), m_host(host)
    {
        setObjectName(u"bankCardStatementsCard"_s);
        setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(6);

        // The whole header line is the click target, so the arrow at its end is a plain label with
        // no handler of its own.
        auto* header = new BankClickable([this](Qt::KeyboardModifiers) { m_state.toggleExpanded(); }, this);
        header->setObjectName(u"bankCardsHeader"_s);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        m_icon = new QLabel(header);
        setIconPixmap(m_icon, u"credit_card", PaletteRole::ink, kBankCardIcon);
        row->addWidget(m_icon);
        m_title = styledLabel({}, kit::font(14, QFont::DemiBold), {.tone = TextTone::ink, .parent = header});
        m_title->setObjectName(u"bankCardsTitle"_s);
        row->addWidget(m_title);
        row->addStretch(1);
        m_loading = new Spinner(kBankCardSpinner, header);
        row->addWidget(m_loading);
        m_arrow = new QLabel(header);
        row->addWidget(m_arrow);
        column->addWidget(header);

        m_body = new QWidget(this);
        m_bodyLayout = new QVBoxLayout(m_body);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_body);
        // Goes through scheduleRebuild() and not straight to rebuild(), since a change can start
        // in a click on a row or button that the rebuild itself clears away.
        connect(&m_state, &CardStatementsState::changed, this, [this] { scheduleRebuild(); });
        // Icons drawn into pixmaps keep the colours of the theme they were drawn in: drawn again on a change.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
            // rebuild() remakes the arrow and the body's icons but never touches this one, so it
            // has to be redrawn here.
            setIconPixmap(m_icon, u"credit_card", PaletteRole::ink, kBankCardIcon);
            scheduleRebuild();
        });
        // A direct call, so the card has its content before it is first shown. It must stay last:
        // rebuild() uses the label, spinner and layout members set above. Inside the constructor
        // the virtual call resolves to this class's own version.
        rebuild();
    }

private:
    // Updates the header in every state but fills the body only when the card is expanded. The
    // shown statements are fetched once and handed to both the body and the trace, so the two
    // agree.
    void rebuild() override
    {
        m_title->setText(Strings::of(u"cards.title"_s) + u" ("_s + QString::number(m_state.totalCount()) + u')');
        m_loading->setVisible(m_state.loading());
        m_arrow->setPixmap(makeIcon(m_state.expanded() ? u"expand_less" : u"expand_more", PaletteRole::inkMuted)
                               .pixmap(kBankCardIcon, kBankCardIcon));
        // Cleared before the expanded test, so a collapsed card keeps no old rows behind its
        // hidden body.
        clearLayout(m_bodyLayout);
        const std::vector<CardStatement> shown = m_state.shown();
        m_body->setVisible(m_state.expanded());
        if (m_state.expanded())
            buildBody(shown);
        // The host is told on each rebuild, collapsed or not, and after the body has been brought
        // up to date.
        m_host.refreshSelectable();
        trace(shown);
    }

    // "cards shown <total> <expanded|collapsed> <loading|ready> filter <key|all> ids <id,...>".
    void trace(const std::vector<CardStatement>& shown) const
    {
        // Leaves before the id list is put together, which would be wasted work with the debug
        // category off.
        if (!lcUi().isDebugEnabled())
            return;
        QStringList ids;
        for (const CardStatement& statement : shown)
            ids.append(QString::number(statement.id));
        // Logs the filter as resolved against the present cards, the same value the segmented
        // control displays, and not the raw choice.
        const std::optional<QString> filter = effectiveCardFilter(m_state.cards(), m_state.cardFilter());
        qCDebug(lcUi).noquote() << "cards shown" << m_state.totalCount()
                                << (m_state.expanded() ? "expanded" : "collapsed")
                                << (m_state.loading() ? "loading" : "ready") << "filter" << filter.value_or(u"all"_s)
                                << "ids" << ids.join(u',');
    }

    // Stacks the card filter, then exactly one of three things: the error, the empty notice or the
    // scrolling list. The filter comes first so that it stays usable when a notice takes the place
    // of the list.
    void buildBody(const std::vector<CardStatement>& shown)
    {
        const std::vector<CardStatementCard> cards = m_state.cards();
        // With no card or a single one there is nothing to choose between, so the filter is left
        // out.
        if (cards.size() >= 2) {
            auto* filter = new SegmentedControl(m_body);
            filter->setObjectName(u"bankCardFilter"_s);
            filter->setGroupLabel(Strings::of(u"cards.title"_s));
            filter->setWrapping(true);
            traceBankSegments(filter);
            // The first segment carries an invalid QVariant, which stands for all cards; the
            // handler below turns it back into an empty optional.
            QList<Segment> segments{Segment{QVariant(), Strings::of(u"cards.all_cards"_s), {}, std::nullopt, {}}};
            for (const CardStatementCard& card : cards) {
                std::optional<QString> badge;
                // A card with no statements gets no badge at all, not a badge reading 0.
                if (card.statementsCount >= 1)
                    badge = QString::number(card.statementsCount);
                segments.append(
                    Segment{cardKey(card), card.label(), makeIcon(u"credit_card", PaletteRole::ink), badge, {}});
            }
            filter->setSegments(segments);
            const std::optional<QString> inForce = effectiveCardFilter(cards, m_state.cardFilter());
            // Set before the connection below is made, so showing the current choice cannot come
            // back as a request to change it.
            filter->setValue(inForce ? QVariant(*inForce) : QVariant());
            connect(filter, &SegmentedControl::changeRequested, this, [this](const QVariant& value) {
                // Without this test the all-cards segment would become a filter on an empty key.
                m_state.setCardFilter(value.isValid() && !value.isNull() ? std::optional(value.toString())
                                                                         : std::nullopt);
            });
            m_bodyLayout->addWidget(filter);
        }
        // An error takes precedence over statements the state may still hold: the list is not
        // drawn beneath it.
        if (m_state.error()) {
            QLabel* error =
                styledLabel(*m_state.error(), kit::font(13, 400), {.tone = TextTone::error, .parent = m_body});
            error->setObjectName(u"bankCardsError"_s);
            error->setWordWrap(true);
            m_bodyLayout->addWidget(error);
            return;
        }
        // Until the state has been answered, an empty list only means that nothing is known yet,
        // so the notice waits for answered(). Before that the code falls through to a list without
        // rows.
        if (m_state.answered() && shown.empty()) {
            QLabel* empty = styledLabel(Strings::of(u"cards.empty"_s), kit::font(13, 400),
                                        {.tone = TextTone::muted, .parent = m_body});
            empty->setObjectName(u"bankCardsEmpty"_s);
            m_bodyLayout->addWidget(empty);
            return;
        }
        auto* scroll = new BankCardList(m_body);
        scroll->setObjectName(u"bankCardsList"_s);
        scroll->setMaximumHeight(kCardsListMaxHeight);
        // Made without a parent because setWidget() below hands it to the scroll area.
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        for (const CardYearGroup& group : cardYearGroups(shown)) {
            // A group without a year gets its rows but no heading.
            if (group.year) {
                QLabel* year = styledLabel(QString::number(*group.year), kit::font(12, QFont::Bold),
                                           {.tone = TextTone::ink, .parent = list});
                year->setObjectName(u"cardsYear_"_s + QString::number(*group.year));
                year->setContentsMargins(4, 6, 4, 2);
                lines->addWidget(year);
            }
            for (int index : group.indices) {
                // The group's indices are positions in this same vector, so the groups must be
                // computed from the very list they are looked up in.
                const CardStatement& statement = shown[static_cast<std::size_t>(index)];
                lines->addWidget(makeRow(statement, list));
                // The lines go into the same column directly under their statement, so several
                // statements can be open at once if the state says so.
                if (m_state.isExpanded(statement.id))
                    lines->addWidget(makeLines(statement.id, list));
                // A line in the theme's border colour: a framed line draws near black on either theme.
                lines->addWidget(new Hairline(list));
            }
        }
        // Takes up spare height, so a short list stays at the top and its rows are not stretched.
        lines->addStretch(1);
        scroll->setWidget(list);
        m_bodyLayout->addWidget(scroll);
    }

    // Lays out one statement from left to right: check, period, card chip, chips above the
    // summary, then the buttons. The handlers capture the id and key by value, because the
    // statement belongs to a vector that is gone once the rebuild ends.
    QWidget* makeRow(const CardStatement& statement, QWidget* parent)
    {
        const std::int64_t id = statement.id;
        const QString key = cardStatementKey(id);
        auto* row = new BankClickable(
            [this, id, key](Qt::KeyboardModifiers modifiers) {
                // The selection sees the click first; when it takes it, for instance as part of
                // picking rows, the statement must not unfold as well.
                if (m_host.selection().handleRowTap(key, modifiers))
                    return;
                m_state.toggleStatement(id);
            },
            parent);
        row->setObjectName(u"cardStatementRow_"_s + QString::number(id));
        row->setLongPress([this, key] { m_host.selection().enter(key); }, m_host.holdTickers());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->addWidget(new BankRowCheck(m_host.selection(), key, row));

        QLabel* period =
            styledLabel(statement.periodLabel(), kit::font(13, 400), {.tone = TextTone::ink, .parent = row});
        period->setObjectName(u"cardPeriod"_s);
        period->setFixedWidth(kCardsPeriodWidth);
        line->addWidget(period);

        // A slot of fixed width whatever the card text, as with the period before it, so the chips
        // start at the same place in each row. The chip itself is capped at 120 of the slot's 150,
        // and the stretch takes the rest.
        auto* cardSlot = new QWidget(row);
        cardSlot->setFixedWidth(kCardsChipSlot);
        auto* cardLayout = new QHBoxLayout(cardSlot);
        cardLayout->setContentsMargins(0, 0, 0, 0);
        cardLayout->addWidget(
            new BankChipWidget(BankChip{statementCardText(statement), Tone::slate, u"credit_card"_s, {}, {}},
                               kCardsCardChipMax, cardSlot));
        cardLayout->addStretch(1);
        line->addWidget(cardSlot);

        auto* middle = new QWidget(row);
        auto* middleColumn = new QVBoxLayout(middle);
        middleColumn->setContentsMargins(0, 0, 0, 0);
        middleColumn->setSpacing(2);
        QWidget* chips = bankChipFlow(statementChips(statement, cardsLanguage()), middle);
        chips->setObjectName(u"cardChips"_s);
        middleColumn->addWidget(chips);
        QLabel* summary = styledLabel(statementSummaryText(statement), kit::font(11, 400),
                                      {.tone = TextTone::muted, .parent = middle});
        summary->setWordWrap(true);
        middleColumn->addWidget(summary);
        // The only part of the row with a stretch factor: it takes the remaining width and keeps
        // the buttons at the right edge.
        line->addWidget(middle, 1);

        const bool can = m_state.canFetch(statement);
        // The spinner takes the place of the PDF button only. A download sets the same busy mark,
        // so it shows here too, while the download button stays visible.
        if (m_state.busyId() == id) {
            line->addWidget(new Spinner(kBankCardSpinner, row));
        } else {
            QToolButton* pdf = bankCardIconButton(u"cardPdf_"_s + QString::number(id), u"picture_as_pdf"_s,
                                                  statementPdfTooltip(statement), row);
            pdf->setEnabled(can);
            connect(pdf, &QToolButton::clicked, this, [this, id] { openPdf(id); });
            line->addWidget(pdf);
        }
        QToolButton* download = bankCardIconButton(u"cardDownload_"_s + QString::number(id), u"download"_s,
                                                   Strings::of(u"cards.download_pdf"_s), row);
        download->setEnabled(can);
        connect(download, &QToolButton::clicked, this, [this, id] { downloadPdf(id); });
        line->addWidget(download);
        const bool open = m_state.isExpanded(id);
        QToolButton* expand =
            bankCardIconButton(u"cardExpand_"_s + QString::number(id), open ? u"expand_less"_s : u"expand_more"_s,
                               Strings::of(open ? u"cards.hide_lines"_s : u"cards.show_lines"_s), row);
        // Calls the state directly, without asking the selection first, so lines can be opened
        // from here even while rows are being picked.
        connect(expand, &QToolButton::clicked, this, [this, id] { m_state.toggleStatement(id); });
        line->addWidget(expand);
        return row;
    }

    // Makes the view through makeLinesView() and, with debug logging on, records which of its
    // forms was chosen. The tests here follow the same order as there, so the log matches the
    // screen.
    QWidget* makeLines(std::int64_t id, QWidget* parent)
    {
        QWidget* lines = makeLinesView(id, parent);
        // "card lines <id> <loading|error|empty|count>": what an expanded statement shows.
        if (lcUi().isDebugEnabled()) {
            const StatementDetail* detail = m_state.detail(id);
            QString shown = u"loading"_s;
            if (detail && !detail->loading)
                shown = detail->error                      ? u"error"_s
                        : detail->statement->lines.empty() ? u"empty"_s
                                                           : QString::number(detail->statement->lines.size());
            qCDebug(lcUi).noquote() << "card lines" << id << shown;
        }
        return lines;
    }

    // Returns one widget for the statement's detail: a progress bar, an error, an empty notice or
    // the table. A detail that does not exist yet counts as loading.
    QWidget* makeLinesView(std::int64_t id, QWidget* parent)
    {
        const StatementDetail* detail = m_state.detail(id);
        if (!detail || detail->loading) {
            auto* bar = new QProgressBar(parent);
            bar->setObjectName(u"cardLinesLoading_"_s + QString::number(id));
            // Equal minimum and maximum turn the bar into a moving busy indicator, as there is no
            // progress to measure.
            bar->setRange(0, 0);
            bar->setTextVisible(false);
            bar->setFixedHeight(kCardsThinBar);
            return bar;
        }
        if (detail->error) {
            QLabel* error =
                styledLabel(*detail->error, kit::font(13, 400), {.tone = TextTone::error, .parent = parent});
            error->setObjectName(u"cardLinesError_"_s + QString::number(id));
            return error;
        }
        // Relies on a rule of the state: a detail that is neither loading nor failed holds its
        // statement. The two tests above must therefore come first.
        const std::vector<CardStatementLine>& rows = detail->statement->lines;
        if (rows.empty()) {
            QLabel* none = styledLabel(Strings::of(u"cards.no_lines"_s), kit::font(13, 400),
                                       {.tone = TextTone::muted, .parent = parent});
            none->setObjectName(u"cardLinesEmpty_"_s + QString::number(id));
            return none;
        }
        auto* table = new QTableWidget(static_cast<int>(rows.size()), 4, parent);
        table->setObjectName(u"cardLines_"_s + QString::number(id));
        table->setHorizontalHeaderLabels({Strings::of(u"cards.col_date"_s), Strings::of(u"cards.col_label"_s),
                                          Strings::of(u"cards.col_amount"_s),
                                          Strings::of(u"cards.col_justification"_s)});
        table->verticalHeader()->hide();
        table->horizontalHeader()->setFixedHeight(kCardsHeadingRow);
        table->horizontalHeader()->setStretchLastSection(true);
        table->setColumnWidth(1, kCardsLabelWidth);
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->setSelectionMode(QAbstractItemView::NoSelection);
        // Language, date pattern and number style are read once before the loop, so all the lines
        // of a table are formatted alike.
        const QString language = cardsLanguage();
        const QString pattern = datePatternFor(language);
        const NumberFormatStyle style = AppPreferences::instance().state.value().numberFormat;
        for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
            const CardStatementLine& l = rows[static_cast<std::size_t>(r)];
            const std::optional<QDateTime> date = cardLineDate(l);
            // A line without a date still gets an item with empty text, which the tinting below
            // needs, since it dereferences the item of each of the first three columns.
            table->setItem(r, 0, new QTableWidgetItem(date ? date->date().toString(pattern) : QString()));
            QString label = cardLineLabel(l);
            // Details go on a second line of the same cell; the line break added here is also what
            // makes the row taller further down.
            if (const QString details = cardLineDetails(l); !details.isEmpty())
                label += u'\n' + details;
            table->setItem(r, 1, new QTableWidgetItem(label));
            auto* amount = new QTableWidgetItem(formatAmount(l.amount.toDecimal(), style, language));
            amount->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The comparison is strict: only amounts below zero are red, so -12.50 is red while
            // 0.00 and 12.50 are green.
            amount->setForeground(toneColour(l.amount.toDecimal() < Decimal() ? Tone::red : Tone::green));
            QFont bold = amount->font();
            bold.setWeight(QFont::DemiBold);
            amount->setFont(bold);
            table->setItem(r, 2, amount);
            const BankChip justification = cardLineJustification(l);
            auto* chip = new BankChipWidget(justification);
            // A justification without an address stays a plain chip. The address is copied into
            // the handler because the chip data lasts for one pass of the loop.
            if (!justification.url.isEmpty())
                chip->setAction([this, url = justification.url] { openExternal(url); });
            auto* cell = new QWidget;
            auto* cellLayout = new QHBoxLayout(cell);
            cellLayout->setContentsMargins(4, 0, 4, 0);
            cellLayout->addWidget(chip);
            cellLayout->addStretch(1);
            table->setCellWidget(r, 3, cell);
            // Open lines get a faint amber wash, alpha 18 of 255 or about 7 percent. The loop
            // stops before column 3, which holds a cell widget and no item, so item(r, 3) would be
            // null.
            if (l.status == u"open"_s) {
                QColor tint = toneColour(Tone::amber);
                tint.setAlpha(18);
                for (int c = 0; c < 3; ++c)
                    table->item(r, c)->setBackground(tint);
            }
            table->setRowHeight(r, kCardsDataRow + (label.contains(u'\n') ? kCardsDataRow / 2 : 0));
        }
        // The table is fixed at its full height, so the surrounding list does the scrolling. Three
        // lines, one of them with details, give 34 + 2 + 40 + 60 + 40 = 176. The row heights must
        // be set before this sum.
        int height = kCardsHeadingRow + 2;
        for (int r = 0; r < table->rowCount(); ++r)
            height += table->rowHeight(r);
        table->setFixedHeight(height);
        return table;
    }

    // When openUrl() reports false the address is shown in a notice instead, and that notice is
    // not styled as an error.
    void openExternal(const QString& url)
    {
        if (!FileSaver::instance().openUrl(QUrl(url)))
            m_host.showSnack(Strings::of(u"documents.link_copied"_s, {{u"url"_s, url}}), false);
    }

    // Looks the statement up again by id at the moment of the click and does nothing if the state
    // no longer has it. The coroutine then works on its own copy, as the pointer found here need
    // not stay valid across a wait.
    void openPdf(std::int64_t id)
    {
        const CardStatement* found = m_state.statement(id);
        if (!found)
            return;
        launch(
            [self = QPointer<CardStatementsCard>(this), statement = *found]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                ApiClient& api = self->m_host.api();
                const DossierToken token = self->m_host.companyToken();
                self->m_state.setBusy(statement.id);
                std::exception_ptr failure;
                try {
                    QByteArray bytes = co_await api.bank().downloadCardStatement(token, statement.id);
                    // The card can be destroyed during the wait, and the state and host are
                    // reached through it, so the pointer is tested again before further use.
                    if (!self)
                        co_return;
                    // Awaited inside the same try, so a failure of the preview is reported like a
                    // failed download, and the busy mark stays until the preview call has
                    // finished.
                    co_await showDocumentPreviewBytes(self, std::move(bytes), statement.downloadName(),
                                                      statement.periodLabel(), statementPreviewSubtitle(statement));
                } catch (...) {
                    // Only kept here; the message comes after the block, once the card is known to
                    // exist, and success and failure then share the same clearing of the busy
                    // mark.
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failure)
                    self->m_host.showSnack(bankFileFailureText(failure), true);
                self->m_state.clearBusy();
            },
            u"card statement PDF"_s);
    }

    // Follows the same course as openPdf(), but passes the bytes to the save step and reports
    // failures through the save feedback instead of the host's notice.
    void downloadPdf(std::int64_t id)
    {
        const CardStatement* found = m_state.statement(id);
        if (!found)
            return;
        launch(
            [self = QPointer<CardStatementsCard>(this), statement = *found]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                ApiClient& api = self->m_host.api();
                const DossierToken token = self->m_host.companyToken();
                // Messages and the save step are attached to the top-level window, tracked by its
                // own guarded pointer. Should the window be gone, the card itself is used.
                QPointer<QWidget> context(self->window());
                self->m_state.setBusy(statement.id);
                std::exception_ptr failure;
                // Filled only when the download succeeded, so an empty failure below means the
                // bytes are there to dereference.
                std::optional<QByteArray> bytes;
                try {
                    QByteArray got = co_await api.bank().downloadCardStatement(token, statement.id);
                    bytes = std::move(got);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failure)
                    showSaveError(context ? context.data() : self.data(), failure);
                else
                    co_await saveFileWithFeedback(context ? context.data() : self.data(), statement.downloadName(),
                                                  *bytes);
                // Saving is another wait during which the card may go away, hence one more test
                // before the state is touched.
                if (self)
                    self->m_state.clearBusy();
            },
            u"card statement download"_s);
    }

    // Neither the state nor the host is owned here; both must outlive the card.
    CardStatementsState& m_state;
    BankCardsHost& m_host;
    QLabel* m_title = nullptr;
    Spinner* m_loading = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_arrow = nullptr;
    // Stays in place for the card's whole life while its children come and go, so no member should
    // point to a widget built inside it.
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
};

} // namespace

// Returns a plain QWidget, which keeps the card's class private to its implementation. The parent
// owns the result; with a null parent, the caller does.
QWidget* makeCardStatementsCard(CardStatementsState& state, BankCardsHost& host, QWidget* parent)
{
    return new CardStatementsCard(state, host, parent);
}

} // namespace kv
