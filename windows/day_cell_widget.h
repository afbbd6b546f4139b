#pragma once

#include <QColor>
#include <QWidget>

#include <functional>

namespace mbp {

// One day cell of the calendar: a borderless, read-only, centred text of at most two
// characters with its own colour, tooltip and double-click. It paints its text directly;
// a line edit per cell would double the program's start-up time for features no cell uses.
class DayCellWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int MaxLength = 2;

    explicit DayCellWidget(QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QColor textColour() const { return m_colour; }
    void setTextColour(const QColor &colour);
    // A short line under the number, in its colour, for a day that has a memo.
    bool hasMemoMark() const { return m_memoMark; }
    void setMemoMark(bool marked);
    // A small corner in its own colour for a day whose memo has other versions next to it
    // (conflict copies, recovery files), so that none of them is forgotten.
    int versionCount() const { return m_versions; }
    void setVersionCount(int count);
    static QColor versionMarkColour() { return QColor(255, 128, 0); }
    // A last line for the tooltip and the spoken description, which line works out only when
    // one of them is asked for: the day's almanac costs milliseconds that a draw has no room
    // for.
    void setLineOnRequest(std::function<QString()> line) { m_line = std::move(line); }
    QString lineOnRequest() const { return m_line ? m_line() : QString(); }
    // The month and the holiday of the day shown, from which a screen reader's name for the
    // cell is made when it asks (spokenDayName); its description is the tooltip. Composing 42
    // names on every draw, before the window is even mapped, is work nobody may ever hear.
    // Call it after setText and setToolTip.
    void setSpokenDay(int month, const QString &holiday);
    QString spokenName() const;

Q_SIGNALS:
    void doubleClicked();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QString m_text;
    QColor m_colour = Qt::black;
    bool m_memoMark = false;
    int m_versions = 0;
    std::function<QString()> m_line;
    int m_month = 0;
    QString m_holiday;
    QString m_toldName; // what a listening screen reader was last told
    QString m_toldDescription;
};

} // namespace mbp
