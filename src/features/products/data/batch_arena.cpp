#include "features/products/data/batch_arena.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <new>

#include <QtGlobal>

#ifdef Q_OS_LINUX
#include <sys/mman.h>
#endif

namespace {

// Every block is this large (unless one value needs more), so that blocks let go of by one
// arena fit any other.
constexpr std::size_t kBlock = std::size_t(1) << 20;

std::byte *freshBlock()
{
#ifdef Q_OS_LINUX
    // Straight from the system, so that a block let go of goes back to it: the C library would
    // keep a freed block of this size in its own heap, resident for good.
    void *block = mmap(nullptr, kBlock, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED)
        throw std::bad_alloc();
    return static_cast<std::byte *>(block);
#else
    // Elsewhere (Windows) a block this large comes from the system and goes back to it already.
    return static_cast<std::byte *>(::operator new(kBlock));
#endif
}

void freeBlock(std::byte *block)
{
#ifdef Q_OS_LINUX
    munmap(block, kBlock);
#else
    ::operator delete(block);
#endif
}

// Never more than this on the shelf, however large the catalogue.
constexpr std::size_t kMostShelved = std::size_t(384) << 20;

// Blocks kept for the next arenas: memory written once costs nothing to take again, where
// fresh memory costs a page fault per page, which is most of what reading a catalogue costs.
// The shelf holds no more blocks than live arenas hold (about one catalogue's maps, the next
// build's need), and only while it is open: between a build and the release that follows when
// no build is expected.
class Shelf
{
public:
    std::byte *take()
    {
        {
            const std::lock_guard lock(m_mutex);
            ++m_inUse;
            if (!m_blocks.empty()) {
                std::byte *block = m_blocks.back();
                m_blocks.pop_back();
                return block;
            }
        }
        return freshBlock();
    }

    void give(std::byte *block)
    {
        std::vector<std::byte *> extra;
        {
            const std::lock_guard lock(m_mutex);
            --m_inUse;
            if (m_open)
                m_blocks.push_back(block);
            else
                extra.push_back(block);
            while (m_blocks.size() > std::min(m_inUse, kMostShelved / kBlock)) {
                extra.push_back(m_blocks.back());
                m_blocks.pop_back();
            }
        }
        for (std::byte *spare : extra)
            freeBlock(spare);
    }

    void open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
    }

    void release()
    {
        std::vector<std::byte *> blocks;
        {
            const std::lock_guard lock(m_mutex);
            m_open = false;
            blocks.swap(m_blocks);
        }
        for (std::byte *block : blocks)
            freeBlock(block);
    }

    std::size_t shelvedBytes()
    {
        const std::lock_guard lock(m_mutex);
        return m_blocks.size() * kBlock;
    }

private:
    std::mutex m_mutex;
    std::vector<std::byte *> m_blocks;
    // Blocks of the common size held by live arenas.
    std::size_t m_inUse = 0;
    bool m_open = false;
};

Shelf &shelf()
{
    // Never destroyed: an arena may go after the end of main.
    static Shelf *const shelf = new Shelf;
    return *shelf;
}

std::byte *aligned(std::byte *p, std::size_t align)
{
    const auto address = reinterpret_cast<std::uintptr_t>(p);
    return p + ((align - address % align) % align);
}

} // namespace

void BatchArena::keepFreedBlocks()
{
    shelf().open();
}

void BatchArena::releaseShelf()
{
    shelf().release();
}

std::size_t BatchArena::shelvedBytes()
{
    return shelf().shelvedBytes();
}

std::pair<boost::json::storage_ptr, BatchArena *> BatchArena::make()
{
    BatchArena *arena = nullptr;
    boost::json::storage_ptr shared = boost::json::make_shared_resource<BatchArena>(&arena);
    return {shared, arena};
}

BatchArena::~BatchArena()
{
    for (const Block &block : m_blocks) {
        if (std::size_t(block.end - block.begin) == kBlock)
            shelf().give(block.begin);
        else
            ::operator delete(block.begin);
    }
}

bool BatchArena::owns(const void *p) const
{
    const auto *byte = static_cast<const std::byte *>(p);
    return std::any_of(m_blocks.begin(), m_blocks.end(),
                       [byte](const Block &block) { return byte >= block.begin && byte < block.end; });
}

void BatchArena::grow(std::size_t atLeast)
{
    const std::size_t size = std::max(atLeast, kBlock);
    auto *begin = size == kBlock ? shelf().take() : static_cast<std::byte *>(::operator new(size));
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
