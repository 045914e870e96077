// The document editor with 50 and 500 lines, in the program's theme: from a loaded payload to
// the first painted form and to every line in place, and from a keystroke in a price to
// repainted totals. Goals: 500 lines cost at most 11 times 50 to open, and a keystroke at most
// 3 times a bare loop that parses the same texts into decimal sums. Prints the times and the
// ratios; one run.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cstdio>
#include <memory>

#include "features/sales/logic/document_editor_model.h"
#include "features/sales/ui/document_editor_dialog.h"
#include "l10n/app_locale.h"
#include "security/device_identity.h"
#include "services/api_client.h"
#include "support/memory_secret_store.h"
#include "support/screen_bench.h"
#include "util/preferences.h"

using namespace kv;
using namespace Qt::StringLiterals;

namespace {

Json payloadOf(int lines)
{
    Json list = Json::array();
    for (int i = 0; i < lines; ++i)
        list.push_back(Json{{"description", "Ligne " + std::to_string(i + 1)},
                            {"quantity", 1 + i % 7},
                            {"unit_price", 10.25 + i},
                            {"discount_pct", i % 3 == 0 ? 5 : 0},
                            {"vat_rate", i % 4 == 0 ? 6 : 21},
                            {"vat_category", "S"}});
    return Json{{"document", {{"number", "F-1"}, {"document_date", "2025-03-05"}}}, {"lines", list}};
}

struct Times {
    double openMs = 0;
    double wholeMs = 0;
    double keyMs = 0;
    double bareMs = 0;
};

Times measure(ApiClient& api, int lines)
{
    Times t;
    ImportedDocument document;
    document.id = 1;
    document.type = u"invoices"_s;
    auto saved = std::make_shared<bool>(false);
    auto dialog = std::make_unique<DocumentEditorDialog>(api, Company{}, std::vector<Account>{}, document, saved);
    dialog->resize(1400, 900);
    dialog->show();
    QCoreApplication::processEvents();
    const editor::EditorForm form = editor::formFromPayload(payloadOf(lines), {});
    QElapsedTimer timer;
    timer.start();
    dialog->applyLoaded(form, std::nullopt, std::nullopt);
    dialog->repaint();
    QCoreApplication::processEvents();
    t.openMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;
    // The lines below the first screens are built after it shows, a few at each turn.
    while (dialog->findChildren<QLabel*>(u"editor-amounts"_s).size() < lines)
        QCoreApplication::processEvents();
    dialog->repaint();
    t.wholeMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

    auto* price = dialog->findChild<QLineEdit*>(u"editor-price"_s);
    constexpr int kKeys = 20;
    timer.restart();
    for (int i = 0; i < kKeys; ++i) {
        QTest::keyClick(price, Qt::Key_1);
        dialog->repaint();
    }
    t.keyMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kKeys;

    // The same texts parsed into decimal sums, without any widget.
    const editor::EditorForm typed = dialog->form();
    timer.restart();
    std::int64_t sink = 0;
    for (int i = 0; i < kKeys; ++i)
        sink += typed.totals().gross();
    t.bareMs = static_cast<double>(timer.nsecsElapsed()) / 1e6 / kKeys;
    if (sink == 42)
        std::puts("");
    return t;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    AppLocale::instance().code.set(u"fr"_s);
    Preferences prefs;
    // The program's theme and its style sheet, which every widget of the form is polished by.
    kvbench::useQuietLightTheme(prefs);
    kvtest::MemorySecretStore vault;
    DeviceIdentity device{vault, prefs};
    ApiClient api(ApiClient::dioFor(u"http://127.0.0.1:9"_s), prefs, vault, device, u"token"_s);
    const Times small = measure(api, 50);
    const Times large = measure(api, 500);
    std::printf("open 50 lines: %.2f ms, 500 lines: %.2f ms, ratio %.2f (goal <= 11)\n", small.openMs, large.openMs,
                large.openMs / small.openMs);
    std::printf("whole form in place, 50 lines: %.2f ms, 500 lines: %.2f ms\n", small.wholeMs, large.wholeMs);
    std::printf("keystroke at 500 lines: %.3f ms, bare parse: %.3f ms, ratio %.2f (goal <= 3)\n", large.keyMs,
                large.bareMs, large.keyMs / std::max(large.bareMs, 1e-6));
    return 0;
}
