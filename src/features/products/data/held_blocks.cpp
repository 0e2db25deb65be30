#include "features/products/data/held_blocks.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <cstdint>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Every block begins on a boundary of this size, so a value finds its block from its own address.
constexpr std::size_t kHeldAlign = std::size_t(2) << 20;
// A filler's first block: a small catalogue never needs more, and stays in small pages.
constexpr std::size_t kHeldFirstBlock = std::size_t(256) << 10;
// Every later block: one large page where the system gives them.
constexpr std::size_t kHeldBlock = kHeldAlign;

std::atomic<std::size_t> heldMapped{0};

std::byte *alignedUp(std::byte *p, std::size_t align)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((align - address % align) % align);
}

} // namespace

struct HeldBlocks::Block
{
    // Values made here and not given back, and one while a filler writes into it.
    std::atomic<std::size_t> holds;
    std::size_t size;
};

namespace {

// Room for a block's header, the values after it.
constexpr std::size_t kHeldHeader = 32;

// A block of `size` bytes (a multiple of kHeldAlign or kHeldFirstBlock) on a kHeldAlign boundary.
std::byte *mapHeld(std::size_t size, bool largePages)
{
#ifdef Q_OS_LINUX
    // Straight from the system, so that a block let go of goes back to it: the C library would
    // keep a freed block of this size in its own heap. Mapped larger and cut to the boundary.
    void *area = mmap(nullptr, size + kHeldAlign, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (area == MAP_FAILED)
        throw std::bad_alloc();
    auto *const start = static_cast<std::byte *>(area);
    std::byte *const block = alignedUp(start, kHeldAlign);
    if (block > start)
        munmap(start, std::size_t(block - start));
    if (std::byte *const after = block + size; after < start + size + kHeldAlign)
        munmap(after, std::size_t(start + size + kHeldAlign - after));
#ifdef MADV_HUGEPAGE
    // Where large pages are given only on request; a system that has none ignores it.
    if (largePages)
        madvise(block, size, MADV_HUGEPAGE);
#endif
#else
    Q_UNUSED(largePages);
    auto *const block = static_cast<std::byte *>(::operator new(size, std::align_val_t(kHeldAlign)));
#endif
    heldMapped.fetch_add(size, std::memory_order_relaxed);
    return block;
}

void unmapHeld(std::byte *block, std::size_t size)
{
    heldMapped.fetch_sub(size, std::memory_order_relaxed);
#ifdef Q_OS_LINUX
    munmap(block, size);
#else
    ::operator delete(block, std::align_val_t(kHeldAlign));
#endif
}

} // namespace

HeldBlocks::~HeldBlocks()
{
    close();
}

void HeldBlocks::close()
{
    if (!m_block)
        return;
#if defined(Q_OS_LINUX) && defined(MADV_DONTNEED)
    // A large page is resident whole however little of it was written: the rest goes back now,
    // not with the block.
    constexpr std::size_t kUnusedStep = std::size_t(64) << 10;
    if (std::byte *const unused = alignedUp(m_next, kUnusedStep); unused < m_end)
        madvise(unused, std::size_t(m_end - unused), MADV_DONTNEED);
#endif
    Block *const block = m_block;
    m_block = nullptr;
    m_next = m_end = nullptr;
    giveBack(block);
}

void *HeldBlocks::take(std::size_t bytes, std::size_t align)
{
    // Never an address at a block's very end, which would name the block after it.
    bytes = std::max<std::size_t>(bytes, 1);
    std::byte *at = m_block ? alignedUp(m_next, align) : nullptr;
    if (!m_block || at > m_end || bytes > std::size_t(m_end - at)) {
        if (kHeldHeader + align + bytes > kHeldBlock)
            return own(bytes, align);
        startBlock(kHeldHeader + align + bytes);
        at = alignedUp(m_next, align);
    }
    m_next = at + bytes;
    m_block->holds.fetch_add(1, std::memory_order_relaxed);
    return at;
}

void HeldBlocks::startBlock(std::size_t atLeast)
{
    static_assert(sizeof(Block) <= kHeldHeader);
    const std::size_t size = m_blocksTaken++ == 0 && atLeast <= kHeldFirstBlock ? kHeldFirstBlock : kHeldBlock;
    std::byte *const memory = mapHeld(size, size == kHeldBlock);
    // The filler's hold on the block before goes only once the new one is there: a failure
    // leaves this filler as it was.
    if (m_block)
        giveBack(m_block);
    m_block = new (memory) Block{{1}, size};
    m_next = memory + kHeldHeader;
    m_end = memory + size;
}

void *HeldBlocks::own(std::size_t bytes, std::size_t align)
{
    // A value larger than a block has one of its own, at its start so its address finds it.
    const std::size_t size = (kHeldHeader + align + bytes + kHeldAlign - 1) / kHeldAlign * kHeldAlign;
    std::byte *const memory = mapHeld(size, true);
    new (memory) Block{{1}, size};
    return alignedUp(memory + kHeldHeader, align);
}

void HeldBlocks::giveBack(void *p) noexcept
{
    auto *const memory = reinterpret_cast<std::byte *>(reinterpret_cast<std::uintptr_t>(p) & ~(kHeldAlign - 1));
    auto *const block = reinterpret_cast<Block *>(memory);
    if (block->holds.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        const std::size_t size = block->size;
        block->~Block();
        unmapHeld(memory, size);
    }
}

std::size_t HeldBlocks::mappedBytes()
{
    return heldMapped.load(std::memory_order_relaxed);
}
