#pragma once
// The help panel's one state for the window: whether it is open, the page it shows (none: its
// home), the pages shown before, the anchor to scroll to, and the help page of the screen the
// user is on. Views open pages through it; the help centre follows it.
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kv {

class HelpController : public QObject {
    Q_OBJECT
public:
    static inline const QString kDefaultContext = QStringLiteral("getting-started/companies");

    explicit HelpController(QObject* parent = nullptr);

    bool isOpen() const { return m_open; }
    const std::optional<QString>& page() const { return m_page; }
    const std::optional<QString>& anchor() const { return m_anchor; }
    const std::vector<std::optional<QString>>& history() const { return m_history; }
    const QString& contextPath() const { return m_contextPath; }

    void openPage(const QString& path, const std::optional<QString>& anchor = {});
    void openHome();
    void openContext();
    void toggleContext();
    void openHomeInPlace();
    void back();
    void close();
    // The help page of the screen now shown; tells nobody (the panel reads it when it opens).
    void setContextPath(const QString& path) { m_contextPath = path; }
    // A link followed inside the panel.
    void show(const std::optional<QString>& path, const std::optional<QString>& anchor);

    // A launcher of the guided tour that a screen registers while shown (none: no tour here).
    std::function<void()> tourAction;

Q_SIGNALS:
    void changed();

private:
    bool m_open = false;
    std::optional<QString> m_page;
    std::optional<QString> m_anchor;
    std::vector<std::optional<QString>> m_history;
    QString m_contextPath = kDefaultContext;
};

} // namespace kv
