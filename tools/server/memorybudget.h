#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>

// Bytes that requests may hold at once for their work, shared out first come, first
// served. A request claims what it will need before it starts and waits while the
// budget is spent; a claim larger than the whole budget waits until nothing else is
// claimed and then runs alone. So the memory of many large requests at once stays near
// the budget instead of growing with the number of request threads.
class MemoryBudget
{
public:
    explicit MemoryBudget(std::size_t bytes) : _total(bytes) {}

    // Held while the claimed bytes are in use.
    class Claim
    {
    public:
        Claim() = default;
        Claim(Claim &&other) noexcept : _budget(other._budget), _bytes(other._bytes)
        {
            other._budget = nullptr;
        }
        Claim &operator=(Claim &&other) noexcept;
        ~Claim() { release(); }
        void release();
        std::size_t bytes() const { return _budget ? _bytes : 0; }

    private:
        friend class MemoryBudget;
        Claim(MemoryBudget *budget, std::size_t bytes) : _budget(budget), _bytes(bytes) {}
        MemoryBudget *_budget = nullptr;
        std::size_t _bytes = 0;
    };

    Claim claim(std::size_t bytes);
    std::size_t total() const { return _total; }

private:
    void give(std::size_t bytes);

    const std::size_t _total;
    std::mutex _mutex;
    std::condition_variable _freed;
    std::size_t _used = 0;
};
