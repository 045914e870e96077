/*
 * Takes one file from the user's disk to the service in two requests: a check as soon as the file
 * is copied, and an import when the user asks for it. What the dialog shows is kept in m_state;
 * the methods change it and then call refresh(), which writes it back to every control. Picking,
 * sending and downloading are coroutines, so after a wait they first make sure that the dialog
 * still exists, and pick() and send() also compare a generation number to learn whether a later
 * call has overtaken them. Both requests read the private copy held by m_copy, never the picked
 * file itself.
 */
#include "features/company_data/ui/dossier_import_dialog.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <QCoro/QCoroFuture>

#include <utility>

#include "features/company_data/logic/dossier_import_copy.h"
#include "features/company_data/ui/dialog_parts.h"
#include "kit/controls/buttons.h"
#include "kit/controls/kit_style.h"
#include "kit/controls/layout_clearing.h"
#include "kit/controls/save_feedback.h"
#include "kit/controls/segmented_control.h"
#include "kit/controls/status_parts.h"
#include "kit/icons/icon.h"
#include "kit/icons/icon_names.h"
#include "kit/navigation/focus_path.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/ui_trace.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "services/api_client.h"
#include "services/api_exception.h"
#include "services/endpoints/transfer.h"
#include "theme/metrics.h"
#include "theme/palette.h"
#include "theme/theme.h"
#include "util/async.h"
#include "util/file_saver.h"
#include "util/screen_action.h"
#include "util/user_failure.h"

namespace kv {

using namespace Qt::StringLiterals;
using dossier_import::ImportStage;

namespace {

constexpr int kImportGap = 12;
constexpr int kPreviewGap = 4;

} // namespace

// Builds the controls without their words, which refresh() sets, so that a change of language
// needs no second path. m_copy is created before any click can be delivered, because pick(),
// send() and setUpdateExisting() use it without a null test.
DossierImportDialog::DossierImportDialog(ApiClient& api, Company company, FileSaver& saver, QWidget* parent)
    : WideAlertDialog(parent), m_api(api), m_company(std::move(company)), m_saver(saver)
{
    setObjectName(u"dossierImportDialog"_s);
    setTone(DialogTone::neutral);
    updateIcon(icon::uploadFile);

    auto* content = new DialogColumn(Widths::dossierImportDialog);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(kImportGap);

    m_intro = dialogText(content, u"intro"_s, {}, true, TextStyles::bodySmall());
    column->addWidget(m_intro);

    m_kinds = new SegmentedControl(content);
    m_kinds->setObjectName(u"kind"_s);
    // The control asks for a change and chooseKind() decides; refresh() then sets the control's
    // value from m_state.
    connect(m_kinds, &SegmentedControl::changeRequested, this,
            [this](const QVariant& value) { chooseKind(value.toString()); });
    column->addWidget(m_kinds);

    m_help = dialogText(content, u"help"_s, {}, true, TextStyles::bodySmall());
    column->addWidget(m_help);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    // Captures the constructor's locals by reference, so it must not be kept beyond this
    // constructor.
    const auto fileButton = [&](const QString& name, ButtonVariant variant) {
        auto* button = new QPushButton(content);
        button->setObjectName(name);
        setButtonVariant(button, variant);
        button->setIconSize(QSize(IconSizes::button, IconSizes::button));
        buttons->addWidget(button);
        return button;
    };
    m_pick = fileButton(u"pick"_s, ButtonVariant::Tonal);
    connect(m_pick, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await pick(); }, u"import pick"_s); });
    m_template = fileButton(u"template"_s, ButtonVariant::Text);
    connect(m_template, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await downloadTemplate(); }, u"import template"_s); });
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_update = new QCheckBox(content);
    m_update->setObjectName(u"updateExisting"_s);
    // Listens to clicked, not toggled: the setChecked() in refresh() would emit toggled, and
    // redrawing could then start another check.
    connect(m_update, &QCheckBox::clicked, this, [this](bool on) { setUpdateExisting(on); });
    column->addWidget(m_update);

    m_progress = new QProgressBar(content);
    m_progress->setObjectName(u"progress"_s);
    // An empty range makes Qt draw a moving bar without a percentage, as the service reports no
    // progress to the dialog.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedHeight(4);
    column->addWidget(m_progress);

    m_error = outcomeLabel(content, u"error"_s, false);
    column->addWidget(m_error);
    m_done = outcomeLabel(content, u"done"_s, true);
    column->addWidget(m_done);

    m_preview = new QWidget(content);
    m_preview->setObjectName(u"preview"_s);
    m_previewLines = new QVBoxLayout(m_preview);
    m_previewLines->setContentsMargins(0, 0, 0, 0);
    m_previewLines->setSpacing(kPreviewGap);
    column->addWidget(m_preview);

    column->addWidget(new Hairline(content));
    m_docsTitle = dialogText(content, u"docsTitle"_s, {}, false, TextStyles::titleSmall());
    column->addWidget(m_docsTitle);
    m_docsBody = dialogText(content, u"docsBody"_s, {}, true, TextStyles::bodySmall());
    column->addWidget(m_docsBody);
    setContent(content);

    m_close = addCloseAction(this);
    m_import = new QPushButton;
    m_import->setObjectName(u"import"_s);
    setButtonVariant(m_import, ButtonVariant::Filled);
    connect(m_import, &QPushButton::clicked, this,
            [this] { launch([this]() -> QCoro::Task<void> { co_await send(true); }, u"import commit"_s); });
    addAction(m_import);

    m_copy = std::make_unique<DossierImportCopy>(m_saver.ensurePreviewFolder());

    connect(&ThemeHub::instance(), &ThemeHub::changed, this, &DossierImportDialog::refresh);
    AppLocale::instance().code.listen(this, [this](const QString&) { refresh(); });
}

// The copy goes with the dialog (its member), whatever closed it.
DossierImportDialog::~DossierImportDialog() = default;

std::optional<QString> DossierImportDialog::copyPath() const { return m_copy->path(); }

// Changing the kind discards the file as well as its report, since the check was made for the old
// kind. The current kind and an unknown one are ignored, so choosing the same segment again keeps
// the file. A copy still being made is not overtaken here: when it ends, it is adopted and checked
// under the kind chosen by then.
void DossierImportDialog::chooseKind(const QString& kind)
{
    if (m_state.busy || kind == m_state.kind || !dossier_import::kinds().contains(kind))
        return;
    m_state.kind = kind;
    m_state.reset();
    m_copy->drop();
    refresh();
}

void DossierImportDialog::setUpdateExisting(bool on)
{
    if (m_state.busy)
        return;
    m_state.updateExisting = on;
    refresh();
    // The box changes what the service is asked, so the report on show no longer answers the
    // question; without a copy there is nothing to check yet.
    if (m_copy->path())
        launch(send(false), u"import check"_s);
}

// Goes from the file picker to a private copy and straight on to the check. The earlier file is
// given up once a new one is chosen, before the new copy is known to succeed, so a failed copy
// leaves the dialog without a file.
QCoro::Task<void> DossierImportDialog::pick()
{
    if (m_state.busy)
        co_return;
    // The dialog can be destroyed during any wait below; this pointer then turns null, and no
    // member may be touched.
    QPointer<DossierImportDialog> self(this);
    std::optional<std::vector<PickedFile>> picked;
    std::optional<QString> failure;
    const QString title = Strings::of(u"imp.pick"_s);
    const QStringList extensions{u"csv"_s, u"xlsx"_s, u"txt"_s};
    try {
        picked = co_await m_saver.pickFiles(title, extensions, false);
    } catch (const std::exception&) {
        // The exception is turned into text here because current_exception() has it just inside
        // the handler; the text is stored in m_state after the check that the dialog is alive.
        failure = describeSaveFailure(std::current_exception());
    }
    if (!self)
        co_return;
    if (failure) {
        m_state.error = failure;
        refresh();
        co_return;
    }
    // Cancelled: the previous file and what was read of it stay.
    if (!picked || picked->empty())
        co_return;
    const PickedFile file = picked->front();
    m_state.reset();
    m_copy->drop();
    refresh();
    // Checked and copied off the event loop: a large file or a slow disk never holds the window.
    // A pick made meanwhile overtakes this one, whose copy then goes.
    const int generation = ++m_pickGeneration;
    // The worker gets its own copies of the folder and the file and never touches the dialog,
    // which may go while it runs.
    const QString folder = m_copy->folder();
    QFuture<std::pair<QString, std::exception_ptr>> copying =
        QtConcurrent::run([folder, file]() -> std::pair<QString, std::exception_ptr> {
            try {
                return {DossierImportCopy::copyInto(folder, file.path, file.bytes, file.name), nullptr};
            } catch (...) {
                return {QString(), std::current_exception()};
            }
        });
    const std::pair<QString, std::exception_ptr> copied = co_await copying;
    // The null test comes first, since m_pickGeneration can be read only from a living dialog. No
    // m_copy has adopted this file yet, so it has to be deleted here or it would stay in the
    // folder.
    if (!self || generation != m_pickGeneration) {
        if (!copied.first.isEmpty())
            QFile::remove(copied.first);
        co_return;
    }
    if (copied.second) {
        m_state.error = describeImportFileFailure(copied.second);
        refresh();
        co_return;
    }
    // From here m_copy looks after the file. Both the copy and the file name must be set before
    // send(), which returns at once if either is lacking.
    m_copy->adopt(copied.first);
    m_state.fileName = file.name;
    refresh();
    co_await send(false);
}

// Sends the copy to be checked, or to be imported when commit is true. Because both calls use the
// same copy, editing the original after the pick does not change what is imported. While one
// request runs, m_state.busy makes a second call return without effect.
QCoro::Task<void> DossierImportDialog::send(bool commit)
{
    const std::optional<QString> copy = m_copy->path();
    if (!copy || !m_state.fileName || m_state.busy)
        co_return;
    QPointer<DossierImportDialog> self(this);
    m_state.busy = true;
    m_state.committing = commit;
    m_state.error.reset();
    const int generation = ++m_generation;
    refresh();

    // The values are taken before the wait, so that the request describes one kind, name and
    // update choice whatever becomes of m_state meanwhile.
    const DossierToken company = m_company.token();
    const QString kind = m_state.kind;
    const QString name = *m_state.fileName;
    const bool update = m_state.updateExisting;
    std::optional<Json> answer;
    std::optional<Json> refused;
    std::optional<QString> failure;
    bool unsure = false;
    try {
        ApiClientTransfer& transfer = m_api.transfer();
        answer = co_await transfer.dossierImport(company, kind, commit, name, *copy, update);
    } catch (const ApiException& e) {
        // A refusal can carry a report of its own in the body. It is then shown as the preview,
        // like a check's answer; without one, the message goes to the error line.
        refused = dossier_import::refusalReport(e.body);
        if (!refused)
            failure = e.message;
    } catch (const std::exception&) {
        // The kind of action matters for the outcome: a failed check changed nothing, while a
        // failed import may have been carried out.
        const ActionResult outcome =
            actionResultOf(std::current_exception(), commit ? ActionKind::write : ActionKind::read);
        failure = outcome.message;
        unsure = outcome.unsure();
    }
    if (!self || generation != self->m_generation)
        co_return;
    // An import whose answer could not be read may be in the dossier: it is not offered again
    // before a new check of the file says what the dossier now holds.
    if (unsure && commit)
        m_state.report.reset();
    if (answer) {
        m_state.report = answer;
        // The success line needs a real JSON true. A missing field, the number 1 or the text
        // "true" all count as not committed, and then the answer is shown as a report without that
        // line.
        const Json* committed = json::at(*answer, "committed");
        if (committed && committed->is_boolean() && committed->get<bool>())
            m_state.done = Strings::of(u"imp.done"_s);
    } else if (refused) {
        m_state.report = refused;
    } else {
        // An earlier report stays below the error, except after an unsure import, where it was
        // cleared above.
        m_state.error = failure;
    }
    // Cleared before refresh(), which would otherwise leave the controls off and the bar running.
    m_state.busy = false;
    m_state.committing = false;
    refresh();
    if (m_state.report)
        qCDebug(lcUi).noquote() << "dossier import"
                                << (m_state.done ? "committed"
                                    : commit     ? "refused"
                                                 : "checked")
                                << "errors" << dossier_import::errorsOf(*m_state.report).size();
    else
        qCDebug(lcUi).noquote() << "dossier import failed";
}

// Downloads the empty file for the current kind and offers to save it. It does not set busy, so
// the other controls stay usable; the kind is read once so that the file's name matches its
// content even if another kind is chosen during the download.
QCoro::Task<void> DossierImportDialog::downloadTemplate()
{
    QPointer<DossierImportDialog> self(this);
    const DossierToken company = m_company.token();
    const QString kind = m_state.kind;
    std::optional<QByteArray> bytes;
    std::optional<QString> failure;
    try {
        ApiClientTransfer& transfer = m_api.transfer();
        bytes = co_await transfer.dossierImportTemplate(company, kind);
    } catch (const std::exception& e) {
        failure = failureText(e);
    }
    if (!self)
        co_return;
    if (failure) {
        m_state.error = failure;
        refresh();
        co_return;
    }
    // bytes has a value here, since a failed download has already returned. After this wait just
    // locals are used, so the dialog's life is not tested again.
    const bool saved = co_await saveFileWithFeedback(this, dossier_import::templateFileName(kind), *bytes, m_saver);
    qCDebug(lcUi).noquote() << "dossier import template" << (saved ? "saved" : "not saved") << kind;
}

QStringList DossierImportDialog::previewLines() const
{
    QStringList out;
    // isVisibleTo() asks whether the preview would show if the dialog did, so the lines can be
    // read before the dialog is on screen.
    if (!m_preview->isVisibleTo(this))
        return out;
    for (const QLabel* label : m_preview->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        out << label->text();
    return out;
}

// Throws the lines away and makes them again from the report at each refresh(), which also brings
// them into the current language. Without a report the area is emptied and hidden.
void DossierImportDialog::rebuildPreview()
{
    clearLayout(m_previewLines);
    m_preview->setVisible(m_state.report.has_value());
    if (!m_state.report)
        return;
    m_previewLines->addWidget(dialogText(m_preview, u"previewTitle"_s, dossier_import::previewTitle(m_state.fileName),
                                         false, TextStyles::titleSmall()));
    int index = 0;
    for (const dossier_import::SummaryLine& line : dossier_import::summaryLines(m_state.kind, *m_state.report)) {
        ToneLabel* label = line.error ? outcomeLabel(m_preview, {}, false)
                                      : dialogText(m_preview, {}, {}, false, TextStyles::bodySmall());
        // outcomeLabel() gives the heavier weight to success lines alone, so error lines get it
        // here.
        if (line.error) {
            QFont font = label->font();
            font.setWeight(QFont::DemiBold);
            label->setFont(font);
        }
        // Lines are named by position, previewLine0, previewLine1 and so on; the heading is not
        // counted.
        label->setObjectName(u"previewLine%1"_s.arg(index++));
        label->setWordWrap(true);
        label->setText(line.text);
        // Needed for error lines, which outcomeLabel() creates hidden.
        label->show();
        m_previewLines->addWidget(label);
    }
}

// Brings every control in line with m_state and the current language. It must follow each change
// of m_state, and it starts no request, so it can be called at any time.
void DossierImportDialog::refresh()
{
    const bool busy = m_state.busy;
    updateTitle(Strings::of(u"imp.title"_s));
    m_intro->setText(Strings::of(u"imp.intro"_s));
    QList<Segment> segments;
    for (const QString& kind : dossier_import::kinds())
        segments.append(Segment{kind, dossier_import::kindLabel(kind), {}, std::nullopt, {}});
    m_kinds->setSegments(segments);
    // Set after the segments, so that the value names one that is already there.
    m_kinds->setValue(m_state.kind);
    // A check or an import turns the controls off while it runs: the one that started it (the
    // update box checks the file again) keeps the keyboard, which waits on it meanwhile.
    setEnabledKeepingFocus(m_kinds, !busy);
    m_help->setText(dossier_import::kindHelp(m_state.kind));

    m_pick->setText(Strings::of(u"imp.pick"_s));
    m_pick->setIcon(makeIcon(icon::uploadFile, PaletteRole::accent));
    setEnabledKeepingFocus(m_pick, !busy);
    m_template->setText(Strings::of(u"imp.template"_s));
    m_template->setIcon(makeIcon(icon::download, PaletteRole::accent));
    setEnabledKeepingFocus(m_template, !busy);

    m_update->setText(Strings::of(u"imp.update"_s));
    m_update->setChecked(m_state.updateExisting);
    // Updating existing records is offered for accounts alone.
    m_update->setVisible(m_state.kind == u"accounts");
    setEnabledKeepingFocus(m_update, !busy);

    m_progress->setVisible(busy);
    m_error->showText(m_state.error.value_or(QString()));
    m_done->showText(m_state.done.value_or(QString()));
    rebuildPreview();

    m_docsTitle->setText(Strings::of(u"imp.docs_title"_s));
    m_docsBody->setText(Strings::of(u"imp.docs_body"_s));
    m_close->setText(Strings::of(u"common.close"_s));
    m_import->setText(Strings::of(u"imp.commit"_s));
    // Import depends on more than busy, so the rule is asked of the whole state.
    m_import->setEnabled(dossier_import::canImport(m_state));
    // Comes last, when the texts and visible parts that decide the card's size are settled.
    placeAgain();
}

// Looks for the navigator before creating the dialog, so a context without one leaves no dialog
// behind. The wait lasts until the dialog is closed.
QCoro::Task<void> showDossierImportDialog(QWidget* context, ApiClient& api, Company company)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;
    auto* dialog = new DossierImportDialog(api, std::move(company), FileSaver::instance());
    DialogOptions options;
    options.name = u"dossier-import"_s;
    co_await navigator->showDialog(dialog, options);
}

} // namespace kv
