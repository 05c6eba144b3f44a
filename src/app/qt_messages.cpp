#include "app/qt_messages.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace kt730 {
namespace {

QMessageBox* showBox(QWidget* parent, QMessageBox::Icon icon, std::string_view text) {
    auto* box =
        new QMessageBox(icon, QCoreApplication::translate("kt730::QtMessages", "KT730-T-B-2"),
                        QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())),
                        QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->show();
    return box;
}

QString textOf(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// Every modal message of the window reports a failure (a time-out, a refused input, a port that
// would not open), so it carries the warning icon; the error box for a failed conversion the
// critical one.
void QtMessages::message(std::string_view text) {
    keep(showBox(parent_, QMessageBox::Warning, text));
}

void QtMessages::error(std::string_view text) {
    keep(showBox(parent_, QMessageBox::Critical, text));
}

void QtMessages::keep(QMessageBox* box) {
    std::erase_if(shown_, [](const QPointer<QMessageBox>& b) { return b.isNull(); });
    shown_.emplace_back(box);
}

void QtMessages::withdraw(std::string_view text) {
    const QString withdrawn = textOf(text);
    for (const QPointer<QMessageBox>& box : shown_) {
        if (box && box->text() == withdrawn) box->close();
    }
}

}  // namespace kt730
