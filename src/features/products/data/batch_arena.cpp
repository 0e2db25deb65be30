#include "features/products/data/batch_arena.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace {

// The first block holds a few hundred products; each next one doubles up to the largest, so a
// batch of any size ends in a handful of blocks.
constexpr std::size_t kFirstBlock = std::size_t(64) << 10;
constexpr std::size_t kLargestBlock = std::size_t(4) << 20;

std::byte *aligned(std::byte *p, std::size_t align)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((align - address % align) % align);
}

} // namespace

std::pair<boost::json::storage_ptr, BatchArena *> BatchArena::make()
{
    BatchArena *arena = nullptr;
    boost::json::storage_ptr shared = boost::json::make_shared_resource<BatchArena>(&arena);
    return {shared, arena};
}

BatchArena::~BatchArena()
{
    for (const Block &block : m_blocks)
        ::operator delete(block.begin);
}

std::size_t BatchArena::reservedBytes() const
{
    std::size_t total = 0;
    for (const Block &block : m_blocks)
        total += std::size_t(block.end - block.begin);
    return total;
}

bool BatchArena::owns(const void *p) const
{
    const auto *byte = static_cast<const std::byte *>(p);
    return std::any_of(m_blocks.begin(), m_blocks.end(),
                       [byte](const Block &block) { return byte >= block.begin && byte < block.end; });
}

void BatchArena::grow(std::size_t atLeast)
{
    const std::size_t last = m_blocks.empty() ? 0 : std::size_t(m_blocks.back().end - m_blocks.back().begin);
    const std::size_t size = std::max(atLeast, std::clamp(last * 2, kFirstBlock, kLargestBlock));
    auto *begin = static_cast<std::byte *>(::operator new(size));
    m_blocks.push_back({begin, begin + size});
    m_next = begin;
    m_end = begin + size;
}

void *BatchArena::do_allocate(std::size_t bytes, std::size_t align)
{
    if (m_sealed.load(std::memory_order_acquire))
        return ::operator new(bytes, std::align_val_t(align));
    std::byte *at = aligned(m_next, align);
    if (!m_next || at + bytes > m_end) {
        grow(bytes + align);
        at = aligned(m_next, align);
    }
    m_next = at + bytes;
    return at;
}

void BatchArena::do_deallocate(void *p, std::size_t bytes, std::size_t align)
{
    // The blocks' memory goes back with the blocks; only what the heap gave is handed back.
    if (!owns(p))
        ::operator delete(p, bytes, std::align_val_t(align));
}
