#include "app/accessible_names.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>

namespace kt730 {

namespace {

// The text of the label that names `w` as its buddy, without its mnemonic marker.
QString buddyText(const QWidget& w) {
    const QWidget* parent = w.parentWidget();
    if (parent == nullptr) return {};
    for (const QObject* child : parent->children()) {
        const auto* label = qobject_cast<const QLabel*>(child);
        if (label == nullptr || label->buddy() != &w) continue;
        QString text = label->text();
        // "&&" stands for one "&"; a single "&" marks the mnemonic.
        text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
        text.remove(QLatin1Char('&'));
        text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
        return text;
    }
    return {};
}

// A list as QAccessibleComboBox shows it (its drop-down view and, when editable, its text field
// as children; its text as its value; the drop-down as its action), but named as other controls
// are named.
class AccessibleList final : public QAccessibleWidget {
  public:
    explicit AccessibleList(QComboBox* list) : QAccessibleWidget(list, QAccessible::ComboBox) {}

    QString text(QAccessible::Text t) const override {
        switch (t) {
            case QAccessible::Name: {
                if (const QString set = list()->accessibleName(); !set.isEmpty()) return set;
                if (const QString label = buddyText(*list()); !label.isEmpty()) return label;
                return QAccessibleWidget::text(t);
            }
            case QAccessible::Value:
                return list()->isEditable() && list()->lineEdit() != nullptr
                           ? list()->lineEdit()->text()
                           : list()->currentText();
            default:
                return QAccessibleWidget::text(t);
        }
    }

    int childCount() const override { return list()->lineEdit() != nullptr ? 2 : 1; }

    QAccessibleInterface* child(int index) const override {
        if (index == 0) return QAccessible::queryAccessibleInterface(list()->view());
        if (index == 1 && list()->lineEdit() != nullptr) {
            return QAccessible::queryAccessibleInterface(list()->lineEdit());
        }
        return nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override {
        if (child == nullptr) return -1;
        if (child->object() == list()->view()) return 0;
        if (list()->lineEdit() != nullptr && child->object() == list()->lineEdit()) return 1;
        return -1;
    }

    QAccessibleInterface* focusChild() const override {
        if (list()->view()->isVisible()) return child(0);
        return QAccessibleWidget::focusChild();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = list()->view()->isVisible();
        s.editable = list()->isEditable();
        return s;
    }

    QStringList actionNames() const override {
        return QStringList{showMenuAction(), pressAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override {
        if (action == showMenuAction() || action == pressAction()) {
            if (list()->view()->isVisible()) {
                list()->hidePopup();
            } else {
                list()->showPopup();
            }
            return;
        }
        QAccessibleWidget::doAction(action);
    }

    QStringList keyBindingsForAction(const QString& action) const override {
        if (action == showMenuAction() || action == pressAction()) {
            return {QKeySequence(Qt::Key_Down).toString(QKeySequence::NativeText)};
        }
        return QAccessibleWidget::keyBindingsForAction(action);
    }

  private:
    QComboBox* list() const { return static_cast<QComboBox*>(object()); }
};

QAccessibleInterface* makeInterface(const QString& className, QObject* object) {
    if (className == QLatin1String("QComboBox")) {
        if (auto* list = qobject_cast<QComboBox*>(object)) return new AccessibleList(list);
    }
    return nullptr;
}

// The name of the dynamic property that keeps the tooltip last copied to the description, so
// that a description set on purpose is told from a copied one.
constexpr const char* kCopiedTip = "kt730CopiedToolTip";

// Copies each widget's tooltip to its accessible description as the tooltip is set.
class DescriptionFromToolTip final : public QObject {
  public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::ToolTipChange && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const QString copied = w->property(kCopiedTip).toString();
            if (w->accessibleDescription().isEmpty() || w->accessibleDescription() == copied) {
                w->setAccessibleDescription(w->toolTip());
                w->setProperty(kCopiedTip, w->toolTip());
            }
        }
        return false;
    }
};

}  // namespace

void installAccessibleNames() {
    static QPointer<QObject> installedOn;
    if (installedOn != nullptr && installedOn == QCoreApplication::instance()) return;
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr) return;
    installedOn = app;
    QAccessible::removeFactory(makeInterface);
    QAccessible::installFactory(makeInterface);
    app->installEventFilter(new DescriptionFromToolTip(app));
}

}  // namespace kt730
