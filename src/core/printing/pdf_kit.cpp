// What every node of the layout kit reads: the context it is measured and painted in, and the
// text layer the PDF page models give it. The nodes themselves lie in files of their own
// (README.md).
#include "core/printing/pdf_kit.h"

#include "core/printing/pdf_direct_text.h"
#include "core/printing/pdf_text_cache_p.h"

#include <QFont>

namespace Pdf {

void TextLayer::startPage()
{
    m_pages.emplace_back();
    if (m_direct)
        m_direct->startPage();
}

void TextLayer::writeDirect()
{
    if (!m_direct)
        m_direct = std::make_shared<DirectText>();
}

Context::Context(Theme theme, Direction direction, QPaintDevice *device, TextLayer *layer)
    : m_theme(std::move(theme)), m_direction(direction), m_device(device), m_layer(layer),
      m_texts(std::make_shared<TextCache>())
{
}

Context Context::painting(const Context &laidOut, QPaintDevice *device, TextLayer *layer)
{
    Context context(laidOut.m_theme, laidOut.m_direction, device, layer);
    context.m_paintsOnly = true;
    return context;
}

QFont Context::font(const TextStyle &style) const
{
    // Shrunk texts take sizes without end; the document's few styles are kept.
    constexpr std::size_t kKeptFonts = 32;
    for (const TextCache::Font &kept : m_texts->fonts)
        if (kept.size == style.size && kept.bold == style.bold && kept.letterSpacing == style.letterSpacing)
            return kept.font;
    QFont font;
    font.setFamilies(m_theme.families);
    // The documents' paint device counts 72 units an inch, so point sizes are device units.
    font.setPointSizeF(style.size);
    font.setWeight(style.bold ? QFont::Bold : QFont::Normal);
    font.setWordSpacing(m_theme.wordSpacing);
    if (style.letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, style.letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    if (m_device)
        font = QFont(font, m_device);
    if (m_texts->fonts.size() < kKeptFonts)
        m_texts->fonts.push_back({style.size, style.bold, style.letterSpacing, font});
    return font;
}

Qt::Alignment Context::horizontal(Align align) const
{
    switch (align) {
    case Align::centre:
        return Qt::AlignHCenter;
    case Align::start:
        return rtl() ? Qt::AlignRight : Qt::AlignLeft;
    case Align::end:
        return rtl() ? Qt::AlignLeft : Qt::AlignRight;
    }
    return Qt::AlignLeft;
}

double Context::placeX(const QRectF &area, double width, Align align) const
{
    const Qt::Alignment side = horizontal(align);
    if (side & Qt::AlignHCenter)
        return area.left() + (area.width() - width) / 2;
    return side & Qt::AlignRight ? area.right() - width : area.left();
}

} // namespace Pdf
