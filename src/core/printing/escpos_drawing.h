#pragma once

#include <QByteArray>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace EscPosEncoder {

// A receipt's ESC/POS job drawn on a worker thread while the caller sends what is ready: the
// printer's initialisation as soon as the PDF is read and every page measured, then each page
// as soon as it is drawn, then the feed and cut (the pieces of PdfJob, in order). The PDF is
// opened, drawn and closed on that worker alone: Qt Pdf's document must not be touched from two
// threads. The pieces put together are fromPdf's bytes.
class Drawing
{
public:
    // Called on the drawing thread just before each page (from 0) is drawn.
    using PageHook = std::function<void(int page)>;

    // Starts reading the PDF at once.
    Drawing(QByteArray pdf, int printWidthMm, PageHook beforePage = {});
    // A job not taken to its end stops drawing before its next page.
    ~Drawing();
    Drawing(const Drawing &) = delete;
    Drawing &operator=(const Drawing &) = delete;

    // The next piece, none after the last. The first call throws what reading the PDF throws
    // (DataFormatError, PageTooLongError), so nothing need be sent for a job that cannot be
    // printed; a later one throws DataFormatError for a page that cannot be drawn. After a
    // failure there are no more pieces.
    QCoro::Task<std::optional<QByteArray>> next();
    // Every piece not taken yet, joined.
    QCoro::Task<QByteArray> rest();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace EscPosEncoder
