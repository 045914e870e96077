#pragma once
// The completion field in which a ledger account of the dossier is chosen by number or name.
// The options hang under the field in the window's overlay, so typing goes on in the field while
// they show; arrows move through them, Enter or a click chooses.
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "models/account_chart.h"
#include "models/bookkeeping.h"

namespace kv {

class AccountOptionsPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 300;
    static constexpr int kRowHeight = 36;
    static constexpr int kNumberColumn = 70;

    AccountOptionsPanel(int width, QWidget* window);
    void setOptions(std::vector<Account> options);
    const std::vector<Account>& options() const { return m_options; }
    int highlighted() const { return m_highlight; }
    void setHighlighted(int index);
    // The row under a point of the panel, or -1.
    int rowAt(const QPoint& pos) const;
    void placeUnder(const QWidget* field);

Q_SIGNALS:
    void chosen(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    int contentHeight() const;
    void scrollTo(int index);
    std::vector<Account> m_options;
    int m_highlight = 0;
    int m_scroll = 0;
    int m_width;
};

class AccountPicker : public QWidget {
    Q_OBJECT
public:
    // Every picker of a form may hold the same chart: it is shared, not copied.
    AccountPicker(AccountChart accounts, std::function<void(const Account&)> onChosen,
                  std::optional<AccountRef> value = std::nullopt, QString hint = {}, int panelWidth = 420,
                  QWidget* parent = nullptr);
    ~AccountPicker() override;

    void setAccounts(AccountChart accounts);
    const AccountChart& accounts() const { return m_accounts; }
    // Shows the value's text (number, two spaces, label), or an empty field.
    void setValue(const std::optional<AccountRef>& value);
    // The text of the account that counts now (the value given or the last one chosen), which
    // the field shows again when it is left with a typed text that was never chosen.
    QString chosenText() const { return m_chosenText; }

    QLineEdit* field() const { return m_field; }
    AccountOptionsPanel* panel() const { return m_panel; }
    bool isOpen() const { return m_panel && m_panel->isVisible(); }
    // Opens the options for the field's text now (also done on focus and on typing).
    void openOptions();
    void closeOptions();
    void choose(int index);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyHint();
    // The chosen account's text, shown from its start.
    void showChosen();

    AccountChart m_accounts;
    std::function<void(const Account&)> m_onChosen;
    QString m_hint;
    int m_panelWidth;
    QLineEdit* m_field = nullptr;
    QPointer<AccountOptionsPanel> m_panel;
    QString m_chosenText;
};

} // namespace kv
