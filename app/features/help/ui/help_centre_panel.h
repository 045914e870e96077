#pragma once
// The help centre: beside the screens while the help is open, with a header, a search field and
// one of its home (this screen's page, the sections, more help), a page being read (contents,
// the page, the pages around it), the search results, or a message when nothing can be shown.
// It follows the help's state, the interface language and whether the service answers.
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>
#include <vector>

#include "features/help/logic/docs_records.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kv {

class HelpHtmlView;
class HelpRuntime;

class HelpCentrePanel : public QWidget {
    Q_OBJECT
public:
    explicit HelpCentrePanel(HelpRuntime& help, QWidget* parent = nullptr);
    ~HelpCentrePanel() override;

    enum class Mode { home, reader, results };
    Mode mode() const;
    const std::optional<QString>& shownPath() const { return m_shownPath; }
    const std::optional<DocPage>& loadedPage() const { return m_page; }
    bool loading() const { return m_loading; }
    bool treeLoaded() const { return m_sections.has_value(); }
    HelpHtmlView* pageView() const { return m_view; }
    QLineEdit* searchField() const { return m_search; }
    // Scrolls the page to an anchor; false when the page has none.
    bool scrollToAnchor(const QString& id);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildHeader(QVBoxLayout* column);
    QWidget* buildHome();
    QWidget* buildReader();
    QWidget* buildResults();

    QCoro::Task<void> loadTree();
    QCoro::Task<void> loadIndex(QString lang);
    QCoro::Task<void> loadPage(QString path, QString lang, int request);
    void syncPage();
    void onLanguage();
    void onLink(const QString& href);
    bool online() const;
    QString headerTitle() const;
    QUrl shownPageUrl() const;

    void applyTheme();
    void render();
    void renderHome();
    void renderReader();
    void renderResults();
    void renderHeader();
    QWidget* message(const QString& icon, const QString& text, bool withActions, QWidget* parent,
                     std::function<void()> retry, QUrl browser);

    HelpRuntime& m_help;
    QString m_lang;
    std::optional<std::vector<DocSection>> m_sections;
    bool m_treeFailed = false;
    std::vector<DocSearchEntry> m_index;
    QString m_query;
    std::optional<QString> m_shownPath;
    std::optional<DocPage> m_page;
    bool m_loading = false;
    bool m_tocOpen = false;
    int m_request = 0;
    QSet<QString> m_expanded;

    QToolButton* m_back = nullptr;
    QLabel* m_helpMark = nullptr;
    QLabel* m_title = nullptr;
    QToolButton* m_home = nullptr;
    QToolButton* m_browser = nullptr;
    QToolButton* m_close = nullptr;
    QLineEdit* m_search = nullptr;
    QStackedWidget* m_body = nullptr;
    // home
    QVBoxLayout* m_homeColumn = nullptr;
    // reader
    QPushButton* m_tocBar = nullptr;
    QWidget* m_tocList = nullptr;
    QVBoxLayout* m_tocColumn = nullptr;
    QScrollArea* m_readerScroll = nullptr;
    QLabel* m_pageTitle = nullptr;
    QLabel* m_pageDetails = nullptr;
    QWidget* m_pageState = nullptr; // the ring or the message while no page shows
    QVBoxLayout* m_pageStateColumn = nullptr;
    HelpHtmlView* m_view = nullptr;
    QWidget* m_neighbours = nullptr;
    QPushButton* m_prev = nullptr;
    QPushButton* m_next = nullptr;
    // results
    QVBoxLayout* m_resultsColumn = nullptr;
};

} // namespace kv
