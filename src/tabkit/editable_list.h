#pragma once

#include <QComboBox>
#include <QCompleter>
#include <QEvent>
#include <QLineEdit>

namespace kt730 {

// A drop-down list the user may also type into. It behaves as Qt's editable list does (typing
// completes inline from the list's items, whatever their case), but makes its completer the first
// time its text field gets the focus or a key rather than when the window is built: a window with
// dozens of these starts noticeably faster.
class EditableList : public QComboBox {
  public:
    explicit EditableList(QWidget* parent = nullptr) : QComboBox(parent) {
        auto* edit = new QLineEdit(this);
        // A list given a text field without a completer makes its own at once; this one is told
        // that the field has one, which is then taken away again until the field is first used.
        edit->setCompleter(&waiting());
        setLineEdit(edit);
        edit->setCompleter(nullptr);
        edit->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == lineEdit() && lineEdit()->completer() == nullptr) {
            const QEvent::Type type = event->type();
            if (type == QEvent::FocusIn || type == QEvent::KeyPress ||
                type == QEvent::InputMethod) {
                makeCompleter();
            }
        }
        return QComboBox::eventFilter(watched, event);
    }

  private:
    // The completer an editable QComboBox makes for itself.
    void makeCompleter() {
        auto* completer = new QCompleter(model(), lineEdit());
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::InlineCompletion);
        completer->setCompletionColumn(modelColumn());
        setCompleter(completer);
    }

    // Stands in for a completer while a list is built; it never completes anything.
    static QCompleter& waiting() {
        static QCompleter* const placeholder = new QCompleter;
        return *placeholder;
    }
};

}  // namespace kt730
