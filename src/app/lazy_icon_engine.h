#pragma once

#include <QIcon>
#include <QIconEngine>
#include <QList>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <functional>
#include <utility>

namespace kt730 {

// An icon whose images are read the first time something draws or measures it, not when it is
// made: the window's built-in icon costs nothing at start where no one shows it.
class LazyIconEngine : public QIconEngine {
  public:
    using Make = std::function<QIcon()>;
    explicit LazyIconEngine(Make make) : make_(std::move(make)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode,
               QIcon::State state) override {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().pixmap(size, mode, state);
    }
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override {
        return icon().pixmap(size, scale, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return icon().actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override {
        return icon().availableSizes(mode, state);
    }
    // Asked when the icon is set: answered without reading the images, which are built into the
    // program.
    bool isNull() override { return false; }
    QString key() const override { return QStringLiteral("kt730-lazy"); }
    QIconEngine* clone() const override { return new LazyIconEngine(*this); }

  private:
    LazyIconEngine(const LazyIconEngine&) = default;

    const QIcon& icon() {
        if (!made_) {
            icon_ = make_();
            made_ = true;
        }
        return icon_;
    }

    Make make_;
    QIcon icon_;
    bool made_ = false;
};

}  // namespace kt730
