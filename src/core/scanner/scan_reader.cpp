#include "core/scanner/scan_reader.h"

#include "core/scanner/scan_text.h"
#include "core/utils/clock.h"
#include "core/utils/fmt.h"

#include <limits>

ScanReader::ScanReader(OnComplete onComplete, int minLength, std::chrono::milliseconds gap, Clock &clock)
    : m_onComplete(std::move(onComplete)),
      m_minLength(minLength),
      m_gapMs(gap.count()),
      m_clock(clock),
      m_timer(clock.timer()),
      // Long before any key: the first key always starts a new code.
      m_lastKeyMs(std::numeric_limits<qint64>::min() / 2)
{
}

ScanReader::~ScanReader()
{
    m_timer->stop();
}

void ScanReader::clear()
{
    m_typed.clear();
    m_layoutFree.clear();
}

bool ScanReader::feed(const KeyEventInfo &event)
{
    if (!event.isDown())
        return false;
    const qint64 now = m_clock.nowMs();
    // A scanner's keys are told apart from typing by when they were pressed. Measured when they
    // are handled, a burst that waited behind other work (a list redrawn for the first digits)
    // would break in two.
    const bool stamped = m_useStamps && event.stampMs > 0 && m_lastStampMs > 0;
    const qint64 gap = stamped ? event.stampMs - m_lastStampMs : now - m_lastKeyMs;
    if (gap > m_gapMs || gap < 0)
        clear();
    m_lastKeyMs = now;
    m_lastStampMs = event.stampMs;
    m_timer->stop();

    using namespace PhysicalKey;
    if (event.usage == Enter || event.usage == NumpadEnter || event.usage == Tab)
        return complete();

    // One printable character; DEL (0x7F) is a control character too.
    if (event.text.size() != 1 || event.text.at(0).unicode() < 32 || event.text.at(0).unicode() == 0x7F)
        return false;
    const QChar typed = event.text.at(0);
    m_typed += typed;
    m_layoutFree += ScanText::layoutFreeChar(event.usage, event.shift()).value_or(typed);
    m_timer->start(m_gapMs * 3 / 2, [this] { complete(); });
    return false;
}

bool ScanReader::complete()
{
    Scan scan{ScanText::cleanScan(Fmt::latinDigits(m_layoutFree)), m_typed};
    clear();
    if (scan.code.size() < m_minLength)
        return false;
    // The callback may close the screen, and this reader with it: nothing after it.
    const OnComplete onComplete = m_onComplete;
    return onComplete && onComplete(scan);
}
