#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>

// Memory for the products a build reads and the catalogue then holds for as long as the till
// runs, handed out from large blocks taken straight from the system. One allocation per product
// from the heap cost a trip to the allocator each, and every page of fresh memory a page fault
// of its own, which on a virtual machine is most of what making the products costs: a full
// block is backed by large pages where the system allows it, one fault each.
//
// A block goes back to the system when the last value made in it is given back and no filler
// writes into it any more, from whichever thread that happens on. Space given back inside a
// block that still holds values is not used again: the catalogue's products are made together
// and mostly go together, which is the case this is for.
class HeldBlocks final
{
public:
    HeldBlocks() = default;
    // Lets go of the block being filled; what was made in it stays until given back.
    ~HeldBlocks();
    HeldBlocks(const HeldBlocks &) = delete;
    HeldBlocks &operator=(const HeldBlocks &) = delete;

    // Memory for one value. One filler serves one thread at a time.
    void *take(std::size_t bytes, std::size_t align = alignof(std::max_align_t));
    // Lets go of the block being filled, and of the part of it nothing was made in: for when
    // nothing more is expected. A value taken later starts a block of its own.
    void close();
    // Memory `take` handed out, from any thread.
    static void giveBack(void *p) noexcept;

    // What blocks are mapped now, over all fillers (for measuring and tests).
    static std::size_t mappedBytes();

    // An allocator over a filler, for allocate_shared: what it makes is given back on any
    // thread, after the filler is gone.
    template<typename T>
    struct Allocator
    {
        using value_type = T;

        explicit Allocator(HeldBlocks &blocks)
            : blocks(&blocks)
        {
        }
        template<typename U>
        Allocator(const Allocator<U> &other)
            : blocks(other.blocks)
        {
        }

        T *allocate(std::size_t n) { return static_cast<T *>(blocks->take(n * sizeof(T), alignof(T))); }
        void deallocate(T *p, std::size_t) noexcept { giveBack(p); }

        template<typename U>
        bool operator==(const Allocator<U> &other) const
        {
            return blocks == other.blocks;
        }

        // Used only while the value is made.
        HeldBlocks *blocks;
    };

private:
    struct Block;

    void startBlock(std::size_t atLeast);
    void *own(std::size_t bytes, std::size_t align);

    Block *m_block = nullptr;
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
    std::size_t m_blocksTaken = 0;
};

// A filler several threads share, for lists that each take their memory in one piece (a table,
// the products of a batch in name order): few allocations, so one lock serves them. Lists made
// with its allocator keep it, and so the block it fills, alive.
class SharedBlocks final
{
public:
    void *take(std::size_t bytes, std::size_t align)
    {
        const std::lock_guard lock(m_mutex);
        return m_blocks.take(bytes, align);
    }
    void close()
    {
        const std::lock_guard lock(m_mutex);
        m_blocks.close();
    }

    // An allocator over shared blocks; one made without any takes from the heap, so a list made
    // anywhere else behaves as a plain one.
    template<typename T>
    struct Allocator
    {
        using value_type = T;
        using propagate_on_container_copy_assignment = std::true_type;
        using propagate_on_container_move_assignment = std::true_type;
        using propagate_on_container_swap = std::true_type;

        Allocator() = default;
        explicit Allocator(std::shared_ptr<SharedBlocks> blocks)
            : blocks(std::move(blocks))
        {
        }
        template<typename U>
        Allocator(const Allocator<U> &other)
            : blocks(other.blocks)
        {
        }

        T *allocate(std::size_t n)
        {
            static_assert(alignof(T) <= alignof(std::max_align_t));
            return static_cast<T *>(blocks ? blocks->take(n * sizeof(T), alignof(T)) : ::operator new(n * sizeof(T)));
        }
        void deallocate(T *p, std::size_t) noexcept
        {
            if (blocks)
                HeldBlocks::giveBack(p);
            else
                ::operator delete(p);
        }

        template<typename U>
        bool operator==(const Allocator<U> &other) const
        {
            return blocks == other.blocks;
        }

        std::shared_ptr<SharedBlocks> blocks;
    };

private:
    std::mutex m_mutex;
    HeldBlocks m_blocks;
};
