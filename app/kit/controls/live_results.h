#pragma once
// The view of a LiveQuery: a spinner before the first answer, the kit's error panel with a
// retry button when the first answer failed, the rows once a value exists, a thin progress
// strip while a newer answer is on its way over rows already shown, and a short cross-fade
// whenever a new answer replaces the old one.
//
// The query belongs to the caller; the view only listens to it. Rows already on screen stay
// through a failed refresh: a view that wants to show that failure beside them reads the
// query's error itself.
#include <QPointer>
#include <QWidget>

#include <functional>

#include "kit/navigation/focus_path.h"
#include "util/live_query.h"
#include "util/user_failure.h"

class QGraphicsOpacityEffect;
class QProgressBar;
class QStackedLayout;
class QVariantAnimation;

namespace kv {

class LiveResultsBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int kStripMs = 120;
    static constexpr int kCrossFadeMs = 160;

    enum class Body { none, spinner, error, rows };

    Body body() const { return m_body; }
    // The widget showing the current body (the builder's rows, the error panel or the spinner).
    QWidget* bodyWidget() const { return m_current; }
    // Whether the progress strip is (or is fading) visible: loading over rows already shown.
    bool stripShown() const { return m_stripWanted; }
    QProgressBar* strip() const { return m_strip; }
    // The keyboard's place in the rows, for rows that are made again inside the current body
    // (paths taken from the body down).
    FocusHold& focusHold() { return m_focus; }
    // The results view `w` stands in, if any.
    static LiveResultsBase* around(QWidget* w);
    // Makes the rows (or the error panel) again from the value they show, as a change of
    // language does: for an owner whose rows take what else changed (a theme's colours).
    void remake() { retranslate(); }

protected:
    LiveResultsBase(LiveQueryBase* query, std::function<void()> retry, QWidget* parent);

    virtual bool hasValue() const = 0;
    virtual bool hasError() const = 0;
    virtual QString errorText() const = 0;
    virtual QWidget* buildRows() = 0;

    // Reads the query again; the subclass calls it once it can answer the questions above.
    void refresh();
    // The rows (or the error panel) are made in the interface language: a change of language
    // makes them again from the value they show, without asking the service anew.
    void retranslate();

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void replaceBody(QWidget* incoming, Body kind);
    // "results settled <name>" on the "kv.ui" lines once a new body stands alone.
    void traceSettled() const;
    void setStrip(bool shown);

    QPointer<LiveQueryBase> m_query;
    std::function<void()> m_retry;
    QProgressBar* m_strip = nullptr;
    QGraphicsOpacityEffect* m_stripOpacity = nullptr;
    QVariantAnimation* m_stripAnimation = nullptr;
    QWidget* m_area = nullptr;
    QPointer<QWidget> m_current;
    QPointer<QWidget> m_outgoing;
    QVariantAnimation* m_fade = nullptr;
    Body m_body = Body::none;
    // The generation of the answer the rows were built from: a run that starts keeps them,
    // an answer that is accepted (or a direct set) builds them anew.
    std::int64_t m_rowsGeneration = -1;
    bool m_stripWanted = false;
    FocusHold m_focus;
};

template <typename T>
class LiveResults : public LiveResultsBase {
public:
    // Makes the rows of a value. Over rows it made, it may answer none when they already show
    // what the value would: they stay as they are (a re-read that brought nothing new).
    using Builder = std::function<QWidget*(const T&)>;

    LiveResults(LiveQuery<T>* query, Builder builder, std::function<void()> retry = {}, QWidget* parent = nullptr)
        : LiveResultsBase(query, std::move(retry), parent), m_query(query), m_builder(std::move(builder))
    {
        refresh();
    }

protected:
    bool hasValue() const override { return m_query && m_query->value().has_value(); }
    bool hasError() const override { return m_query && m_query->error() != nullptr; }
    QString errorText() const override
    {
        return m_query && m_query->error() ? failureText(m_query->error()) : QString();
    }
    QWidget* buildRows() override { return m_builder(*m_query->value()); }

private:
    QPointer<LiveQuery<T>> m_query;
    Builder m_builder;
};

} // namespace kv
