#pragma once
// The frame of developer access's full pages (API keys, the assistant access view): the bar with
// its back button, title, demo badge, language menu and refresh, over a centred scrolling
// column.
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace kv {

class Session;

class DeveloperPage : public QWidget {
    Q_OBJECT
public:
    // `refresh`: none for a page without the refresh button.
    DeveloperPage(const QString& objectName, const QString& title, Session* session, int maxWidth,
                  std::function<void()> refresh, QWidget* parent = nullptr);
    QVBoxLayout* column() const { return m_column; }

private:
    QVBoxLayout* m_column = nullptr;
};

} // namespace kv
