#pragma once
// The panel's own controls, painted in its palette: the search field with its keys, counter
// tiles, quick actions, capsule and symbol buttons, the avatar and the switch.
#include <QAbstractButton>
#include <QImage>
#include <QLineEdit>
#include <QPointer>

#include <functional>
#include <optional>

namespace kv::panel {

class QxPanelModel;

// ↑ ↓ move the selection, Return confirms (with Ctrl: in the application), Esc steps back;
// Tab, ← and → keep their editing.
class QxSearchField : public QLineEdit {
    Q_OBJECT
public:
    explicit QxSearchField(QxPanelModel& model, QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QxPanelModel& m_model;
};

// A counter: symbol, value, title, and an optional detail; lit while its filter is on.
class QxTile : public QAbstractButton {
    Q_OBJECT
public:
    QxTile(QString symbol, QColor tint, QWidget* parent = nullptr);
    void setContent(const QString& value, const QString& title, const QString& detail, bool active);
    QSize sizeHint() const override { return {136, 64}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol, m_value, m_title, m_detail;
    QColor m_tint;
    bool m_active = false;
};

// A symbol above a short title, for the shortcuts that hand a place to the application.
class QxQuickAction : public QAbstractButton {
    Q_OBJECT
public:
    QxQuickAction(QString symbol, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {130, 52}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
};

// A rounded button on the brand gradient (or quiet, on the field fill).
class QxCapsuleButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit QxCapsuleButton(bool primary, QWidget* parent = nullptr);
    void setSymbol(const QString& symbol)
    {
        m_symbol = symbol;
        update();
    }
    void setInk(const QColor& ink)
    {
        m_ink = ink;
        update();
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_primary;
    QString m_symbol;
    std::optional<QColor> m_ink;
};

// A symbol alone, optionally in a small filled circle.
class QxSymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    QxSymbolButton(QString symbol, QColor colour, bool circled, QWidget* parent = nullptr);
    void setLook(const QString& symbol, const QColor& colour);
    QSize sizeHint() const override { return {26, 26}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QColor m_colour;
    bool m_circled;
};

// Initials on the brand gradient, or the logo once it has loaded.
class QxAvatar : public QWidget {
    Q_OBJECT
public:
    explicit QxAvatar(int size, QWidget* parent = nullptr);
    // Fetched over https without the session's token, within the loader's size cap; any
    // failure leaves the initials.
    void setDossier(const QString& initials, const std::optional<QString>& logoUrl);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_size;
    QString m_initials;
    QString m_url;
    QImage m_logo;
};

// A small switch.
class QxSwitch : public QAbstractButton {
    Q_OBJECT
public:
    explicit QxSwitch(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {34, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace kv::panel
