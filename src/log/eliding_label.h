#pragma once

#include <QEvent>
#include <QHelpEvent>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

namespace kt730 {

// A one-line label that asks for room for its whole text but may be given less: it then shows the
// text cut in the middle with an ellipsis, and the whole text as its tooltip. A long device path
// in the status bar so never makes the window wider than the screen.
class ElidingLabel : public QLabel {
  public:
    using QLabel::QLabel;

    QSize minimumSizeHint() const override {
        QSize least = QLabel::minimumSizeHint();
        least.setWidth(fontMetrics().horizontalAdvance(QStringLiteral("\u2026")) * kLeastChars);
        return least;
    }

  protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        const QRect room = contentsRect();
        style()->drawItemText(&painter, room, static_cast<int>(alignment()), palette(), isEnabled(),
                              shownText(room.width()), foregroundRole());
    }

    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip && toolTip().isEmpty()) {
            if (shownText(contentsRect().width()) != text()) {
                QToolTip::showText(static_cast<QHelpEvent*>(e)->globalPos(), text(), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QLabel::event(e);
    }

  private:
    // Characters' worth of width (in ellipses) the label keeps however narrow the window gets.
    static constexpr int kLeastChars = 6;

    QString shownText(int width) const {
        return fontMetrics().elidedText(text(), Qt::ElideMiddle, width);
    }
};

}  // namespace kt730
