/*
 * Shows a company's register sheet with its details, contacts, activity codes, establishments and
 * location, and keeps it current. The state lives in the last answer, the last error and the
 * loading and refreshing flags; rebuild throws the widgets away and makes them again from that
 * state. Loads and refreshes are coroutines that change the state and then rebuild, so they must
 * check after each wait that the card still exists. A language or theme change, or crossing the
 * width limit, rebuilds from the answer already held.
 */
#include "kit/controls/company_sheet_card.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QVBoxLayout>

#include "kit/controls/buttons.h"
#include "kit/controls/flow_layout.h"
#include "kit/controls/form_parts.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/label_elider.h"
#include "kit/controls/message_bar.h"
#include "kit/controls/remote_image.h"
#include "kit/controls/small_controls.h"
#include "kit/controls/spinner.h"
#include "kit/fields/lookup_source_badge.h"
#include "kit/icons/icon.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/tones.h"
#include "util/async.h"
#include "util/formats.h"
#include "util/link_rules.h"
#include "util/user_failure.h"

using namespace Qt::StringLiterals;

namespace kv {

namespace {

constexpr int kWideFrom = 720;          // details and location side by side from this width
constexpr int kLocationWidth = 300;     // the location panel beside the details
constexpr int kMapHeight = 180;         // the map picture and its placeholder
constexpr int kLabelWidth = 130;        // the label column of the detail rows
constexpr int kNaceLabelWidth = 240;    // a chip's label before it is cut
// A register sheet names a handful of activities; past this many chips the rest is counted.
constexpr std::size_t kNaceChipsShown = 40;
constexpr int kEstablishmentRow = 40;   // one dense establishment line
constexpr int kEstablishmentsShown = 8; // lines the opened block shows before it scrolls

// A missing value and an empty string count as the same thing; a string of spaces does not.
bool blank(const std::optional<QString>& t) { return !t || t->isEmpty(); }

QLabel* iconLabel(QStringView name, const QColor& colour, int size, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setPixmap(makeIcon(name, colour).pixmap(size, size));
    label->setFixedSize(size, size);
    return label;
}

QString dateText(const QDateTime& when) { return dateFormat().format(when); }

// The register address on its lines, else the one-line address, else `fallback`.
QString addressText(const CompanySheet& sheet, const QString& fallback)
{
    // The last resort differs by caller: the details pass an empty string, the location panel
    // passes the map's query.
    if (sheet.address.isEmpty())
        return sheet.addressLine.value_or(fallback);
    QStringList lines;
    // An empty line is dropped, so an address with one filled line gets no stray line break.
    for (const QString& l : {sheet.address.line1(), sheet.address.line2()})
        if (!l.isEmpty())
            lines << l;
    return lines.join(u'\n');
}

QLabel* sectionTitle(const QString& text, QWidget* parent)
{
    QLabel* label = plainLabel(text.toUpper(), 11, 700, TextTone::muted, parent);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    label->setFont(f);
    label->setContentsMargins(0, 14, 0, 6);
    return label;
}

// The establishments of a sheet, drawn as dense lines: a register may list thousands.
class EstablishmentModel : public QAbstractListModel {
public:
    explicit EstablishmentModel(std::vector<CompanySheetEstablishment> rows, QObject* parent)
        : QAbstractListModel(parent), m_rows(std::move(rows))
    {}
    // A flat list: an item has no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        const CompanySheetEstablishment& e = m_rows[std::size_t(index.row())];
        // The first value present wins: name, then address line, then number, then an empty
        // string. The delegate reads its title from here.
        return e.name.value_or(e.addressLine.value_or(e.number.value_or(QString())));
    }
    // Unchecked access: the row must come from a valid index of this model.
    const CompanySheetEstablishment& at(int row) const { return m_rows[std::size_t(row)]; }

private:
    std::vector<CompanySheetEstablishment> m_rows;
};

class EstablishmentDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kEstablishmentRow}; }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // The cast holds only while the view sits directly on an EstablishmentModel. A proxy model
        // in between would make it invalid.
        const auto* model = static_cast<const EstablishmentModel*>(index.model());
        const CompanySheetEstablishment& e = model->at(index.row());
        const Palette& pal = Palette::current();
        painter->save();
        // The line is laid out by shrinking this rectangle: the number takes 90 pixels and a gap
        // of 8 from the left, the date takes its own width from the right, and the title gets what
        // remains.
        QRect r = option.rect.adjusted(4, 2, -4, -2);
        if (e.number) {
            painter->setFont(kit::font(12, 600));
            painter->setPen(pal.inkMuted());
            const int w = 90;
            painter->drawText(QRect(r.left(), r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignLeft, *e.number);
            r.setLeft(r.left() + w + 8);
        }
        QString trailing;
        if (e.startDate)
            trailing = dateText(*e.startDate);
        if (!trailing.isEmpty()) {
            painter->setFont(kit::font(11));
            painter->setPen(pal.inkMuted());
            // Measured after the font is set, because the metrics belong to the painter's current
            // font.
            const int w = painter->fontMetrics().horizontalAdvance(trailing) + 4;
            painter->drawText(QRect(r.right() - w, r.top(), w, r.height()), Qt::AlignVCenter | Qt::AlignRight,
                              trailing);
            r.setRight(r.right() - w - 8);
        }
        const QString title = index.data().toString();
        // Without a name the address is already the title, so a second line would repeat it.
        const bool subtitle = e.name && !blank(e.addressLine);
        painter->setFont(kit::font(13, 500));
        painter->setPen(pal.ink());
        // With a subtitle, the 36 pixels left after the inset are split into two halves of 18;
        // alone, the title is centred over the full height.
        const QRect titleBox = subtitle ? QRect(r.left(), r.top(), r.width(), r.height() / 2) : r;
        painter->drawText(titleBox, Qt::AlignVCenter | Qt::AlignLeft,
                          painter->fontMetrics().elidedText(title, Qt::ElideRight, r.width()));
        if (subtitle) {
            painter->setFont(kit::font(11));
            painter->setPen(pal.inkMuted());
            painter->drawText(QRect(r.left(), r.top() + r.height() / 2, r.width(), r.height() / 2),
                              Qt::AlignVCenter | Qt::AlignLeft,
                              painter->fontMetrics().elidedText(*e.addressLine, Qt::ElideRight, r.width()));
        }
        painter->restore();
    }
};

// A picture that fills its box, cropped, with rounded corners.
class MapPicture : public QWidget {
public:
    explicit MapPicture(QImage image, QWidget* parent) : QWidget(parent), m_image(std::move(image))
    {
        setFixedHeight(kMapHeight);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        clip.addRoundedRect(rect(), Radii::card, Radii::card);
        p.setClipPath(clip);
        // Scales until both sides cover the box and centres the result, so the overflow is cut
        // evenly. A 600 by 300 picture in a 300 by 180 box becomes 360 by 180 and starts at -30.
        const QSize scaled = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2), scaled);
        p.drawImage(target, m_image);
    }

private:
    QImage m_image;
};

} // namespace

// Starts with no answer, so the first rebuild shows the waiting spinner, and reload then begins
// the fetch.
CompanySheetCard::CompanySheetCard(Load load, Options options, QWidget* parent)
    : QWidget(parent), m_load(std::move(load)), m_options(std::move(options))
{
    rebuild();
    reload();
    followLanguage();
}

// The answer is supplied, so no load function is set and reload does nothing on such a card.
CompanySheetCard::CompanySheetCard(SheetResponse answer, Options options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options)), m_answer(std::move(answer))
{
    rebuild();
    followLanguage();
}

void CompanySheetCard::followLanguage()
{
    // The sheet it holds is worded again in the language chosen, without asking for it again.
    connect(&AppLocale::instance().code, &NotifierBase::changed, this, &CompanySheetCard::rebuild);
    // Its chips, links and icons take their colours when they are made: made again in a theme
    // chosen meanwhile.
    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &CompanySheetCard::rebuild);
}

// The order matters: an active sheet is settled first, then the code ST in either case or a text
// containing "stop" counts as stopped. An unrecognised status is shown as the register gave it.
QString CompanySheetCard::statusText(const CompanySheet& sheet)
{
    if (!sheet.status)
        return {};
    if (sheet.isActive())
        return Strings::of(u"sheet.status.active"_s);
    if (sheet.status->toUpper() == u"ST" || sheet.status->toLower().contains(u"stop"))
        return Strings::of(u"sheet.status.stopped"_s);
    return *sheet.status;
}

// Swapping one function for another needs no new widgets, because the button's click reads
// m_refresh when it runs. Only gaining or losing the function adds or removes the button.
void CompanySheetCard::setRefresh(Refresh refresh)
{
    const bool had = bool(m_refresh);
    m_refresh = std::move(refresh);
    if (had != bool(m_refresh))
        rebuild();
}

// Lets an owner ask for a new load by changing a number; passing the same key again does nothing.
void CompanySheetCard::setReloadKey(int key)
{
    if (key == m_reloadKey)
        return;
    m_reloadKey = key;
    reload();
}

void CompanySheetCard::reload()
{
    if (m_load)
        launch(loadQuietly(), u"company sheet load"_s);
}

QCoro::Task<void> CompanySheetCard::loadQuietly()
{
    // A failed load shows on the card; it is nobody else's business.
    LoadOutcome outcome = co_await runLoad();
    Q_UNUSED(outcome);
}

// Runs one load and reports its failure as a value instead of throwing, so loadQuietly can drop it
// and runRefresh can act on it.
QCoro::Task<CompanySheetCard::LoadOutcome> CompanySheetCard::runLoad()
{
    // The card can be destroyed while the load is waiting, so no member may be touched afterwards
    // until this pointer has been checked.
    QPointer<CompanySheetCard> self(this);
    // Numbers the loads. If a second one starts while the first waits, the first finds a newer
    // number on return and leaves the state to the second, whichever finishes first.
    const int generation = ++m_loadGeneration;
    m_loading = true;
    m_error = nullptr;
    // Run after the flags are set, so the card shows the spinner, or the thin line over a sheet it
    // already has, while waiting.
    rebuild();
    // A local copy lives in the coroutine's frame, so the function being awaited survives even if
    // the card goes away.
    const Load load = m_load;
    std::optional<SheetResponse> got;
    std::exception_ptr failure;
    try {
        SheetResponse answer = co_await load();
        got.emplace(std::move(answer));
    } catch (...) {
        failure = std::current_exception();
    }
    // Stops for a destroyed card or an overtaken load, before any member is changed.
    if (!self || generation != m_loadGeneration)
        co_return LoadOutcome{failure};
    // A failure leaves the previous answer in place, so a sheet already shown stays visible.
    if (got)
        m_answer = std::move(got);
    else
        m_error = failure;
    // Cleared before the rebuild, which reads the flag for the thin line and for the button's
    // state.
    m_loading = false;
    rebuild();
    Q_EMIT settled();
    // A refresh that waits on this load needs to know that it failed.
    co_return LoadOutcome{failure};
}

// Asks for a refresh and then loads the sheet again, and reports success only when neither step
// reported a failure. The flag keeps a second refresh from starting while one is running.
QCoro::Task<void> CompanySheetCard::runRefresh()
{
    if (!m_refresh || m_refreshing)
        co_return;
    QPointer<CompanySheetCard> self(this);
    m_refreshing = true;
    m_error = nullptr;
    // Only the header changes at this point, so the sheet's widgets are kept.
    refreshHeader();
    const Refresh refresh = m_refresh;
    std::exception_ptr failure;
    try {
        co_await refresh();
        // The refresh may outlast the card; the reload is skipped then, and the check below ends
        // the coroutine.
        if (self) {
            LoadOutcome reloaded = co_await runLoad();
            // Thrown into the surrounding catch, so a failed reload takes the same path as a
            // failed refresh.
            if (reloaded.failure)
                std::rethrow_exception(reloaded.failure);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Cleared only after the reload too. The header rebuilt during that load therefore still shows
    // the refresh spinner and a disabled button.
    m_refreshing = false;
    refreshHeader();
    qCDebug(lcUi).noquote() << "sheet" << (failure ? "refresh failed" : "refreshed");
    if (!failure) {
        MessageBar::show(this, Strings::of(u"sheet.refreshed"_s), kSavedBarColour, std::chrono::seconds(4));
        co_return;
    }
    // The reload's failure too: "refreshed" over the previous sheet would say what did not happen.
    try {
        // Rethrown to sort it by type: a failure with a text for the user becomes a message, and
        // another kind leaves the coroutine.
        std::rethrow_exception(failure);
    } catch (const UserFacingFailure& e) {
        MessageBar::show(this, e.userText(), kNeutralBarColour, std::chrono::seconds(6));
    }
}

// Brings the button and spinner in line with the two flags without rebuilding. Both pointers are
// null while no refresh function is set.
void CompanySheetCard::refreshHeader()
{
    if (m_refreshButton)
        m_refreshButton->setEnabled(!m_loading && !m_refreshing);
    // The spinner and the button are made together in rebuild, so a spinner implies a button. The
    // spinner stands in for the button's icon while the refresh runs.
    if (m_refreshSpinner) {
        m_refreshSpinner->setVisible(m_refreshing);
        m_refreshButton->setIcon(m_refreshing ? QIcon() : makeIcon(u"sync", PaletteRole::accent));
    }
}

void CompanySheetCard::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool wide = width() >= kWideFrom;
    // Only crossing the limit matters: 719 to 720 rebuilds, 720 to 900 does not. Without a sheet
    // the body looks the same at both widths, so the new state is just noted.
    if (wide != m_wide && m_answer && m_answer->sheet) {
        m_wide = wide;
        rebuild();
    }
    m_wide = wide;
}

// Builds the whole card from the current state: header, progress strip, body and the time of the
// last update, in that order. It can be called at any time; the frame and its layout are made on
// the first call and kept.
void CompanySheetCard::rebuild()
{
    const Palette& pal = Palette::current();
    if (!m_column) {
        auto* outer = new QVBoxLayout(this);
        outer->setContentsMargins(0, 0, 0, 0);
        // An embedded card gets a plain widget without margins, because its surroundings already
        // provide the frame.
        if (m_options.embedded) {
            m_frame = new QWidget(this);
        } else {
            m_frame = new FormCard(this);
        }
        m_frame->setObjectName(u"companySheetCard"_s);
        outer->addWidget(m_frame);
        m_column = new QVBoxLayout(m_frame);
        const int margin = m_options.embedded ? 0 : Spacing::card();
        m_column->setContentsMargins(margin, margin, margin, margin);
        m_column->setSpacing(0);
    }
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deleted later, not at once, because a rebuild can start from a click inside the
            // card, such as the retry of the error message. Hiding comes first so that the old
            // widget does not show until it is deleted.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // These pointed into the widgets just discarded. They stay null if there is no refresh
    // function, which is what refreshHeader tests.
    m_refreshButton = nullptr;
    m_refreshSpinner = nullptr;

    // The two branches have different types, so this makes a temporary copy of the sheet, which
    // the const reference keeps alive until the end of the function.
    const std::optional<CompanySheet>& sheet = m_answer ? m_answer->sheet : std::nullopt;

    // Header.
    auto* header = new QWidget(m_frame);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(0, 0, 0, 8);
    headerRow->setSpacing(8);
    headerRow->addWidget(iconLabel(u"badge", toneColour(Tone::violet), 18, header));
    QLabel* title = plainLabel(Strings::of(u"sheet.title"_s), 16, 700, TextTone::ink, header);
    title->setObjectName(u"sheetTitle"_s);
    headerRow->addWidget(title);
    if (sheet && sheet->source) {
        auto* badge = new LookupSourceBadge(*sheet->source, header);
        badge->setObjectName(u"sheetSource"_s);
        headerRow->addWidget(badge);
    }
    headerRow->addStretch(1);
    if (m_refresh) {
        m_refreshButton = makeButton(u"sheetRefresh"_s, ButtonVariant::Outlined, header);
        m_refreshButton->setText(Strings::of(u"sheet.refresh"_s));
        m_refreshButton->setIconSize(QSize(16, 16));
        connect(m_refreshButton, &QPushButton::clicked, this,
                [this] { launch(runRefresh(), u"company sheet refresh"_s); });
        m_refreshSpinner = new Spinner(14, header);
        headerRow->addWidget(m_refreshSpinner);
        headerRow->addWidget(m_refreshButton);
    }
    m_column->addWidget(header);
    // The new button has neither an icon nor a state yet; this call supplies both from the flags.
    refreshHeader();

    // The thin line while a reload runs over a sheet already shown.
    auto* strip = new QWidget(m_frame);
    // The strip keeps its two pixels even without a bar, so the sheet below does not jump when a
    // reload starts or ends.
    strip->setFixedHeight(2);
    auto* stripRow = new QHBoxLayout(strip);
    stripRow->setContentsMargins(0, 0, 0, 0);
    if (m_loading && m_answer) {
        auto* bar = new QProgressBar(strip);
        bar->setObjectName(u"sheetProgress"_s);
        // An empty range makes the bar a moving busy indicator, since the progress of a load is
        // unknown.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(2);
        stripRow->addWidget(bar);
    }
    m_progress = strip;
    m_column->addWidget(strip);

    // Body.
    if (!m_error || m_answer) {
        // Four cases: no answer and no error shows the spinner, an answer without a sheet shows
        // the empty notice, and an answer with a sheet shows its content. The error appears only
        // when there is no answer to fall back on.
        if (!m_answer) {
            auto* box = new QWidget(m_frame);
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 32, 0, 32);
            v->addWidget(new Spinner(28, box), 0, Qt::AlignCenter);
            m_body = box;
        } else if (!sheet) {
            auto* box = new QWidget(m_frame);
            box->setObjectName(u"sheetEmpty"_s);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 20, 0, 20);
            row->addWidget(iconLabel(u"search_off", pal.inkMuted(), 28, box));
            QLabel* empty = plainLabel(Strings::of(u"sheet.empty"_s), 13, 400, TextTone::muted, box);
            empty->setWordWrap(true);
            row->addWidget(empty, 1);
            m_body = box;
        } else {
            m_body = content(*m_answer);
        }
    } else {
        // Retrying starts a plain load and does not ask for a refresh first.
        m_body = new ErrorMessage(
            failureText(m_error), [this] { reload(); }, m_frame);
        m_body->setObjectName(u"sheetError"_s);
    }
    m_column->addWidget(m_body);

    // When the sheet was last fetched from the register.
    std::optional<QDateTime> updated = m_answer ? m_answer->sheetAt : std::nullopt;
    // The time given with the answer goes first; the sheet's own fetch time is used when the
    // answer has none.
    if (!updated && sheet)
        updated = sheet->fetchedAt;
    m_updated = nullptr;
    if (updated) {
        // The time is shown in the zone given in the options, with a fixed one when none is set,
        // and not simply in the computer's zone.
        const QString zone = m_options.zone.isEmpty() ? u"Europe/Brussels"_s : m_options.zone;
        m_updated = plainLabel(Strings::of(u"sheet.updated_at"_s, {{u"date"_s, dateTimeFormat(zone).format(*updated)}}),
                               11, 400, TextTone::muted, m_frame);
        m_updated->setObjectName(u"sheetUpdated"_s);
        m_updated->setContentsMargins(0, 10, 0, 0);
        m_column->addWidget(m_updated);
    }
}

QWidget* CompanySheetCard::content(const SheetResponse& answer)
{
    auto* box = new QWidget(m_frame);
    box->setObjectName(u"sheetContent"_s);
    // Measured from the card's own width, not from m_wide, so it is right even when rebuild did
    // not come from a resize.
    const bool wide = width() >= kWideFrom;
    if (wide) {
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        // The details take the space that the fixed location panel leaves: an embedded card 720
        // wide gives them 720 - 300 - 20 = 400.
        row->addWidget(details(*answer.sheet), 3, Qt::AlignTop);
        QWidget* location = locationPanel(*answer.sheet, answer.map);
        location->setFixedWidth(kLocationWidth);
        row->addWidget(location, 0, Qt::AlignTop);
    } else {
        auto* column = new QVBoxLayout(box);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(16);
        column->addWidget(details(*answer.sheet));
        column->addWidget(locationPanel(*answer.sheet, answer.map));
    }
    return box;
}

QWidget* CompanySheetCard::details(const CompanySheet& sheet)
{
    const Palette& pal = Palette::current();
    // Made without a parent; the layout in content adopts it when it is added.
    auto* box = new QWidget;
    box->setObjectName(u"sheetDetails"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);

    // Name and status.
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(10);
    // A sheet without a name is headed by its identifier, and by an empty label if that is missing
    // as well.
    QLabel* name = plainLabel(sheet.name.value_or(sheet.identifier().value_or(QString())), 20, 700, TextTone::ink, box);
    name->setObjectName(u"sheetName"_s);
    name->setWordWrap(true);
    titleRow->addWidget(name, 1);
    if (sheet.status) {
        const bool active = sheet.isActive();
        const QColor colour = toneColour(active ? Tone::green : Tone::slate);
        auto* badge = new StatusBadge(statusText(sheet), colour,
                                      makeIcon(active ? u"check_circle" : u"do_not_disturb_on", colour), false, box);
        badge->setObjectName(u"sheetStatus"_s);
        titleRow->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(titleRow);
    if (!sheet.otherNames.isEmpty()) {
        QLabel* others = plainLabel(sheet.otherNames.join(u" · "_s), 12, 400, TextTone::muted, box);
        others->setObjectName(u"sheetOtherNames"_s);
        others->setWordWrap(true);
        column->addWidget(others);
    }

    // Adds one line with a fixed label column. It captures locals by reference, so it may be used
    // only within this call.
    const auto row = [&](const QString& labelKey, const QString& value, bool figures, const QString& objectName) {
        auto* line = new QHBoxLayout;
        QLabel* label = plainLabel(Strings::of(labelKey), 12, 400, TextTone::muted, box);
        label->setFixedWidth(kLabelWidth);
        line->addWidget(label, 0, Qt::AlignTop);
        QLabel* text = plainLabel(value, 13, figures ? 500 : 400, TextTone::ink, box);
        text->setObjectName(objectName);
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(text, 1);
        column->addLayout(line);
    };
    // The code follows the label in brackets, as in "NV (014)". A code equal to the label is not
    // repeated, and a code without a label stands alone in its brackets.
    if (!blank(sheet.legalFormLabel) || !blank(sheet.legalFormCode)) {
        QStringList parts;
        if (!blank(sheet.legalFormLabel))
            parts << *sheet.legalFormLabel;
        if (!blank(sheet.legalFormCode) && sheet.legalFormCode != sheet.legalFormLabel)
            parts << u"(" + *sheet.legalFormCode + u")";
        row(u"sheet.legal_form"_s, parts.join(u' '), false, u"sheetLegalForm"_s);
    }
    if (sheet.startDate)
        row(u"sheet.start_date"_s, dateText(*sheet.startDate), true, u"sheetStartDate"_s);
    if (!blank(sheet.enterpriseNumber))
        row(u"sheet.enterprise_number"_s, sheet.enterpriseNumberFormatted.value_or(*sheet.enterpriseNumber), true,
            u"sheetEnterpriseNumber"_s);
    if (!blank(sheet.vatNumber))
        row(u"sheet.vat_number"_s, sheet.vatNumberFormatted.value_or(*sheet.vatNumber), true, u"sheetVatNumber"_s);
    if (!sheet.address.isEmpty() || !blank(sheet.addressLine)) {
        row(u"address.section"_s, addressText(sheet, {}), false, u"sheetAddress"_s);
    }

    // Contacts.
    const CompanySheetContacts& c = sheet.contacts;
    if (!blank(c.phone) || !blank(c.mobile) || !blank(c.fax) || !blank(c.email) || !blank(c.website)) {
        column->addWidget(sectionTitle(Strings::of(u"sheet.contacts"_s), box));
        // An entry with a click function becomes a flat button in the link colour; without one, as
        // for the fax, it is a muted label that is cut when too long.
        const auto contact = [&](QStringView icon, const QString& text, const QString& objectName,
                                 std::function<void()> onClick) {
            auto* line = new QHBoxLayout;
            line->setSpacing(8);
            const bool linked = bool(onClick);
            const QColor colour = linked ? toneColour(Tone::blue) : pal.inkMuted();
            line->addWidget(iconLabel(icon, colour, 15, box));
            if (linked) {
                auto* button = new QPushButton(text, box);
                button->setObjectName(objectName);
                button->setFlat(true);
                button->setCursor(Qt::PointingHandCursor);
                applyStyle(button, {StyleRule(u"QPushButton"_s)
                                        .color(colour)
                                        .noBorder()
                                        .padding(0)
                                        .transparentBackground()
                                        .set(u"text-align", u"left"_s)});
                // The handlers hold their own copy of the text, because the button outlives this
                // call and the answer it came from can be replaced.
                connect(button, &QPushButton::clicked, this, std::move(onClick));
                line->addWidget(button, 1);
            } else {
                auto* label = new ElidedLabel(text, box);
                label->setObjectName(objectName);
                line->addWidget(label, 1);
            }
            column->addLayout(line);
        };
        if (!blank(c.phone))
            contact(u"phone", *c.phone, u"sheetPhone"_s, [this, n = *c.phone] { copyNumber(n); });
        if (!blank(c.mobile))
            contact(u"smartphone", *c.mobile, u"sheetMobile"_s, [this, n = *c.mobile] { copyNumber(n); });
        if (!blank(c.fax))
            contact(u"fax", *c.fax, u"sheetFax"_s, {});
        if (!blank(c.email))
            contact(u"mail", *c.email, u"sheetEmail"_s, [this, e = *c.email] { open(mailLink(e, {}), e); });
        if (!blank(c.website))
            contact(u"language", *c.website, u"sheetWebsite"_s, [this, w = *c.website] { open(websiteLink(w), w); });
    }

    // Peppol.
    column->addWidget(sectionTitle(Strings::of(u"sheet.peppol"_s), box));
    {
        // An unknown registration is shown the same way as a company that is not registered.
        const bool registered = sheet.peppolActive.value_or(false);
        auto* line = new QHBoxLayout;
        line->setSpacing(8);
        const QColor mark = registered ? toneColour(Tone::violet) : kit::withAlpha(pal.inkMuted(), 0.45);
        line->addWidget(iconLabel(u"hub", mark, 18, box));
        QLabel* state = plainLabel(Strings::of(registered ? u"sheet.peppol_active"_s : u"sheet.peppol_inactive"_s), 13,
                                   600, registered ? TextTone::success : TextTone::muted, box);
        state->setObjectName(u"sheetPeppol"_s);
        line->addWidget(state);
        if (!blank(sheet.peppolId)) {
            QLabel* id = plainLabel(*sheet.peppolId, 12, 500, TextTone::ink, box);
            id->setObjectName(u"sheetPeppolId"_s);
            id->setTextInteractionFlags(Qt::TextSelectableByMouse);
            line->addWidget(id);
            auto* copy = new QToolButton(box);
            copy->setObjectName(u"sheetPeppolCopy"_s);
            copy->setIcon(makeIcon(u"content_copy", PaletteRole::inkMuted));
            copy->setAutoRaise(true);
            copy->setToolTip(Strings::of(u"common.copy"_s));
            connect(copy, &QToolButton::clicked, this,
                    [id = *sheet.peppolId] { QApplication::clipboard()->setText(id); });
            line->addWidget(copy);
        }
        line->addStretch(1);
        column->addLayout(line);
    }

    // Activity codes.
    if (!sheet.naceCodes.empty()) {
        column->addWidget(sectionTitle(Strings::of(u"sheet.nace"_s), box));
        auto* chips = new QWidget(box);
        chips->setObjectName(u"sheetNace"_s);
        auto* flow = new FlowLayout(8, chips, 8);
        flow->setContentsMargins(0, 0, 0, 0);
        const QColor violet = toneColour(Tone::violet);
        for (std::size_t i = 0; i < sheet.naceCodes.size() && i < kNaceChipsShown; ++i) {
            const CompanySheetNace& n = sheet.naceCodes[i];
            // Either sign is enough: the classification, or a code equal to the sheet's main one.
            // More than one chip can therefore carry the star.
            const bool main = n.classification == u"MAIN" || (sheet.mainNaceCode && n.code == *sheet.mainNaceCode);
            auto* chip = new QWidget(chips);
            chip->setObjectName(main ? u"naceMain"_s : u"naceChip"_s);
            chip->setAttribute(Qt::WA_StyledBackground);
            QColor fill = main ? violet : pal.surfaceAlt();
            // Alpha out of 255: 20 is about 8 % of the violet, 128 about half of the neutral
            // surface.
            fill.setAlpha(main ? 20 : 128);
            QColor edge = main ? violet : pal.border();
            if (main)
                edge.setAlpha(89);
            // The rule selects by object name, so the fill and border apply to the chip and not to
            // the labels inside it.
            applyStyle(chip,
                       {StyleRule(u"#"_s + chip->objectName()).background(fill).border(edge).radius(Radii::control)});
            chip->setToolTip(n.label.value_or(QString()));
            auto* row = new QHBoxLayout(chip);
            row->setContentsMargins(8, 4, 8, 4);
            row->setSpacing(6);
            if (main)
                row->addWidget(iconLabel(u"star", violet, 13, chip));
            row->addWidget(plainLabel(n.code, 12, 700, TextTone::ink, chip));
            if (!blank(n.label)) {
                auto* label = new ElidedLabel(*n.label, chip);
                label->setFont(kit::font(11));
                label->setMaximumWidth(kNaceLabelWidth);
                row->addWidget(label);
            }
            flow->addWidget(chip);
        }
        if (sheet.naceCodes.size() > kNaceChipsShown) {
            // With 45 codes, 40 chips are shown and the last label counts 5 more.
            const auto rest = qint64(sheet.naceCodes.size() - kNaceChipsShown);
            QLabel* more = plainLabel(Strings::plural(u"sheet.nace_more"_s, rest, {{u"n"_s, QString::number(rest)}}), 12,
                                      400, TextTone::muted, chips);
            more->setObjectName(u"sheetNaceMore"_s);
            flow->addWidget(more);
        }
        column->addWidget(chips);
    }

    // Establishments: built only when opened, a register may list thousands.
    if (sheet.establishments.empty()) {
        QLabel* none = plainLabel(Strings::of(u"sheet.establishments_none"_s), 12, 400, TextTone::muted, box);
        none->setObjectName(u"sheetEstablishmentsNone"_s);
        none->setContentsMargins(0, 14, 0, 0);
        column->addWidget(none);
    } else {
        auto* toggle = new QToolButton(box);
        toggle->setObjectName(u"sheetEstablishments"_s);
        toggle->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        toggle->setIcon(makeIcon(u"storefront", PaletteRole::ink));
        toggle->setIconSize(QSize(18, 18));
        toggle->setCheckable(true);
        toggle->setAutoRaise(true);
        toggle->setText(
            Strings::of(u"sheet.establishments"_s, {{u"n"_s, QString::number(sheet.establishments.size())}}));
        column->addWidget(toggle);
        auto* holder = new QWidget(box);
        holder->setVisible(false);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setContentsMargins(0, 0, 0, 0);
        column->addWidget(holder);
        // The rows are copied into the handler, because the sheet passed in does not have to last
        // until the user opens the block.
        connect(toggle, &QToolButton::toggled, this,
                [holder, holderLayout, rows = sheet.establishments](bool open) mutable {
                    // The list is built the first time the block opens; an empty layout is the
                    // sign for that. Later clicks only show or hide it.
                    if (open && holderLayout->count() == 0) {
                        auto* list = new QListView(holder);
                        list->setObjectName(u"sheetEstablishmentList"_s);
                        // Rows share one height, so the view can skip measuring them individually,
                        // which matters for a long list.
                        list->setUniformItemSizes(true);
                        list->setFrameShape(QFrame::NoFrame);
                        // Both the model and the delegate are children of the list: the view does
                        // not take ownership of them, and this way they go when it goes.
                        auto* model = new EstablishmentModel(rows, list);
                        list->setModel(model);
                        list->setItemDelegate(new EstablishmentDelegate(list));
                        // Three rows give 3 * 40 + 4 = 124 pixels; from eight rows on the height
                        // stays at 324 and the list scrolls.
                        list->setFixedHeight(kEstablishmentRow * std::min<int>(kEstablishmentsShown, model->rowCount())
                                             + 4);
                        holderLayout->addWidget(list);
                    }
                    holder->setVisible(open);
                });
    }
    column->addStretch(1);
    return box;
}

QWidget* CompanySheetCard::locationPanel(const CompanySheet& sheet, const SheetMap& map)
{
    const Palette& pal = Palette::current();
    auto* box = new QWidget;
    box->setObjectName(u"sheetLocation"_s);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(plainLabel(Strings::of(u"sheet.map"_s), 11, 700, TextTone::muted, box));

    const QString address = addressText(sheet, map.query.value_or(QString()));

    auto* placeholder = new QWidget(box);
    placeholder->setObjectName(u"sheetMapPlaceholder"_s);
    placeholder->setAttribute(Qt::WA_StyledBackground);
    // The same height as the picture that may replace it, so the swap does not move what lies
    // below.
    placeholder->setFixedHeight(kMapHeight);
    applyStyle(placeholder,
               {StyleRule(u"#sheetMapPlaceholder"_s).background(kit::withAlpha(pal.surfaceAlt(), 0.5)).radius(10)});
    auto* inner = new QVBoxLayout(placeholder);
    inner->setContentsMargins(16, 16, 16, 16);
    inner->addStretch(1);
    inner->addWidget(iconLabel(u"place", kit::withAlpha(toneColour(Tone::violet), 0.8), 22, placeholder), 0,
                     Qt::AlignHCenter);
    QLabel* addressLabel = plainLabel(address.isEmpty() ? u"-"_s : address, 12, 400, TextTone::ink, placeholder);
    addressLabel->setAlignment(Qt::AlignCenter);
    addressLabel->setWordWrap(true);
    inner->addWidget(addressLabel);
    inner->addStretch(1);
    column->addWidget(placeholder);

    if (!blank(map.staticUrl)) {
        // The picture takes the placeholder's place once it came; a failure leaves the placeholder.
        QPointer<QWidget> slot(placeholder);
        // The layout is watched separately from the placeholder, since a rebuild can delete the
        // panel while the picture is loading.
        QPointer<QVBoxLayout> layout(column);
        // The lambda captures nothing and takes its values as parameters: parameters are copied
        // into the coroutine's frame, while captures would vanish with the lambda object before
        // the load returns.
        auto loadPicture = [](QPointer<QWidget> slot, QPointer<QVBoxLayout> layout, QUrl url) -> QCoro::Task<void> {
            std::optional<QImage> image = co_await RemoteImageLoader::shared().load(url);
            // Ends quietly when no picture came or the panel has gone meanwhile.
            if (!image || !slot || !layout)
                co_return;
            auto* picture = new MapPicture(*image, slot->parentWidget());
            picture->setObjectName(u"sheetMapImage"_s);
            layout->replaceWidget(slot, picture);
            // Hidden at once, because the actual deletion waits for the event loop and the
            // placeholder would overlap the picture until then.
            slot->hide();
            slot->deleteLater();
        };
        launch(loadPicture(slot, layout, QUrl(*map.staticUrl)), u"company sheet map"_s);
    }

    if (!blank(map.appleUrl) || !blank(map.googleUrl)) {
        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(8);
        const auto add = [&](const QString& objectName, const QString& key, QStringView icon, const QString& url) {
            QPushButton* b = makeButton(objectName, ButtonVariant::Outlined, box);
            b->setText(Strings::of(key));
            b->setIcon(makeIcon(icon, PaletteRole::accent));
            // The address is captured by value: it is a parameter that ends with this call, while
            // the button stays.
            connect(b, &QPushButton::clicked, this, [this, url] { open(QUrl(url), url); });
            buttons->addWidget(b);
        };
        if (!blank(map.appleUrl))
            add(u"sheetOpenApple"_s, u"sheet.open_apple"_s, u"map", *map.appleUrl);
        if (!blank(map.googleUrl))
            add(u"sheetOpenGoogle"_s, u"sheet.open_google"_s, u"public", *map.googleUrl);
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    column->addStretch(1);
    return box;
}

// Passes no widget to the helper; when that returns false, the card shows the notice that the link
// was copied itself.
void CompanySheetCard::open(const QUrl& url, const QString& shown)
{
    if (!openLinkOrSayCopied(nullptr, url, shown))
        MessageBar::show(this, Strings::of(u"sheet.link_copied"_s), kNeutralBarColour, std::chrono::seconds(4));
}

void CompanySheetCard::copyNumber(const QString& number)
{
    // The desktop has no handler for telephone links: the number goes where the user can paste it.
    QApplication::clipboard()->setText(number);
    MessageBar::show(this, Strings::of(u"sheet.link_copied"_s), kNeutralBarColour, std::chrono::seconds(4));
}

} // namespace kv
