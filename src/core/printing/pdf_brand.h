#pragma once

#include "core/auth/session.h"
#include "core/printing/pdf_kit.h"

#include <QImage>
#include <QMarginsF>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <chrono>
#include <optional>

class RemoteFetch;

// The look every printed document shares: the fonts, the store's logo, the store and branch
// facts of the signed-in session and the product mark at the foot. Store facts are read from
// the session on every call, so a brand made once still prints the current branch.
class PdfBrand
{
public:
    // The brand teal of every document.
    static inline const QColor kTeal = QColor(0x13, 0x92, 0x8C);

    PdfBrand(Pdf::Theme theme, std::optional<QImage> logo, Session session, QImage mark);

    const Pdf::Theme &theme() const { return m_theme; }
    const std::optional<QImage> &logo() const { return m_logo; }
    const Session &session() const { return m_session; }
    const QImage &mark() const { return m_mark; }

    json::object settings() const;
    json::object tenant() const;
    QString storeName() const;
    // Empty text when there is no branch or it has no name; never none.
    QString branchName() const;
    std::optional<QString> address() const;
    std::optional<QString> branchPhone() const;
    bool showLogo() const;

    // The brand for `session`. Fonts and logo are loaded once per logo address and kept for the
    // process; a logo that cannot be had leaves the brand without one, silently. Throws only
    // when a font or the mark cannot be read.
    static QCoro::Task<PdfBrand> of(Session session);

    // A receipt page `widthMm` wide, as tall as its content, 1.5 mm above and below and
    // (`leftMm` + 1.5) mm on each side.
    static Pdf::PageFormat thermal(int widthMm, double leftMm);

    // The mark in a square of 1.6 × `size`, 3 points of room, then "Tavlino" bold in teal:
    // a row as narrow as its content.
    Pdf::NodePtr signature(double size) const;

private:
    Pdf::Theme m_theme;
    std::optional<QImage> m_logo;
    Session m_session;
    QImage m_mark;
};

// Where `PdfBrand::of` keeps the last brand and the logo address it was made for. One lives
// for the process; tests make their own with a fetcher and a deadline of their choosing.
class PdfBrandCache
{
public:
    static constexpr std::chrono::milliseconds kLogoTimeout{6000};
    static constexpr const char *kLogoUrlKey = "logo_url";

    // `fetch` is borrowed; without one the cache makes its own on first use.
    explicit PdfBrandCache(RemoteFetch *fetch = nullptr, std::chrono::milliseconds logoTimeout = kLogoTimeout);

    QCoro::Task<PdfBrand> brandFor(Session session);

    static PdfBrandCache &shared();

private:
    struct Entry
    {
        std::optional<QString> logoUrl;
        Pdf::Theme theme;
        std::optional<QImage> logo;
        QImage mark;
    };

    QCoro::Task<std::optional<QImage>> downloadLogo(QString address);
    RemoteFetch &fetcher();

    QPointer<RemoteFetch> m_fetch;
    std::chrono::milliseconds m_logoTimeout;
    std::optional<Entry> m_entry;
};

// The text every template draws, cleaned of what the document fonts cannot draw: bidi and
// zero-width marks and pictographs go, and trailing blanks go (leading ones stay). Spaces stay
// as typed, after ر and ز too: the tails of the document fonts' letters reach only part of
// the way into the space, so words never touch, while a second space would show as a gap
// twice as wide and stay in the text a search or a copy of the document finds.
QString pdfText(const QString &text);

// A logo is only what decodes as a common raster image from its own bytes; none otherwise.
std::optional<QImage> decodeLogo(const QByteArray &bytes);
