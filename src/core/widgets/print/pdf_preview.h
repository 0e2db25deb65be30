#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QScrollArea>

// A document shown inside a screen: its pages one under the other on a light grey ground,
// each on white with a small margin, drawn to fit the view's width up to `kMaxPageWidth`.
// Nothing to print, share or change the page format: the screens that show a preview have
// their own buttons for that.
class PdfPreview final : public QScrollArea
{
    Q_OBJECT
public:
    static constexpr int kMaxPageWidth = 300;
    static constexpr int kMargin = 8;

    explicit PdfPreview(QWidget *parent = nullptr);

    // Shows `pdf`; bytes that do not read as a PDF leave the view empty.
    void setDocument(const QByteArray &pdf);
    const QByteArray &document() const { return m_pdf; }
    // How many times a document was laid out, for the screens' tests.
    int documentsShown() const { return m_shown; }
    int pageCount() const { return int(m_pageSizes.size()); }
    // The page's drawn size in pixels.
    QSize pageSize(int page) const;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    int pageWidth() const;

    QByteArray m_pdf;
    QList<QSizeF> m_pageSizes;
    QList<QImage> m_pages;
    QWidget *m_canvas = nullptr;
    int m_renderedWidth = 0;
    int m_shown = 0;
};
