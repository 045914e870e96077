#pragma once
// A row of the messenger's lists (conversations of a dossier, dossiers of the inbox): initials,
// a title with the time of the last message, the preview under it and the unread badge.
#include <QFont>
#include <QWidget>

#include <cstdint>
#include <functional>

class QLabel;
class QLayout;
class QLineEdit;
class QVBoxLayout;

namespace kv {

class MessengerListRow : public QWidget {
    Q_OBJECT
public:
    struct Content {
        QString title;
        QString when;
        QString subtitle;
        QString initialsOf; // the name the initials come from
        std::int64_t unread = 0;
        bool selected = false;
        QWidget* avatar = nullptr; // taken in place of the initials when given
        QString chip;              // a private conversation's mark beside the title
    };

    MessengerListRow(const Content& content, std::function<void()> open, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    std::function<void()> m_open;
    bool m_selected;
};

// The small teal mark of a private conversation: a lock and its label, the same in every theme.
class MsgPrivateChip : public QWidget {
    Q_OBJECT
public:
    explicit MsgPrivateChip(QString label, QWidget* parent = nullptr);
    QString label() const { return m_label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_label;
};

// `font` made `factor` times its size, in pixels or points as it is set (the program's fonts
// are set in pixels, where the point size reads -1).
QFont scaledMessengerFont(QFont font, double factor);

// The column of a searchable list: the search field over the rows, which `rows` receives, in
// a scroll area named after the search field (`searchName` + "Scroll").
struct MessengerListColumn {
    QWidget* column = nullptr;
    QLineEdit* search = nullptr;
    QVBoxLayout* rows = nullptr;
};
MessengerListColumn makeMessengerListColumn(QWidget* parent, const QString& searchName, const QString& hintKey);

} // namespace kv
