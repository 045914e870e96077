// Every screen the registry builds, with the features' real views against the in-process
// test service, at the smallest window the shell allows and at a large one, in the four
// languages and in a light and a dark theme: no label, button or field hint shows a text cut
// by its rectangle (an ellipsis is allowed when the tooltip holds the whole text), and no
// text is drawn on its ground at a contrast under 4.5:1.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextDocument>
#include <QToolButton>

#include <cmath>

#include "features/account_security/logic/app_lock.h"
#include "features/account_security/ui/security_screen.h"
#include "features/agenda/ui/event_editor.h"
#include "features/company_data/ui/dossier_import_dialog.h"
#include "features/company_data/ui/transfers_dialog.h"
#include "features/compliance/ui/duplicate_pairs_dialog.h"
#include "features/dashboard/ui/fixed_asset_dialogs.h"
#include "features/exports/logic/export_jobs.h"
#include "features/exports/ui/export_jobs_dock.h"
#include "features/exports/ui/mail_report_dialog.h"
#include "features/messenger/logic/messenger_avatar_entry.h"
#include "features/messenger/ui/messenger_avatar_card.h"
#include "features/messenger/ui/messenger_people_picker.h"
#include "features/third_parties/ui/third_party_categories_dialog.h"
#include "features/vat/ui/peppol_parts.h"
#include "features/vat/ui/vat_movements_dialog.h"
#include "features/workspace/ui/company_screen.h"
#include "kit/controls/delayed_tip.h"
#include "kit/controls/label_elider.h"
#include "kit/fields/date_range_picker.h"
#include "kit/navigation/navigator.h"
#include "kit/navigation/sidebar.h"
#include "l10n/app_locale.h"
#include "l10n/strings.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "services/endpoints/companies.h"
#include "session/session_keeper.h"
#include "shell/main_window_size.h"
#include "support/chosen_language.h"
#include "support/fake_clock.h"
#include "support/features.h"
#include "support/memory_secret_store.h"
#include "support/navigator_window.h"
#include "support/run_task.h"
#include "support/screen_theme.h"
#include "support/test_registry.h"
#include "support/test_service_fixture.h"
#include "support/wait.h"
#include "theme/palette.h"
#include "theme/style_sheet.h"
#include "theme/theme_catalogue.h"
#include "util/async.h"
#include "util/preferences.h"
#include "vat/vat_returns.h"

using namespace Qt::StringLiterals;

namespace {

constexpr QChar kEllipsis = QChar(0x2026);

// ---- contrast -----------------------------------------------------------------------------

// The ink as the eye sees it: a see-through ink mixes with its ground.
QColor over(const QColor& ink, const QColor& ground)
{
    const double a = ink.alphaF();
    return QColor::fromRgbF(float(ink.redF() * a + ground.redF() * (1 - a)),
                            float(ink.greenF() * a + ground.greenF() * (1 - a)),
                            float(ink.blueF() * a + ground.blueF() * (1 - a)));
}

double contrast(const QColor& ink, const QColor& ground)
{
    return kv::contrastRatio(kv::Argb(over(ink, ground).rgba()), kv::Argb(ground.rgba()) | 0xFF000000);
}

// The colour most of `area` of the picture shows: the ground the text is drawn on.
QColor groundOf(const QImage& picture, const QRect& area)
{
    QHash<QRgb, int> counts;
    QRgb best = 0;
    int bestCount = -1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y) | 0xFF000000;
            const int count = ++counts[pixel];
            if (count > bestCount) {
                bestCount = count;
                best = pixel;
            }
        }
    return QColor::fromRgb(best);
}

// The drawn colour of `area` that stands out most from its ground.
QColor inkOf(const QImage& picture, const QRect& area, const QColor& ground)
{
    // Each colour is weighed once, where the pixels first show it: a button's area holds
    // thousands of pixels but a few dozen colours.
    QSet<QRgb> weighed;
    QColor best = ground;
    double bestRatio = 1;
    const QRect inside = area.intersected(picture.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = picture.pixel(x, y) | 0xFF000000;
            const qsizetype known = weighed.size();
            weighed.insert(pixel);
            if (weighed.size() == known)
                continue;
            const QColor c = QColor::fromRgb(pixel);
            if (const double r = contrast(c, ground); r > bestRatio) {
                bestRatio = r;
                best = c;
            }
        }
    return best;
}

// ---- fit ----------------------------------------------------------------------------------

QString plainText(const QLabel* label)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (!rich)
        return label->text();
    QTextDocument doc;
    doc.setHtml(label->text());
    return doc.toPlainText();
}

// The room a label's text needs, laid out the way the label lays it out.
QSize neededBy(const QLabel* label, int width)
{
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text()));
    if (rich) {
        QTextDocument doc;
        doc.setDefaultFont(label->font());
        doc.setDocumentMargin(0);
        doc.setHtml(label->text());
        doc.setTextWidth(label->wordWrap() ? width : -1);
        return QSize(int(std::ceil(doc.idealWidth())), int(std::ceil(doc.size().height())));
    }
    const QFontMetrics fm(label->font());
    const int flags = label->wordWrap() ? int(Qt::TextWordWrap) : 0;
    return fm.boundingRect(QRect(0, 0, label->wordWrap() ? width : 100000, 100000), flags, label->text()).size();
}

// The whole text a widget offers when pointed at: its tooltip, else its delayed tip's.
QString tipOf(const QWidget* widget)
{
    if (!widget->toolTip().isEmpty())
        return widget->toolTip();
    if (const auto* tip = widget->findChild<kv::DelayedTip*>(QString(), Qt::FindDirectChildrenOnly))
        return tip->text();
    return {};
}

// Every text of the catalogues in `language`: a text written with an ellipsis ("Affecter…")
// is whole, not cut.
const QSet<QString>& catalogueTexts(const QString& language)
{
    static QHash<QString, QSet<QString>> cache;
    if (!cache.contains(language)) {
        QSet<QString>& texts = cache[language];
        for (const QString& feature : kv::Strings::features(language)) {
            QFile file(u":/l10n/"_s + language + u"/"_s + feature + u".json"_s);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
            for (auto it = object.begin(); it != object.end(); ++it)
                texts.insert(it.value().toString());
        }
    }
    return cache[language];
}

bool writtenWithEllipsis(const QString& text)
{
    return catalogueTexts(kv::AppLocale::instance().code.value()).contains(text);
}

// Cut with an ellipsis is fine when the tooltip holds the whole text.
bool elidedWithWholeText(const QString& shown, const QString& tooltip)
{
    const qsizetype cut = shown.indexOf(kEllipsis);
    if (cut < 0 || tooltip.isEmpty())
        return false;
    return tooltip.startsWith(shown.left(cut).trimmed()) && tooltip.size() > cut;
}

struct Finding {
    QString where;
    QString what;
};

QString describe(const QWidget* widget, const QString& text)
{
    QString path;
    for (const QWidget* w = widget; w && !w->isWindow(); w = w->parentWidget())
        if (!w->objectName().isEmpty()) {
            path = w->objectName();
            break;
        }
    return QString::fromLatin1(widget->metaObject()->className()) + u" '"_s + text + u"'"_s
           + (path.isEmpty() ? QString() : u" in "_s + path);
}

// Tolerance for the rounding of text metrics: a pixel either way cuts no letter.
constexpr int kSlack = 1;

// Empty: nothing to judge; a text cut with an ellipsis: fine when its tip names it whole;
// otherwise none, and the text is measured against its room.
std::optional<std::optional<QString>> ellipsisVerdict(const QWidget* widget, const QString& text)
{
    if (text.trimmed().isEmpty())
        return std::optional<QString>();
    if (text.contains(kEllipsis) && !writtenWithEllipsis(text))
        return elidedWithWholeText(text, tipOf(widget)) ? std::optional<QString>()
                                                        : std::optional(u"cut without its whole text as tooltip"_s);
    return std::nullopt;
}

std::optional<QString> labelCut(const QLabel* label)
{
    const QString text = plainText(label);
    if (const auto verdict = ellipsisVerdict(label, text))
        return *verdict;
    const int m = label->margin();
    const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
    const QSize need = neededBy(label, room.width());
    if (need.width() > room.width() + kSlack)
        return u"needs %1 px wide, has %2"_s.arg(need.width()).arg(room.width());
    if (need.height() > room.height() + 2 * kSlack)
        return u"needs %1 px high, has %2"_s.arg(need.height()).arg(room.height());
    return std::nullopt;
}

std::optional<QString> buttonCut(const QAbstractButton* button)
{
    const QString text = button->text();
    if (const auto verdict = ellipsisVerdict(button, text))
        return *verdict;
    const QSize need = button->sizeHint();
    // A button that draws its text cut (a column's heading) names it whole in its tooltip.
    if (need.width() > button->width() + kSlack && !tipOf(button).contains(text))
        return u"needs %1 px wide, has %2"_s.arg(need.width()).arg(button->width());
    return std::nullopt;
}

std::optional<QString> hintCut(QLineEdit* field)
{
    if (!field->text().isEmpty() || field->placeholderText().isEmpty())
        return std::nullopt;
    const int need = kv::widthShowingHint(field, 0);
    if (need > field->width() + kSlack)
        return u"hint needs a field %1 px wide, has %2"_s.arg(need).arg(field->width());
    return std::nullopt;
}

bool shownWithin(const QWidget* widget, const QWidget* window)
{
    return widget->isVisibleTo(window) && !widget->visibleRegion().isEmpty() && widget->width() > 0
           && widget->height() > 0;
}

// What `root` (`window` itself, or what a dialog above the window shows) holds that is cut or
// too faint; one line each.
std::vector<Finding> illegibleIn(QWidget* window, QWidget* root = nullptr)
{
    if (!root)
        root = window;
    std::vector<Finding> found;
    const QImage picture = window->grab().toImage();
    const auto inkCheck = [&](const QWidget* widget, const QString& text, QPalette::ColorRole role) {
        if (!widget->isEnabled())
            return; // inactive controls are exempt
        const QRect area = widget->visibleRegion().boundingRect().translated(widget->mapTo(window, QPoint(0, 0)));
        const QColor ground = groundOf(picture, area);
        // Qt's own controls draw with their palette (the style sheet's colours land there); the
        // kit's buttons paint themselves: their ink is the drawn colour farthest from the ground.
        const bool ownPaint = qobject_cast<const QAbstractButton*>(widget)
                              && QByteArray(widget->metaObject()->className()).startsWith("kv::");
        const QColor ink = ownPaint ? inkOf(picture, area, ground) : widget->palette().color(QPalette::Active, role);
        const double ratio = contrast(ink, ground);
        if (ratio < 4.5)
            found.push_back(
                {describe(widget, text),
                 u"contrast %1:1 (%2 on %3)"_s.arg(ratio, 0, 'f', 2).arg(ink.name(QColor::HexArgb), ground.name())});
    };
    for (const QLabel* label : root->findChildren<QLabel*>()) {
        if (!shownWithin(label, window) || plainText(label).trimmed().isEmpty())
            continue;
        if (const auto cut = labelCut(label))
            found.push_back({describe(label, plainText(label)), *cut});
        inkCheck(label, plainText(label), label->foregroundRole());
    }
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!shownWithin(button, window) || button->text().trimmed().isEmpty())
            continue;
        // A tool button with an icon shows no text unless its style asks for it (the text is
        // its action's name, for the tooltip and the screen reader).
        if (const auto* tool = qobject_cast<const QToolButton*>(button);
            (tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly && !tool->icon().isNull())
            || qobject_cast<const QLineEdit*>(button->parentWidget()))
            continue;
        if (const auto cut = buttonCut(button))
            found.push_back({describe(button, button->text()), *cut});
        inkCheck(button, button->text(), button->foregroundRole());
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        if (!shownWithin(field, window))
            continue;
        if (const auto cut = hintCut(field))
            found.push_back({describe(field, field->placeholderText()), *cut});
    }
    // The sidebar paints its rows itself: each row, pointed at (its shortcut shows then), keeps
    // its whole label, or names it in its tooltip.
    for (kv::SidebarEntry* entry : root->findChildren<kv::SidebarEntry*>()) {
        if (!shownWithin(entry, window) || !entry->expanded())
            continue; // a collapsed row draws no label
        entry->setHoverLook(true);
        const QString shown = entry->shownLabel();
        entry->setHoverLook(false);
        if (shown != entry->label() && !elidedWithWholeText(shown, entry->toolTip()))
            found.push_back({describe(entry, shown), u"row label cut without its whole text as tooltip"_s});
        kvtest::drainEvents();
    }
    // The period chips paint their label themselves.
    for (const kv::DateRangeButton* chip : root->findChildren<kv::DateRangeButton*>()) {
        if (!shownWithin(chip, window))
            continue;
        const QString shown = chip->shownLabel();
        if (shown != chip->label() && !elidedWithWholeText(shown, chip->toolTip()))
            found.push_back({describe(chip, shown), u"period label cut to %1 px"_s.arg(chip->width())});
    }
    return found;
}

// The widget between `widget` and `root` whose edge cuts `widget`; none when it shows whole
// or stands in a list that scrolls (what scrolls out of view is meant to).
const QWidget* cutBy(const QWidget* widget, const QWidget* root)
{
    QRect placed = widget->rect();
    for (const QWidget* w = widget; w && w != root; w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        if (!parent)
            return nullptr;
        if (qobject_cast<const QAbstractScrollArea*>(parent->parentWidget())
            && static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent)
            return nullptr;
        placed.translate(w->pos());
        if (!parent->rect().adjusted(-kSlack, -kSlack, kSlack, kSlack).contains(placed))
            return parent;
    }
    return nullptr;
}

// What a dialog or dock holds that its card does not: a control laid out past the card's edge
// is cut by it (the card kept the size it opened with), and a card past the window's edge.
std::vector<Finding> outsideOf(QWidget* window, QWidget* root)
{
    std::vector<Finding> found;
    const QRect inWindow(root->mapTo(window, QPoint(0, 0)), root->size());
    if (!window->rect().contains(inWindow))
        found.push_back({describe(root, root->objectName()), u"reaches past the window"_s});
    for (QWidget* child : root->findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractButton*>(child) && !qobject_cast<QLabel*>(child) && !qobject_cast<QLineEdit*>(child))
            continue;
        if (!shownWithin(child, window))
            continue;
        if (const QWidget* by = cutBy(child, root))
            found.push_back({describe(child, child->objectName()),
                             u"cut by the edge of "_s + QString::fromLatin1(by->metaObject()->className()) + u" "_s
                                 + by->objectName()});
    }
    return found;
}

QString report(const std::vector<Finding>& found)
{
    QString text;
    for (const Finding& f : found)
        text += u"\n  "_s + f.where + u": "_s + f.what;
    return text;
}

// ---- the fixture --------------------------------------------------------------------------

class LegibilityTest : public kvtest::TestServiceTest {
protected:
    void SetUp() override
    {
        api = std::make_unique<kv::ApiClient>(kv::ApiClient::dioFor(baseUrl().chopped(3)), prefs, store, identity,
                                              adminToken());
        sessions = std::make_unique<kv::SessionKeeper>(*api);
        kvtest::registerFeatures();
    }
    void TearDown() override
    {
        window.reset();
        kvtest::drainEvents();
        kv::AppLocale::instance().code.set(u"fr"_s);
        useTheme(u"papier"_s);
    }

    // A window of its own for each screen, as the shell's, at the smallest size it allows.
    void freshWindow()
    {
        window.reset();
        kvtest::drainEvents();
        nav = kvtest::showNavigatorWindow(window, kv::kMainWindowMinimumSize);
        kv::FeatureRegistry::attach(window.get(), &kvtest::testRegistry());
    }

    // Until nothing the views asked for is in flight any more.
    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            kvtest::runUntil([&] { return api->httpClient()->inFlight() == 0; });
            kvtest::drainEvents();
        }
        nav->finishAnimations();
        kvtest::drainEvents();
    }

    QWidget* show(QWidget* screen)
    {
        freshWindow();
        nav->open(kv::RouteKind::page, screen, {});
        settle();
        return screen;
    }

    // Records what the window (or `root` in it) shows now under `name`, and its picture when
    // something is found.
    void judge(const QString& name, QWidget* root = nullptr)
    {
        settle();
        std::vector<Finding> found = illegibleIn(window.get(), root);
        if (root) {
            std::vector<Finding> outside = outsideOf(window.get(), root);
            found.insert(found.end(), outside.begin(), outside.end());
        }
        if (!found.empty())
            ADD_FAILURE() << qPrintable(name) << qPrintable(report(found));
        // Pictures of what failed, and of every French screen to look at.
        if (!shotDir().isEmpty() && (!found.empty() || name.startsWith(u"fr-"_s))) {
            QDir().mkpath(shotDir());
            kvtest::savePicture(window->grab(), shotDir() + u"/legibility-"_s + name + u".png"_s);
        }
    }

    QString belgian() const { return QString::fromStdString(seed().dossiers.at(0).publicToken); }

    kvtest::MemorySecretStore store;
    kv::Preferences prefs;
    kv::DeviceIdentity identity{store, prefs};
    std::unique_ptr<kv::ApiClient> api;
    std::unique_ptr<kv::SessionKeeper> sessions;
    std::unique_ptr<QWidget> window;
    kv::Navigator* nav = nullptr;
};

struct Look {
    const char* language;
    const char* theme;
};

// The four languages, each in the light and the dark theme.
const Look kLooks[] = {{"fr", "papier"}, {"fr", "encre"}, {"nl", "papier"}, {"nl", "encre"},
                       {"en", "papier"}, {"en", "encre"}, {"de", "papier"}, {"de", "encre"}};

const QSize kSizes[] = {kv::kMainWindowMinimumSize, QSize(1600, 1000)};

QString nameOf(const Look& look, QSize size, const QString& screen)
{
    return QString::fromLatin1(look.language) + u"-"_s + QString::fromLatin1(look.theme) + u"-"_s
           + QString::number(size.width()) + u"-"_s + screen;
}

TEST_F(LegibilityTest, TheStartScreensAndTheDossierList)
{
    const QStringView screens[] = {kv::screen_names::login, kv::screen_names::companies};
    for (const Look& look : kLooks) {
        kv::AppLocale::instance().code.set(QString::fromLatin1(look.language));
        useTheme(QString::fromLatin1(look.theme));
        for (const QStringView screen : screens) {
            show(kvtest::testRegistry().makeScreen(screen, *api));
            for (const QSize size : kSizes) {
                window->resize(size);
                judge(nameOf(look, size, screen.toString()));
            }
        }
    }
}

TEST_F(LegibilityTest, EveryTabOfTheDossierWorkspace)
{
    for (const Look& look : kLooks) {
        kv::AppLocale::instance().code.set(QString::fromLatin1(look.language));
        useTheme(QString::fromLatin1(look.theme));
        auto* screen = new kv::CompanyScreen(*api, kvtest::testRegistry(), sessions->current(), nullptr,
                                             kv::DossierToken{belgian()});
        show(screen);
        kvtest::runUntil([&] { return screen->page() != kv::CompanyScreen::Page::loading; });
        ASSERT_EQ(screen->page(), kv::CompanyScreen::Page::workspace);
        for (const QString& tab : screen->order()) {
            screen->selectTab(tab);
            for (const QSize size : kSizes) {
                window->resize(size);
                judge(nameOf(look, size, tab));
                // The period picker of the tab's filters, as its chip opens it.
                if (auto* chip =
                        screen->currentView() ? screen->currentView()->findChild<kv::DateRangeButton*>() : nullptr;
                    chip && chip->isVisibleTo(window.get())) {
                    chip->openDialog();
                    auto* picker = kvtest::topmostOf<kv::DateRangePickerDialog>(window.get(), nav);
                    ASSERT_NE(picker, nullptr);
                    kvtest::runUntil([&] { return !picker->loadingBuckets(); });
                    judge(nameOf(look, size, tab + u"-period"_s), picker);
                    QPointer<kv::DateRangePickerDialog> open(picker);
                    picker->cancel();
                    nav->finishAnimations();
                    kvtest::runUntil([&] { return open.isNull() || !open->isVisible(); });
                }
            }
        }
    }
}

// Each dialog of the dossier's tools (returns, Peppol, parties, fixed assets, reports, agenda,
// transfers, imports, messages, data quality), opened as its view opens it, at the width of a
// laptop, in the four languages: nothing cut, nothing past its card. Each is built once per
// language; the themes alternate between languages, so both are seen.
TEST_F(LegibilityTest, EveryDialogOfTheDossiersTools)
{
    const auto companyNamed = [&](const char* name) {
        for (const auto& d : seed().dossiers)
            if (d.name == name)
                return kvtest::run(api->companies().company(kv::DossierToken{QString::fromStdString(d.publicToken)}))
                    .value;
        return std::optional<kv::Company>();
    };
    const std::optional<kv::Company> company = companyNamed(seed().dossiers.at(0).name.c_str());
    const std::optional<kv::Company> vatCompany = companyNamed(kvts::kVatQuarterlyDossier);
    ASSERT_TRUE(company && vatCompany);
    const QString firm = QString::fromStdString(seed().firmToken);
    const auto zone = [] { return u"Europe/Brussels"_s; };

    struct Dialog {
        QString name;
        std::function<QCoro::Task<void>(QWidget*)> open;
        // What the user does once it is open (a folded part unfolded, a choice that adds a field).
        std::function<void(QWidget*)> then = {};
    };
    const auto press = [](const QString& name) {
        return [name](QWidget* dialog) {
            if (auto* button = dialog->findChild<QAbstractButton*>(name))
                button->click();
            else
                ADD_FAILURE() << "no " << name.toStdString();
        };
    };
    kv::ApiClient& client = *api;
    const std::vector<Dialog> dialogs = {
        {u"vat-movements"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             kv::VatMovementsRequest request{.company = *vatCompany, .grid = u"54"_s, .label = u"T1 2025"_s};
             request.year = 2025;
             request.period = 1;
             co_await kv::showVatGridMovements(over, client, std::move(request));
         }},
        {u"peppol-register"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             co_await kv::showPeppolRegisterDialog(over, *company, kv::PeppolStatus{}, u"compta@example.be"_s);
         },
         press(u"peppolRegisterAdvanced"_s)},
        {u"peppol-delete"_s,
         [&](QWidget* over) -> QCoro::Task<void> { co_await kv::showPeppolDeleteDialog(over, u"0208:0403170701"_s); },
         press(u"peppolReason:other"_s)},
        {u"peppol-catalogue"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             co_await kv::showPeppolCatalogue(over, client, company->token(), {});
         }},
        {u"party-categories"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             co_await kv::showThirdPartyCategoriesDialog(over, client, company->token());
         }},
        {u"fixed-asset-new"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             co_await kv::showNewFixedAssetDialog(over, client, company->token(), QDate(2025, 6, 2));
         }},
        {u"mail-report"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             kv::mailreport::Opening opening;
             opening.reportTemplate = u"vat_summary"_s;
             co_await kv::showMailReport(over, client, *company, std::move(opening));
         }},
        {u"agenda-event"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             kv::EventEditorRequest request;
             request.firm = firm;
             request.companies = {*company};
             request.initialStart = kv::agenda::WallTime{QDate(2025, 3, 10), 9 * 60};
             request.zone = zone();
             co_await kv::showAgendaEventEditor(over, client, std::move(request));
         }},
        {u"transfers"_s,
         [&](QWidget* over) -> QCoro::Task<void> { co_await kv::showTransfersDialog(over, client, firm, zone); }},
        {u"dossier-import"_s,
         [&](QWidget* over) -> QCoro::Task<void> { co_await kv::showDossierImportDialog(over, client, *company); }},
        {u"messenger-people"_s,
         [&](QWidget* over) -> QCoro::Task<void> {
             if (kv::Navigator* navigator = kv::Navigator::of(over))
                 co_await kv::MessengerPeoplePicker::pick(*navigator, client, company->token());
         }},
        {u"duplicate-pairs"_s,
         [&](QWidget* over) -> QCoro::Task<void> { co_await kv::showDuplicatePairsDialog(over, client, *company); }},
    };

    const Look looks[] = {{"fr", "papier"}, {"nl", "encre"}, {"en", "papier"}, {"de", "encre"}};
    // 1280 px wide, as the laptop the dialogs were seen on, and as high as its screen.
    const QSize laptop(1280, 1000);
    for (const Look& look : looks) {
        kv::AppLocale::instance().code.set(QString::fromLatin1(look.language));
        useTheme(QString::fromLatin1(look.theme));
        auto* page = new QWidget;
        show(page);
        window->resize(laptop);
        settle();
        for (const Dialog& d : dialogs) {
            SCOPED_TRACE(d.name.toStdString());
            kv::Route* below = nav->topmost();
            bool closed = false;
            launch(
                [](std::function<QCoro::Task<void>(QWidget*)> open, QWidget* over, bool* done) -> QCoro::Task<void> {
                    co_await open(over);
                    *done = true;
                }(d.open, page, &closed),
                u"legibility dialog"_s);
            ASSERT_TRUE(kvtest::runUntil([&] { return nav->topmost() && nav->topmost() != below; }));
            nav->finishAnimations();
            QWidget* dialog = nav->topmost()->content();
            settle();
            if (d.then) {
                d.then(dialog);
                settle();
            }
            judge(nameOf(look, laptop, d.name), dialog);
            nav->pop();
            nav->finishAnimations();
            ASSERT_TRUE(kvtest::runUntil([&] { return closed; }));
        }
    }
}

// The security page of a signed-in user, headed by the photo card whose buttons show only once
// the service says photos are offered; here that answer comes after the page stands, as on a
// slow line: nothing cut at that first showing, in the four languages and both themes, at the
// smallest window and a large one.
TEST_F(LegibilityTest, TheSecurityPageWhosePhotoCardIsAnsweredLate)
{
    ASSERT_NE(sessions->current(), nullptr);
    kvtest::MemorySecretStore lockStore;
    kv::AppLock::Services lock;
    lock.store = &lockStore;
    lock.iterations = 2;
    for (const Look& look : kLooks) {
        useTheme(QString::fromLatin1(look.theme));
        // As a person chose it here: the page's reading of the account leaves it.
        const kvtest::ChosenLanguage language(prefs, QString::fromLatin1(look.language));
        for (const QSize size : kSizes) {
            const QString name = nameOf(look, size, u"security"_s);
            SCOPED_TRACE(name.toStdString());
            freshWindow();
            window->resize(size);
            service().addDelay("/v1/messenger/avatar", std::chrono::minutes(1));
            const auto* avatar = kv::FeatureRegistry::find<kv::MessengerAvatarEntry>(window.get());
            ASSERT_NE(avatar, nullptr);
            kv::SecurityScreen::Options options{.lock = kv::AppLock(lock), .session = sessions->current()};
            options.avatarCard = [card = avatar->card](kv::ApiClient& client, const QString& user) {
                return card(client, user, nullptr);
            };
            auto* screen = new kv::SecurityScreen(*api, std::move(options));
            nav->open(kv::RouteKind::page, screen, {});
            nav->finishAnimations();
            ASSERT_TRUE(kvtest::runUntil([&] { return screen->loaded(); }));
            kv::MessengerAvatarCard* card = nullptr;
            ASSERT_TRUE(kvtest::runUntil([&] {
                card = screen->findChild<kv::MessengerAvatarCard*>();
                return card && card->isVisible();
            }));
            ASSERT_TRUE(card->busy()) << "the service answered before the page stood";
            service().clearFaults();
            service().releaseDelays();
            ASSERT_TRUE(kvtest::runUntil([&] {
                card = screen->findChild<kv::MessengerAvatarCard*>();
                return card && !card->busy();
            }));
            judge(name);
        }
    }
}

// The export jobs' dock: its pill and its opened panel, over the smallest window and the
// laptop's, in the four languages and both themes' turns, whole inside the window.
TEST_F(LegibilityTest, TheExportDocksPillAndPanel)
{
    const Look looks[] = {{"fr", "papier"}, {"nl", "encre"}, {"en", "papier"}, {"de", "encre"}};
    const kv::Json rows = kv::Json::parse(R"([
        {"id": 1, "status": "running", "format": "pdf", "label": "Grand livre général 2025"},
        {"id": 2, "status": "done", "format": "xlsx", "label": "Balance des comptes généraux", "downloaded": true,
         "size": 204800},
        {"id": 3, "status": "failed", "format": "csv", "label": "Liste des tiers et de leurs soldes"}])");
    for (const Look& look : looks) {
        for (const QSize size : {kv::kMainWindowMinimumSize, QSize(1280, 1000)}) {
            const QString name = nameOf(look, size, u"export-dock"_s);
            SCOPED_TRACE(name.toStdString());
            kv::AppLocale::instance().code.set(QString::fromLatin1(look.language));
            useTheme(QString::fromLatin1(look.theme));
            show(new QWidget);
            window->resize(size);
            kvtest::FakeClock clock;
            kv::ExportJobsMemory memory;
            kv::ExportJobs jobs(*api, memory.of(u"1"_s), kv::ExportJobs::Options{.tickers = clock.factory(), .now = {}});
            auto* dock = new kv::ExportJobsDock(&jobs, window.get());
            service().forceAnswer("/v1/me/export-jobs", {.status = 200, .body = kv::Json{{"data", rows}}}, 1);
            jobs.resume();
            settle();
            ASSERT_EQ(dock->form(), kv::ExportJobsDock::Form::pill);
            judge(name + u"-pill"_s, dock);
            auto* open = dock->findChild<QPushButton*>(u"exportJobsPillOpen"_s);
            ASSERT_NE(open, nullptr);
            open->click();
            settle();
            ASSERT_EQ(dock->form(), kv::ExportJobsDock::Form::panel);
            judge(name + u"-panel"_s, dock);
            window.reset();
            kvtest::drainEvents();
        }
    }
}

// The checks themselves, on loose widgets whose fault is known.
TEST(LegibilityChecks, FindCutAndFaintTexts)
{
    useTheme(u"papier"_s);
    QWidget host;
    host.resize(400, 200);
    paintAsScreen(host, kv::Palette::current());
    auto* cut = new QLabel(u"Compte imputé (préfixe)"_s, &host);
    cut->setGeometry(0, 0, 40, 30);
    auto* elided = new QLabel(u"Compte"_s + kEllipsis, &host);
    elided->setGeometry(0, 40, 120, 30);
    auto* elidedWithTip = new QLabel(u"Compte"_s + kEllipsis, &host);
    elidedWithTip->setToolTip(u"Compte imputé (préfixe)"_s);
    elidedWithTip->setGeometry(0, 80, 120, 30);
    auto* faint = new QLabel(u"v1.2"_s, &host);
    kv::setTextColour(faint, kv::Palette::current().background().darker(110));
    faint->setGeometry(200, 0, 120, 30);
    auto* fine = new QLabel(u"Journal"_s, &host);
    fine->setGeometry(200, 40, 120, 30);
    auto* button = new QPushButton(u"Comptabiliser la sélection"_s, &host);
    button->setGeometry(200, 80, 40, 30);
    auto* field = new QLineEdit(&host);
    field->setPlaceholderText(u"Rechercher un tiers, un montant, une référence"_s);
    field->setGeometry(0, 120, 90, 30);
    host.show();
    kvtest::drainEvents();

    QStringList flagged;
    for (const Finding& f : illegibleIn(&host))
        flagged << f.where;
    const auto has = [&](const QString& part) {
        return std::any_of(flagged.begin(), flagged.end(), [&](const QString& f) { return f.contains(part); });
    };
    struct Case {
        QString text;
        bool flagged;
    };
    const Case cases[] = {
        {u"'Compte imputé (préfixe)'"_s, true},
        {u"'Compte"_s + kEllipsis + u"'"_s, true},
        {u"'v1.2'"_s, true},
        {u"'Journal'"_s, false},
        {u"'Comptabiliser la sélection'"_s, true},
        {u"'Rechercher un tiers"_s, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(has(c.text), c.flagged) << qPrintable(c.text) << qPrintable(flagged.join(u"\n"_s));
    // The ellipsis with the whole text as tooltip passes: of the two elided labels one is flagged.
    EXPECT_EQ(std::count_if(flagged.begin(), flagged.end(), [](const QString& f) { return f.contains(kEllipsis); }), 1);
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 0.01);
    EXPECT_NEAR(contrast(QColor(0x77, 0x77, 0x77), Qt::white), 4.48, 0.01);
}

} // namespace
