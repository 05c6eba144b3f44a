/*
 * Turns a commissioning record into the bytes of a JSON, HTML or PDF file and writes them to disk.
 * saveRecord works out the format from the path, checks the path, asks recordFile for the bytes
 * and passes them to writeWholeFile. recordFile hands JSON and browser HTML straight through and
 * sends PDF to recordPdf. recordPdf lays out the page-form HTML with QTextDocument and paints it
 * one page at a time, each page with a footer. Only the PDF needs a QGuiApplication, which
 * canDrawPages checks before anything is drawn.
 */
#include "record/record_print.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextDocument>

#include "link/output_file.h"
#include "record/record_html.h"
#include "record/record_json.h"

namespace kt730::record {

namespace {

// At 300 dots per inch a millimetre is 300 / 25.4 ≈ 11.81 dots, so the 8 mm footer band becomes
// qRound(94.49) = 94 dots.
constexpr int kResolution = 300;         // dots per inch of the PDF's coordinates
constexpr qreal kMarginMm = 15.0;        // each side of the page
constexpr qreal kFooterMm = 8.0;         // the footer's band inside the bottom margin
constexpr qreal kBodyPointSize = 9.0;    // the tables' text
constexpr qreal kFooterPointSize = 8.0;  // the footer's text

}  // namespace

bool canDrawPages() {
    // A run with no application object, or with only a QCoreApplication, makes the cast give null.
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

std::optional<std::string> recordPdf(const CommissioningRecord& record, std::string& error) {
    if (!canDrawPages()) {
        error = "the PDF needs Qt's fonts, which this run of the program did not start";
        return std::nullopt;
    }
    // The writer fills `bytes` through the buffer. The inner block below ends the painter and
    // writer before `bytes` is read.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter pdf(&buffer);
        pdf.setResolution(kResolution);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm),
                                      QPageLayout::Millimeter));
        const QString title = QString::fromStdString(recordTitle(record));
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("kt730-config ") +
                       QString::fromStdString(record.toolVersion));

        QPainter painter;
        if (!painter.begin(&pdf)) {
            error = "the PDF could not be started";
            return std::nullopt;
        }
        // This is the area inside the 15 mm margins, in dots (180 by 267 mm on A4). The footer
        // band is taken from its bottom, and the text body gets the rest.
        const QRect page = pdf.pageLayout().paintRectPixels(kResolution);
        const qreal dotsPerMm = kResolution / 25.4;
        const int footer = qRound(kFooterMm * dotsPerMm);
        const QSizeF body(page.width(), page.height() - footer);

        QTextDocument document;
        // Laid out for the page's dots: a point is kResolution / 72 dots.
        document.documentLayout()->setPaintDevice(&pdf);
        QFont font = document.defaultFont();
        font.setPointSizeF(kBodyPointSize);
        // No ligatures: a value copied from the record ("float_abcd") is the text itself.
        font.setStyleStrategy(QFont::PreferNoShaping);
        document.setDefaultFont(font);
        document.setDocumentMargin(0);
        document.setHtml(QString::fromStdString(recordHtml(record, HtmlTarget::Pages)));
        // The page size is set after the HTML, so pageCount splits the laid-out text into pages of
        // the body's height.
        document.setPageSize(body);
        const int pages = document.pageCount();

        QString tag;
        if (record.engineer.tag) tag = QString::fromStdString(*record.engineer.tag);
        QFont footerFont = font;
        footerFont.setPointSizeF(kFooterPointSize);
        for (int p = 0; p < pages; ++p) {
            if (p > 0) pdf.newPage();
            painter.save();
            // Page p shows the document from p times the body height downward. Moving the painter
            // up by that much puts that slice at the top of the page, and the clip keeps the next
            // page's text off it.
            painter.translate(0, -p * body.height());
            const QRectF clip(0, p * body.height(), body.width(), body.height());
            document.drawContents(&painter, clip);
            // Restoring undoes the shift, so the footer is drawn in the page's own coordinates.
            painter.restore();
            painter.setFont(footerFont);
            const QRect band(0, page.height() - footer, page.width(), footer);
            const QString left = tag.isEmpty() ? title : title + QStringLiteral(": ") + tag;
            painter.drawText(
                band, Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                painter.fontMetrics().elidedText(left, Qt::ElideRight, page.width() * 2 / 3));
            painter.drawText(band, Qt::AlignRight | Qt::AlignBottom,
                             QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages));
        }
        // Ending the painter finishes the PDF. If that fails, the bytes are incomplete, so nothing
        // is returned.
        if (!painter.end()) {
            error = "the PDF could not be finished";
            return std::nullopt;
        }
    }
    return bytes.toStdString();
}

std::optional<std::string> recordFile(const CommissioningRecord& record, RecordFormat format,
                                      std::string& error) {
    switch (format) {
        case RecordFormat::Json:
            return recordJson(record);
        case RecordFormat::Html:
            return recordHtml(record, HtmlTarget::Browser);
        case RecordFormat::Pdf:
            return recordPdf(record, error);
    }
    // Reached only when `format` holds a value that is none of the three cases.
    error = "unknown format";
    return std::nullopt;
}

std::optional<std::string> saveRecord(const CommissioningRecord& record, const std::string& path) {
    const auto format = formatOf(path);
    // The format and the path are both checked before any bytes are made, so a bad path costs no
    // PDF layout.
    if (!format) return unknownFormatMessage(path);
    if (auto problem = notAFileMessage(path)) return problem;
    std::string error;
    const auto bytes = recordFile(record, *format, error);
    if (!bytes) return "the record could not be made: " + error;
    return writeWholeFile(path, *bytes);
}

}  // namespace kt730::record
