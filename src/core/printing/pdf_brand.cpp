#include "core/printing/pdf_brand.h"

#include "core/errors/platform_errors.h"
#include "core/network/remote_fetch.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QImageReader>

#include <array>

namespace {

// The document fonts as the build embeds them; the names are the typefaces' own file names.
struct FontAsset
{
    const char *name;
    const char *resource;
};
constexpr FontAsset kRegular{"IBMPlexSansArabic-Regular", ":/fonts/IBMPlexSansArabic-Regular.ttf"};
constexpr FontAsset kBold{"IBMPlexSansArabic-Bold", ":/fonts/IBMPlexSansArabic-Bold.ttf"};
constexpr FontAsset kFallback{"Tajawal-Regular", ":/fonts/Tajawal_400Regular.ttf"};

constexpr const char *kMarkResource = ":/assets/images/logo.png";
constexpr double kWordSpacing = 1.5;

constexpr const char *kAddressKey = "address";
constexpr const char *kPhoneKey = "phone";
constexpr const char *kShowLogoKey = "show_logo";

quint16 read16(const QByteArray &data, qsizetype at)
{
    return at + 2 <= data.size() ? quint16((quint8(data[at]) << 8) | quint8(data[at + 1])) : 0;
}

quint32 read32(const QByteArray &data, qsizetype at)
{
    return (quint32(read16(data, at)) << 16) | read16(data, at + 2);
}

// The document font swaps Latin digits for Arabic-styled ones next to Arabic letters (its
// "locl" feature). The PDF writer can only name glyphs that the font's character map reaches,
// so those digits would print but vanish from the text a reader copies or searches ("12.5 ج.م"
// reads back as ". ج.م"). Qt 6.4 cannot switch a font feature off, so the feature is renamed
// to one no shaper applies; the Latin digits then keep their ordinary glyphs.
QByteArray withoutLocalDigitForms(QByteArray font)
{
    const quint16 tables = read16(font, 4);
    for (quint16 t = 0; t < tables; ++t) {
        const qsizetype record = 12 + qsizetype(t) * 16;
        if (font.mid(record, 4) != "GSUB")
            continue;
        const qsizetype gsub = read32(font, record + 8);
        const qsizetype features = gsub + read16(font, gsub + 6);
        const quint16 count = read16(font, features);
        for (quint16 f = 0; f < count; ++f) {
            const qsizetype tag = features + 2 + qsizetype(f) * 6;
            // "locz" sorts where "locl" did, between "liga" and "medi".
            if (tag + 4 <= font.size() && font.mid(tag, 4) == "locl")
                font.replace(tag, 4, "locz");
        }
    }
    return font;
}

// The family a font file provides. Each file is handed to the font database once per process:
// a second registration would only add a duplicate of the same faces.
QString fontFamily(const FontAsset &font)
{
    static QHash<QString, QString> families;
    const QString resource = QString::fromLatin1(font.resource);
    if (const auto known = families.constFind(resource); known != families.constEnd())
        return *known;
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly))
        throw FileNotFoundError(QStringLiteral("The font %1 cannot be read").arg(QLatin1String(font.name)));
    const int id = QFontDatabase::addApplicationFontFromData(withoutLocalDigitForms(file.readAll()));
    const QStringList names = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (names.isEmpty())
        throw DataFormatError(QStringLiteral("The font %1 is not a usable font").arg(QLatin1String(font.name)));
    families.insert(resource, names.front());
    return names.front();
}

Pdf::Theme loadTheme()
{
    const QString regular = fontFamily(kRegular);
    const QString bold = fontFamily(kBold);
    QStringList families{regular};
    // Both weights normally share one family; bold text then picks the bold face by weight.
    if (bold != regular)
        families.append(bold);
    families.append(fontFamily(kFallback));
    return Pdf::Theme{families, kWordSpacing};
}

QImage loadMark()
{
    QImage mark(QString::fromLatin1(kMarkResource));
    if (mark.isNull())
        throw FileNotFoundError(QStringLiteral("The product mark cannot be read"));
    return mark;
}

std::optional<QString> textOrNone(const json::object &map, std::string_view key)
{
    return Json::textOpt(map, key);
}

bool isBidiOrZeroWidth(char32_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x061C;
}

bool isPictograph(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || c == 0xFE0F || c == 0x2B50 || c == 0x2728 || c == 0x200D;
}

bool isWhite(char32_t c)
{
    return QChar::isSpace(c);
}

} // namespace

PdfBrand::PdfBrand(Pdf::Theme theme, std::optional<QImage> logo, Session session, QImage mark)
    : m_theme(std::move(theme)), m_logo(std::move(logo)), m_session(std::move(session)), m_mark(std::move(mark))
{
}

json::object PdfBrand::settings() const { return m_session.settings(); }

json::object PdfBrand::tenant() const { return m_session.tenant(); }

QString PdfBrand::storeName() const { return m_session.storeName(); }

QString PdfBrand::branchName() const
{
    const std::optional<json::object> branch = m_session.branch();
    return branch ? Json::text(*branch, Session::kName) : QString();
}

std::optional<QString> PdfBrand::address() const
{
    if (const std::optional<json::object> branch = m_session.branch())
        if (std::optional<QString> own = textOrNone(*branch, kAddressKey))
            return own;
    return textOrNone(tenant(), kAddressKey);
}

std::optional<QString> PdfBrand::branchPhone() const
{
    if (const std::optional<json::object> branch = m_session.branch())
        if (std::optional<QString> own = textOrNone(*branch, kPhoneKey))
            return own;
    return textOrNone(tenant(), kPhoneKey);
}

bool PdfBrand::showLogo() const { return m_logo.has_value() && m_session.flag(kShowLogoKey); }

QCoro::Task<PdfBrand> PdfBrand::of(Session session) { return PdfBrandCache::shared().brandFor(std::move(session)); }

Pdf::PageFormat PdfBrand::thermal(int widthMm, double leftMm)
{
    const double side = Pdf::mm(leftMm + 1.5);
    const double edge = Pdf::mm(1.5);
    return Pdf::PageFormat{Pdf::mm(widthMm), std::nullopt, QMarginsF(side, edge, side, edge)};
}

Pdf::NodePtr PdfBrand::signature(double size) const
{
    return Pdf::row({Pdf::content(Pdf::imageInSquare(m_mark, 1.6 * size)),
                     Pdf::fixed(Pdf::space(0), 3),
                     Pdf::content(Pdf::text(QStringLiteral("Tavlino"), {.size = size, .bold = true, .color = kTeal},
                                            {.oneLine = true}))});
}

PdfBrandCache::PdfBrandCache(RemoteFetch *fetch, std::chrono::milliseconds logoTimeout)
    : m_fetch(fetch), m_logoTimeout(logoTimeout)
{
}

PdfBrandCache &PdfBrandCache::shared()
{
    // Lives as long as the process: a print job may still await it while the program closes.
    static auto *cache = new PdfBrandCache();
    return *cache;
}

RemoteFetch &PdfBrandCache::fetcher()
{
    if (!m_fetch) {
        // Parented to the application so it goes with the event loop it runs on.
        m_fetch = new RemoteFetch(nullptr, QCoreApplication::instance());
    }
    return *m_fetch;
}

QCoro::Task<PdfBrand> PdfBrandCache::brandFor(Session session)
{
    const std::optional<QString> address = Json::textOpt(session.tenant(), kLogoUrlKey);
    if (m_entry && m_entry->logoUrl == address)
        co_return PdfBrand(m_entry->theme, m_entry->logo, std::move(session), m_entry->mark);

    Pdf::Theme theme = loadTheme();
    std::optional<QImage> logo;
    if (address)
        logo = co_await downloadLogo(*address);
    QImage mark = loadMark();
    m_entry = Entry{address, theme, logo, mark};
    co_return PdfBrand(std::move(theme), std::move(logo), std::move(session), std::move(mark));
}

QCoro::Task<std::optional<QImage>> PdfBrandCache::downloadLogo(QString address)
{
    try {
        const RemoteFetch::Reply reply = co_await fetcher().fetch(QUrl(address), m_logoTimeout);
        if (reply.status != 200)
            co_return std::nullopt;
        co_return decodeLogo(reply.body);
    } catch (const std::exception &) {
        // A store without a reachable logo still prints, just without it.
        co_return std::nullopt;
    }
}

std::optional<QImage> decodeLogo(const QByteArray &bytes)
{
    static const std::array<QByteArray, 6> raster{"png", "jpeg", "gif", "bmp", "webp", "tiff"};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    const QByteArray format = reader.format();
    if (std::find(raster.begin(), raster.end(), format) == raster.end())
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

QString pdfText(const QString &text)
{
    // Most texts (every cell of a long table) need none of what follows: given back as they are.
    bool plain = !text.isEmpty() && !isWhite(text.back().unicode());
    for (qsizetype i = 0; plain && i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        plain = !QChar::isSurrogate(c) && !isBidiOrZeroWidth(c) && !isPictograph(c);
    }
    if (plain)
        return text;

    std::u32string kept;
    kept.reserve(std::size_t(text.size()));
    for (const char32_t c : text.toStdU32String())
        if (!isBidiOrZeroWidth(c) && !isPictograph(c))
            kept.push_back(c);
    while (!kept.empty() && isWhite(kept.back()))
        kept.pop_back();
    return QString::fromStdU32String(kept);
}
