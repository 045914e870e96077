// The CODA files card: header with the per-account summary, generation and export; the files of
// the view's journal and period in month bands, each previewed as a readable PDF or downloaded.
#include <QApplication>
#include <QDate>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "features/bank/ui/bank_card_parts.h"
#include "features/bank/ui/bank_cards.h"
#include "features/bank/ui/bank_row_check.h"
#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/journal_chip.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/requires_connection.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/spinner.h"
#include "kit/controls/status_parts.h"
#include "kit/controls/styled_label.h"
#include "kit/dialogs/document_preview.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/bank.h"
#include "theme/palette.h"
#include "util/async.h"
#include "util/doc_selection.h"
#include "util/formats.h"
#include "util/screen_action.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kCodaListMaxHeight = 320;
// The five fixed columns take 200 + 140 + 250 + 120 + 90 = 800 pixels. At 980, where the wide
// arrangement starts, 180 are left for the check, the reference, the buttons and the gaps, so a
// wider column eats into the reference first.
constexpr int kCodaPeriodWidth = 200;
constexpr int kCodaAccountWidth = 140;
constexpr int kCodaBalancesWidth = 250;
constexpr int kCodaCountWidth = 120;
constexpr int kCodaStatusWidth = 90;
constexpr int kCodaWideFrom = 980;
constexpr int kCodaNarrowGap = 8;

QString codaLanguage() { return AppLocale::instance().code.value(); }

// The chip's kind is fixed to financial, whatever journal is passed.
QWidget* codaJournalChip(const Journal& journal, QWidget* parent)
{
    return new JournalChip(journal.code, u"financial"_s, journal.iban, journal.label, parent);
}

// The card draws what the state holds: a change of the state schedules a rebuild, which rewrites
// the header's texts and flags and makes the summary and the rows anew. Clicks act on the state or
// start a coroutine that holds the card weakly, since the card may be destroyed during a wait.
// What a coroutine learns goes back through the state and the host, not into the widgets, because
// a rebuild may have replaced those.
class CodaFilesCard : public BankCardFrame {
public:
    CodaFilesCard(CodaFilesState& state, BankCardsHost& host, QWidget* parent)
        : BankCardFrame(parent), m_state(state), m_host(host)
    {
        setObjectName(u"bankCodaCard"_s);
        setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(12, 8, 12, 8);
        column->setSpacing(6);
        // The header is built once and kept, while the content of the body is thrown away on each
        // rebuild. Both must exist before the first rebuild, which uses their pointers without
        // checking them.
        buildHeader(column);
        m_body = new QWidget(this);
        m_body->setObjectName(u"bankCodaBody"_s);
        m_bodyLayout = new QVBoxLayout(m_body);
        m_bodyLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(m_body);
        connect(&m_state, &CodaFilesState::changed, this, [this] { scheduleRebuild(); });
        // Icons drawn into pixmaps keep the colours of the theme they were drawn in: drawn again on a change.
        connect(&ThemeHub::instance(), &ThemeHub::changed, this, [this] {
            // The rebuild redraws the arrow but not this icon, so it is drawn again here.
            setIconPixmap(m_icon, u"description", PaletteRole::ink, kBankCardIcon);
            scheduleRebuild();
        });
        // Called directly and not scheduled, so the card has its content when the constructor
        // returns. The width is usually not known yet, and the rows start in the wide arrangement;
        // the first resize corrects that if needed.
        rebuild();
    }

private:
    // The rows take their narrow arrangement below 980 pixels; a width not known yet counts as wide.
    bool narrowRows() const
    {
        // Measures the room the rows get: the inside of the frame less the column's margins, 12
        // pixels on each side. An inner width of 1003 leaves 979 and gives narrow rows, 1004
        // leaves 980 and gives wide ones.
        const QMargins margins = layout()->contentsMargins();
        const int width = contentsRect().width() - margins.left() - margins.right();
        return testAttribute(Qt::WA_Resized) && width > 0 && width < kCodaWideFrom;
    }

    void resizeEvent(QResizeEvent* event) override
    {
        BankCardFrame::resizeEvent(event);
        // Rows are rebuilt only when the arrangement flips. Rows built wide stay as they are when
        // the room shrinks from 1100 to 1000 and are made again when it falls to 970. With no
        // arrangement noted, as when collapsed, a resize costs nothing more.
        if (m_builtNarrow && *m_builtNarrow != narrowRows())
            scheduleRebuild();
    }

    void buildHeader(QVBoxLayout* column)
    {
        // The whole header is the switch that opens and closes the list; it changes the state, and
        // the body follows with the rebuild.
        auto* header = new BankClickable([this](Qt::KeyboardModifiers) { m_state.toggleExpanded(); }, this);
        header->setObjectName(u"bankCodaHeader"_s);
        auto* row = new QHBoxLayout(header);
        row->setContentsMargins(0, 0, 0, 0);
        m_icon = new QLabel(header);
        setIconPixmap(m_icon, u"description", PaletteRole::ink, kBankCardIcon);
        row->addWidget(m_icon);
        // Left empty here, because the title includes the number of files and is written by each
        // rebuild.
        m_title = styledLabel({}, kit::font(14, QFont::DemiBold), {.tone = TextTone::ink, .parent = header});
        m_title->setObjectName(u"bankCodaTitle"_s);
        row->addWidget(m_title);
        m_summary = new QScrollArea(header);
        m_summary->setObjectName(u"bankCodaSummary"_s);
        m_summary->setFrameShape(QFrame::NoFrame);
        m_summary->setWidgetResizable(true);
        m_summary->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_summary->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        // Hidden while there are no files, it keeps its room: the title stays beside its icon and
        // the buttons at the end, instead of the row sharing the room out between them.
        QSizePolicy keep = m_summary->sizePolicy();
        keep.setRetainSizeWhenHidden(true);
        m_summary->setSizePolicy(keep);
        // The one item with a stretch, so the summary takes the width the others leave and scrolls
        // sideways when its boxes need more.
        row->addWidget(m_summary, 1);

        m_generate = makeButton(u"bankCodaGenerate"_s, ButtonVariant::Text, header);
        m_generate->setText(Strings::of(u"bank.coda_generate"_s));
        connect(m_generate, &QPushButton::clicked, this, [this] { generate(); });
        // The wrapper goes into the row in place of the button, while the rebuild keeps enabling
        // and disabling the button itself.
        row->addWidget(new RequiresConnection(m_generate, header));
        m_generating = new Spinner(kBankCardSpinner, header);
        m_generating->setObjectName(u"bankCodaGenerating"_s);
        row->addWidget(m_generating);

        m_export = makeButton(u"bankCodaExport"_s, ButtonVariant::Text, header);
        m_export->setText(Strings::of(u"bank.coda_export"_s));
        m_export->setIcon(makeIcon(u"download", PaletteRole::accent));
        // The list is copied into the export at the click, so a reload during the dialog does not
        // alter what the export works from.
        connect(m_export, &QPushButton::clicked, this,
                [this] { launch(exportCodaPeriod(this, m_host, m_state.files()), u"CODA export"_s); });
        row->addWidget(m_export);

        m_loading = new Spinner(kBankCardSpinner, header);
        m_loading->setObjectName(u"bankCodaLoading"_s);
        row->addWidget(m_loading);
        m_arrow = new QLabel(header);
        m_arrow->setObjectName(u"bankCodaArrow"_s);
        row->addWidget(m_arrow);
        column->addWidget(header);
    }

    // Brings the widgets in line with the state. It may run at any moment between two waits of a
    // coroutine, so no pointer to a row or a summary box may be kept past it.
    void rebuild() override
    {
        const std::vector<CodaFile>& files = m_state.files();
        // The number is the total the state reports, not the size of the list at hand.
        m_title->setText(Strings::of(u"bank.coda_files"_s) + u" ("_s + QString::number(m_state.total()) + u')');
        m_generate->setEnabled(!m_state.generating());
        m_generating->setVisible(m_state.generating());
        // Nothing to export without files; exportCodaPeriod also returns at once on an empty list.
        m_export->setEnabled(!files.empty());
        m_loading->setVisible(m_state.loading());
        m_arrow->setPixmap(makeIcon(m_state.expanded() ? u"expand_less" : u"expand_more", PaletteRole::inkMuted)
                               .pixmap(kBankCardIcon, kBankCardIcon));
        rebuildSummary(files);
        rebuildBody(files);
        // Comes after the body, once the rows match the files now held. It runs for a collapsed
        // card too, as the files can change while no row is shown.
        m_host.refreshSelectable();
        trace(files);
    }

    // "coda shown <total> <expanded|collapsed> <loading|ready> ids <id,...>": what the card lists.
    void trace(const std::vector<CodaFile>& files) const
    {
        // Spares the list of ids when debug output is off. With files 7 and 9 in an open, loaded
        // card and a total of 2, the line reads "coda shown 2 expanded ready ids 7,9".
        if (!lcUi().isDebugEnabled())
            return;
        QStringList ids;
        for (const CodaFile& file : files)
            ids.append(QString::number(file.id));
        qCDebug(lcUi).noquote() << "coda shown" << m_state.total() << (m_state.expanded() ? "expanded" : "collapsed")
                                << (m_state.loading() ? "loading" : "ready") << "ids" << ids.join(u',');
    }

    void rebuildSummary(const std::vector<CodaFile>& files)
    {
        // Made without a parent on purpose: the scroll area takes ownership in setWidget and
        // deletes the strip it held before, so the old boxes need no clearing.
        auto* strip = new QWidget;
        auto* row = new QHBoxLayout(strip);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(6);
        for (const CodaSummaryChip& chip : codaSummary(files, codaLanguage())) {
            auto* box = new QFrame(strip);
            box->setObjectName(u"codaSummary_"_s + chip.accountKey);
            box->setFrameShape(QFrame::StyledPanel);
            box->setToolTip(chip.tooltip);
            auto* inside = new QHBoxLayout(box);
            inside->setContentsMargins(6, 2, 6, 2);
            // The account is shown by its journal if it has one, else by its IBAN; with neither,
            // the box holds the text alone.
            if (chip.file.journal)
                inside->addWidget(codaJournalChip(*chip.file.journal, box));
            else if (chip.file.accountIban)
                // An account no journal holds is still told apart from the others by its number.
                inside->addWidget(styledLabel(*chip.file.accountIban, kit::font(12, 400),
                                              {.tone = TextTone::muted, .parent = box}));
            inside->addWidget(
                styledLabel(chip.text, kit::font(12, 400), {.tone = TextTone::ink, .parent = box}));
            row->addWidget(box);
        }
        // Takes up the spare width, so the boxes stay together at the start and do not spread over
        // the strip.
        row->addStretch(1);
        m_summary->setWidget(strip);
        m_summary->setVisible(!files.empty());
    }

    void rebuildBody(const std::vector<CodaFile>& files)
    {
        // Reset before the early returns below, so a collapsed body, an error or the empty message
        // leaves no arrangement noted and a resize does not rebuild for them.
        m_builtNarrow.reset();
        clearLayout(m_bodyLayout);
        m_body->setVisible(m_state.expanded());
        if (!m_state.expanded())
            return;
        // An error takes the place of the list, even if files from an earlier answer are still
        // held.
        if (m_state.error()) {
            QLabel* error =
                styledLabel(*m_state.error(), kit::font(13, 400), {.tone = TextTone::error, .parent = m_body});
            error->setObjectName(u"bankCodaError"_s);
            error->setWordWrap(true);
            m_bodyLayout->addWidget(error);
            return;
        }
        // The empty message waits for an answer. Before that, no files means not known yet, and an
        // empty list is drawn instead.
        if (m_state.answered() && files.empty()) {
            QLabel* empty = styledLabel(Strings::of(u"bank.coda_empty"_s), kit::font(13, 400),
                                        {.tone = TextTone::muted, .parent = m_body});
            empty->setObjectName(u"bankCodaEmpty"_s);
            m_bodyLayout->addWidget(empty);
            return;
        }
        // Asked once for the whole list, so all rows share one arrangement, and noted for
        // resizeEvent to compare with.
        const bool narrow = narrowRows();
        m_builtNarrow = narrow;
        auto* scroll = new BankCardList(m_body);
        scroll->setObjectName(u"bankCodaList"_s);
        scroll->setMaximumHeight(kCodaListMaxHeight);
        // Has no parent until the scroll area takes it over below, after its layout is filled.
        auto* list = new QWidget;
        auto* lines = new QVBoxLayout(list);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(0);
        // A line is either a month band or a file given by its index. The indexes refer to this
        // same vector, so the lines must be used before the files can change.
        for (const CodaListLine& line : codaListLines(files, codaLanguage())) {
            if (line.band) {
                auto* band = new QLabel(list);
                band->setObjectName(u"codaBand"_s);
                // The title is escaped because the label's text is markup; a character such as &
                // would otherwise be read as part of it.
                band->setText(u"<b>"_s + line.title.toHtmlEscaped() + u"</b>  "_s + QString::number(line.count));
                // A label does not paint its background by default, so without this the band's
                // role colour would not show.
                band->setAutoFillBackground(true);
                band->setBackgroundRole(QPalette::AlternateBase);
                band->setContentsMargins(8, 4, 8, 4);
                lines->addWidget(band);
                continue;
            }
            lines->addWidget(makeRow(files[static_cast<std::size_t>(line.fileIndex)], narrow, list));
            // A line in the theme's border colour: a framed line draws near black on either theme.
            lines->addWidget(new Hairline(list));
        }
        // Keeps a short list at the top, at its natural row height.
        lines->addStretch(1);
        scroll->setWidget(list);
        m_bodyLayout->addWidget(scroll);
    }

    // Builds one row from the file as it is now. The handlers keep its id, not the reference, and
    // ask the state again at the click, because a reload can replace the files while the row is
    // still on screen. An id that is gone then gives null and the click does nothing.
    QWidget* makeRow(const CodaFile& file, bool narrow, QWidget* parent)
    {
        const std::int64_t id = file.id;
        const QString key = codaKey(id);
        auto* row = new BankClickable(
            [this, id, key](Qt::KeyboardModifiers modifiers) {
                // While a selection is active a tap belongs to it, with its modifiers, and does
                // not open the preview.
                if (m_host.selection().active()) {
                    m_host.selection().handleRowTap(key, modifiers);
                    return;
                }
                // A row without a file stays silent when tapped; it can still be selected.
                if (const CodaFile* f = m_state.file(id); f && f->hasFile)
                    preview(*f);
            },
            parent);
        row->setObjectName(u"codaRow_"_s + QString::number(id));
        // A long press starts the selection with this row, after which taps go to the selection as
        // above.
        row->setLongPress([this, key] { m_host.selection().enter(key); }, m_host.holdTickers());
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 4, 4);
        line->addWidget(new BankRowCheck(m_host.selection(), key, row));
        if (narrow)
            addNarrowTexts(file, row, line);
        else
            addWideTexts(file, row, line);

        // The state holds a single busy id, so one row at a time shows the spinner. A preview and
        // a download both set it, and in either case the spinner stands where the eye button was.
        const bool busy = m_state.busyId() == id;
        const bool can = m_state.canFetch(file);
        if (busy) {
            line->addWidget(new Spinner(kBankCardSpinner, row));
        } else {
            QToolButton* eye = bankCardIconButton(u"codaPreview_"_s + QString::number(id), u"visibility"_s,
                                                  Strings::of(u"bank.coda_preview"_s), row);
            eye->setEnabled(can);
            connect(eye, &QToolButton::clicked, this, [this, id] {
                if (const CodaFile* f = m_state.file(id))
                    preview(*f);
            });
            line->addWidget(eye);
        }
        QToolButton* download = bankCardIconButton(u"codaDownload_"_s + QString::number(id), u"download"_s,
                                                   Strings::of(u"bank.coda_download"_s), row);
        // The button stays in place while the row is busy; whether it can be clicked is up to
        // canFetch, as for the eye.
        download->setEnabled(can);
        connect(download, &QToolButton::clicked, this, [this, id] {
            if (const CodaFile* f = m_state.file(id))
                downloadFile(*f);
        });
        line->addWidget(download);
        return row;
    }

    // Shows the account as a journal chip or, without a journal, as its IBAN. With neither, the
    // label is empty but still there, so callers can add the result without a check.
    QWidget* accountOf(const CodaFile& file, QWidget* parent)
    {
        if (file.journal)
            return codaJournalChip(*file.journal, parent);
        QLabel* iban = styledLabel(file.accountIban.value_or(QString()), kit::font(11, 400),
                                   {.tone = TextTone::ink, .parent = parent});
        iban->setObjectName(u"codaIban"_s);
        return iban;
    }

    QLabel* balancesOf(const CodaFile& file, QWidget* parent)
    {
        // Caption and figures are escaped separately and then joined, so the span around the
        // caption is the one piece of real markup. Both arrangements use this label; the wide one
        // adds its width and alignment afterwards.
        QLabel* balances = styledLabel(u"<span>"_s + Strings::of(u"bank.coda_balance"_s).toHtmlEscaped() + u" </span>"_s
                                           + codaBalancesText(file, codaLanguage()).toHtmlEscaped(),
                                       kit::font(13, 400), {.tone = TextTone::ink, .parent = parent});
        balances->setObjectName(u"codaBalances"_s);
        // Marked up from escaped texts, so the caption and the figures can differ in weight.
        balances->setTextFormat(Qt::RichText);
        return balances;
    }

    // From 980 pixels: one line of fixed columns.
    void addWideTexts(const CodaFile& file, QWidget* row, QHBoxLayout* line)
    {
        QLabel* period = styledLabel(codaPeriodText(file, datePatternFor(codaLanguage())), kit::font(13, 400),
                                     {.tone = TextTone::ink, .parent = row});
        period->setObjectName(u"codaPeriod"_s);
        period->setFixedWidth(kCodaPeriodWidth);
        line->addWidget(period);

        // The slot has the fixed width, not the chip: the chip keeps its own size at the start,
        // and the columns after it line up from row to row.
        auto* accountSlot = new QWidget(row);
        accountSlot->setFixedWidth(kCodaAccountWidth);
        auto* accountLayout = new QHBoxLayout(accountSlot);
        accountLayout->setContentsMargins(0, 0, 0, 0);
        accountLayout->addWidget(accountOf(file, accountSlot));
        accountLayout->addStretch(1);
        line->addWidget(accountSlot);

        QLabel* reference =
            styledLabel(codaReferenceText(file), kit::font(12, 400), {.tone = TextTone::ink, .parent = row});
        // The one text that stretches. It absorbs the difference between the card's width and the
        // fixed columns, which keeps the later columns at the same place in each row.
        line->addWidget(reference, 1);

        QLabel* balances = balancesOf(file, row);
        balances->setFixedWidth(kCodaBalancesWidth);
        // Figures end at the same right edge from row to row, so they can be compared down the
        // column.
        balances->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(balances);

        QLabel* count = styledLabel(codaCountText(file.transactionsCount), kit::font(12, 400),
                                    {.tone = TextTone::muted, .parent = row});
        count->setFixedWidth(kCodaCountWidth);
        count->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        line->addWidget(count);

        QLabel* status = styledLabel(codaStatusText(file.status), kit::font(12, 400),
                                     {.tone = TextTone::muted, .parent = row});
        status->setObjectName(u"codaStatus"_s);
        status->setFixedWidth(kCodaStatusWidth);
        line->addWidget(status);
    }

    // Below 980 pixels: the period with the account beside it, the balances, then one muted line.
    void addNarrowTexts(const CodaFile& file, QWidget* row, QHBoxLayout* line)
    {
        // One widget holds the three stacked parts, so the row's own line stays as in the wide
        // form: check, texts, buttons. No width is fixed here, as the fixed columns alone would
        // need 800 pixels.
        auto* texts = new QWidget(row);
        texts->setObjectName(u"codaNarrow"_s);
        auto* column = new QVBoxLayout(texts);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        auto* head = new QWidget(texts);
        auto* flow = new FlowLayout(kCodaNarrowGap, head);
        QLabel* period = styledLabel(codaPeriodText(file, datePatternFor(codaLanguage())),
                                     kit::font(13, QFont::DemiBold), {.tone = TextTone::ink, .parent = head});
        period->setObjectName(u"codaPeriod"_s);
        flow->addWidget(period);
        flow->addWidget(accountOf(file, head));
        column->addWidget(head);
        column->addWidget(balancesOf(file, texts));
        QLabel* detail = styledLabel(codaNarrowDetailText(file), kit::font(12, 400),
                                     {.tone = TextTone::muted, .parent = texts});
        detail->setObjectName(u"codaDetail"_s);
        // The detail joins several facts in one label, so it may need a second line on a small
        // width.
        detail->setWordWrap(true);
        column->addWidget(detail);
        // The stretch gives the texts the free width and pushes the buttons to the end of the row.
        line->addWidget(texts, 1);
    }

    // Fetches the PDF and shows it. The file is taken by value because the callers pass an entry
    // of the state's list, which a reload may replace during the wait.
    void preview(CodaFile file)
    {
        launch(
            [self = QPointer<CodaFilesCard>(this), file]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                // This reference is used before the first wait only; later the state is reached
                // through the card, once the card is known to exist.
                CodaFilesState& state = self->m_state;
                ApiClient& api = self->m_host.api();
                const DossierToken token = self->m_host.companyToken();
                // Set before the request, so the row can show its spinner while the PDF is
                // fetched.
                state.setBusy(file.id);
                std::exception_ptr failure;
                try {
                    QByteArray bytes = co_await api.bank().codaFilePdf(token, file.id);
                    if (!self)
                        co_return;
                    // Waited for inside the try block: the row stays busy until this call ends,
                    // and an error while showing is reported like one while fetching.
                    co_await showDocumentPreviewBytes(self, std::move(bytes), codaPreviewFileName(file),
                                                      codaPreviewTitle(file), codaPreviewSubtitle(file));
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failure)
                    self->m_host.showSnack(bankFileFailureText(failure), true);
                // Reached after success and failure alike, so an error does not leave the row
                // busy.
                self->m_state.clearBusy();
            },
            u"CODA preview"_s);
    }

    // Fetches the raw file and saves it. It copies the file for the same reason as the preview,
    // but reports through the window, which outlasts a rebuild of the card.
    void downloadFile(CodaFile file)
    {
        launch(
            [self = QPointer<CodaFilesCard>(this), file]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                ApiClient& api = self->m_host.api();
                const DossierToken token = self->m_host.companyToken();
                // Where the bars show, noted before waiting: the card may be rebuilt meanwhile.
                QPointer<QWidget> context(self->window());
                self->m_state.setBusy(file.id);
                std::exception_ptr failure;
                // Filled only when the download succeeded. The failure branch below is taken
                // otherwise, so the bytes are there when they are saved.
                std::optional<QByteArray> bytes;
                try {
                    QByteArray got = co_await api.bank().downloadCodaFile(token, file.id);
                    bytes = std::move(got);
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                if (failure) {
                    // The window is preferred for the message; the card stands in if the window
                    // pointer has gone null.
                    showSaveError(context ? context.data() : self.data(), failure);
                    qCDebug(lcUi).noquote() << "coda download failed" << file.id;
                } else {
                    // A second wait. A false result is traced as "not saved" and is not treated as
                    // an error here.
                    const bool saved =
                        co_await saveFileWithFeedback(context ? context.data() : self.data(), file.filename, *bytes);
                    qCDebug(lcUi).noquote() << "coda download" << (saved ? "saved" : "not saved") << file.id;
                }
                // Checked again because the card may have been destroyed while the save was
                // waiting.
                if (self)
                    self->m_state.clearBusy();
            },
            u"CODA download"_s);
    }

    // Asks the service to make the CODA files, then reads the list again. The request changes
    // data, so a failure does not prove that nothing was made, and the two outcomes are handled
    // apart.
    void generate()
    {
        launch(
            [self = QPointer<CodaFilesCard>(this)]() -> QCoro::Task<void> {
                if (!self)
                    co_return;
                ApiClient& api = self->m_host.api();
                const DossierToken token = self->m_host.companyToken();
                // The rebuild reads this flag to disable the button and show the spinner.
                self->m_state.setGenerating(true);
                // Optional so that zero files made can be told from a failed request: 0 is an
                // answer, none is a failure.
                std::optional<std::int64_t> count;
                std::exception_ptr failure;
                try {
                    const std::int64_t n = co_await api.bank().generateCoda(token);
                    count = n;
                } catch (...) {
                    failure = std::current_exception();
                }
                if (!self)
                    co_return;
                // Cleared before the outcomes part, so that no path below can leave the button
                // disabled.
                self->m_state.setGenerating(false);
                qCDebug(lcUi).noquote() << "coda generated" << (count ? QString::number(*count) : u"failed"_s);
                if (count) {
                    // The list is read again even for a count of 0. The message then says there
                    // was nothing to generate, while a count of 3 gives the plural text with 3
                    // filled in.
                    self->m_state.reloadSame();
                    self->m_host.showSnack(*count < 1 ? Strings::of(u"bank.coda_nothing_to_generate"_s)
                                                      : Strings::plural(u"bank.coda_generated"_s, *count,
                                                                        {{u"count"_s, QString::number(*count)}}),
                                           false);
                    co_return;
                }
                // Classified as a write, so the result can also say that the outcome is not
                // certain. A certain failure leaves the list as it is.
                const ActionResult outcome = actionResultOf(failure, ActionKind::write);
                self->m_host.showSnack(outcome.message, true);
                // Files may have been made all the same: the list is read again.
                if (outcome.unsure())
                    self->m_state.reloadSame();
            },
            u"CODA generation"_s);
    }

    // The state and the host are held by reference and not owned; both must outlive the card.
    CodaFilesState& m_state;
    BankCardsHost& m_host;
    // Set once by buildHeader and the constructor, and owned by Qt through their parents. A
    // rebuild changes these widgets but does not replace them.
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QScrollArea* m_summary = nullptr;
    QPushButton* m_generate = nullptr;
    Spinner* m_generating = nullptr;
    QPushButton* m_export = nullptr;
    Spinner* m_loading = nullptr;
    QLabel* m_arrow = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_bodyLayout = nullptr;
    // Whether the rows on screen were built narrow; none while no row is.
    std::optional<bool> m_builtNarrow;
};

} // namespace

// The way in from outside, as the class itself is local to this file. The parent owns the card;
// with a null parent the caller must place or delete it.
QWidget* makeCodaFilesCard(CodaFilesState& state, BankCardsHost& host, QWidget* parent)
{
    return new CodaFilesCard(state, host, parent);
}

} // namespace kv
